// Runs the playground's WebAssembly module: one fresh instance per call, so a
// run that exhausted memory or trapped leaves nothing behind. Used by the
// worker and by the tests under node, so both take the same path.
//
// A request: { args (the words of the command line after the tool's name),
// files ([name, text] pairs: the files the command line may name), styles
// (whether the output shows bold, faint and red), terminal (whether standard
// output is shown as a terminal shows it: stand-ins for control characters
// in CSV texts; off for bytes that are saved) }.
import { ProcessExit, wasiImports } from './wasi.js';

// The name the tool is started by: the first word of every command line.
export const TOOL_NAME = 'trevalo';

const encoder = new TextEncoder();

function concat(chunks) {
  let size = 0;
  for (const chunk of chunks) size += chunk.length;
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

function instantiate(module) {
  const output = { 1: [], 2: [] };
  let instance = null;
  const imports = wasiImports(() => instance.exports.memory,
                              (fd, bytes) => output[fd].push(bytes));
  instance = new WebAssembly.Instance(module, imports);
  instance.exports._initialize();
  return { exports: instance.exports, output };
}

// Writes `text` into the instance's memory: [address, length].
export function placeText(exports, text) {
  const bytes = encoder.encode(text);
  const address = exports.trevalo_alloc(bytes.length);
  new Uint8Array(exports.memory.buffer, address, bytes.length).set(bytes);
  return [address, bytes.length];
}

// Hands the instance the request's command line and files.
function hand(exports, request) {
  const place = (text) => placeText(exports, text);
  for (const word of [TOOL_NAME, ...request.args]) exports.trevalo_word(...place(word));
  for (const [name, text] of request.files) exports.trevalo_file(...place(name), ...place(text));
}

// Hands `request` (if any) to a fresh instance and calls `call(exports)`; the
// outcome with what it wrote, or the trap.
export function attempt(module, request, call) {
  const { exports, output } = instantiate(module);
  let status;
  let trap = null;
  try {
    if (request) hand(exports, request);
    status = call(exports);
  } catch (error) {
    if (error instanceof ProcessExit) status = error.status;
    else if (error instanceof WebAssembly.RuntimeError || error instanceof RangeError) trap = error;
    else throw error;
  }
  return { status, trap, stdout: concat(output[1]), stderr: concat(output[2]) };
}

// One run: { stdout, stderr (bytes), status } exactly as the command line
// `trevalo ARGS...` gives them over files holding the request's texts. When
// the run traps (memory ran out), a fresh instance writes the command line's
// report of that, after what the run had written.
export function run(module, request) {
  const styles = request.styles ? 1 : 0;
  const terminal = request.terminal ? 1 : 0;
  const outcome = attempt(module, request, (exports) => exports.trevalo_run(styles, terminal));
  if (!outcome.trap) {
    return { stdout: outcome.stdout, stderr: outcome.stderr, status: outcome.status };
  }
  const report = attempt(module, null, (exports) => exports.trevalo_report_out_of_memory(styles));
  return {
    stdout: outcome.stdout,
    stderr: concat([outcome.stderr, report.stderr]),
    status: report.status,
    outOfMemory: true,
  };
}

// The JSON text an entry point leaves in the instance's memory; null when
// the call could not finish.
function answerText(module, request, entry) {
  let json = null;
  const outcome = attempt(module, request, (exports) => {
    const address = exports[entry]();
    json = new TextDecoder().decode(
      new Uint8Array(exports.memory.buffer, address, exports.trevalo_json_size()));
    return 0;
  });
  return outcome.trap ? null : json;
}

function answer(module, request, entry) {
  const json = answerText(module, request, entry);
  return json === null ? null : JSON.parse(json);
}

// How the command line reads: { accepted: true, cores (text or null), output
// ('plain', 'table' or 'csv'), resolve, comments } for a run, or
// { accepted: false } for a help request or a rejected command line.
export function describe(module, request) {
  return answer(module, { args: request.args, files: [] }, 'trevalo_command');
}

// The analysis of the program the command line runs (see
// web/wasm/analysis_json.hpp), or null when the analysis itself could not
// finish.
export function analyze(module, request) {
  return readAnalysis(analysisText(module, request));
}

// The analysis as the module writes it: the text the worker hands the page
// (a text crosses between threads far faster than the many objects it
// makes), which reads it with readAnalysis.
export function analysisText(module, request) {
  return answerText(module, request, 'trevalo_analyze');
}

export function readAnalysis(text) {
  const analysis = text === null ? null : JSON.parse(text);
  if (!analysis?.references) return analysis;  // no program analysed
  // The module writes shared texts and each instruction's help once: each
  // entry gets its own here, one string or object shared by all.
  const { texts, help } = analysis;
  for (const reference of analysis.references) {
    reference.text = texts[reference.text];
    if (reference.hint !== undefined) reference.hint = texts[reference.hint];
  }
  for (const site of analysis.instructions) site.help = site.help === null ? null : help[site.help];
  return analysis;
}

// The instruction help table: [{ name, syntax, operands, summary }].
export function instructionHelp(module) {
  return answer(module, null, 'trevalo_help');
}

// The values of the colour strips of the program the command line runs:
// { width, values (BigInt64Array, width values per input row and result) },
// or null when there are none.
export function stripValues(module, request) {
  let values = null;
  const outcome = attempt(module, request, (exports) => {
    const address = exports.trevalo_strips();
    values = new BigInt64Array(
      exports.memory.buffer.slice(address, address + exports.trevalo_json_size()));
    return 0;
  });
  if (outcome.trap || values === null || values.length === 0) return null;
  return { width: Number(values[0]), values: values.subarray(1) };
}
