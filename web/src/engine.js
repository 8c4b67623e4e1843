// Runs the playground's WebAssembly module: one fresh instance per call, so a
// run that exhausted memory or trapped leaves nothing behind. Used by the
// worker and by the tests under node, so both take the same path.
import { ProcessExit, wasiImports } from './wasi.js';

// Bits of the entry points' `flags` (web/wasm/playground.cpp).
const TABLE = 1;
const CSV = 2;
const RESOLVE = 4;
const COMMENTS = 8;
const CORES_GIVEN = 16;
const STYLES = 32;
const TERMINAL = 64;

const encoder = new TextEncoder();

// A request: { program, input, cores (text as typed; '' = not given),
// table, csv, resolve, comments, styles, terminal } (booleans; `terminal`:
// the output is for the eye, as on a terminal, with stand-ins for control
// characters in CSV texts).
function flagsOf(request) {
  return (request.table ? TABLE : 0) | (request.csv ? CSV : 0) |
         (request.resolve ? RESOLVE : 0) | (request.comments ? COMMENTS : 0) |
         (request.cores !== '' ? CORES_GIVEN : 0) | (request.styles ? STYLES : 0) |
         (request.terminal ? TERMINAL : 0);
}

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

// Copies the texts into the instance; returns [address, size] pairs.
function place(exports, texts) {
  return texts.map((text) => {
    const bytes = encoder.encode(text);
    const address = exports.trevalo_alloc(bytes.length);
    new Uint8Array(exports.memory.buffer, address, bytes.length).set(bytes);
    return [address, bytes.length];
  });
}

// Calls `call(exports, texts placed)` on a fresh instance; the outcome with
// what it wrote, or the trap.
function attempt(module, texts, call) {
  const { exports, output } = instantiate(module);
  let status;
  let trap = null;
  try {
    status = call(exports, place(exports, texts));
  } catch (error) {
    if (error instanceof ProcessExit) status = error.status;
    else if (error instanceof WebAssembly.RuntimeError || error instanceof RangeError) trap = error;
    else throw error;
  }
  return { exports, status, trap, stdout: concat(output[1]), stderr: concat(output[2]) };
}

// One run: { stdout, stderr (bytes), status } exactly as the command line
// `trevalo [-t] [-c] [-r] [-i] [-n CORES] PROGRAM INPUT` gives them. When the
// run traps (memory ran out), a fresh instance writes the command line's
// report of that, after what the run had written.
export function run(module, request) {
  const flags = flagsOf(request);
  const outcome = attempt(module, [request.program, request.input, request.cores],
                          (exports, [program, input, cores]) =>
                            exports.trevalo_run(...program, ...input, ...cores, flags));
  if (!outcome.trap) {
    return { stdout: outcome.stdout, stderr: outcome.stderr, status: outcome.status };
  }
  const report = attempt(module, [], (exports) => exports.trevalo_report_out_of_memory(flags));
  return {
    stdout: outcome.stdout,
    stderr: concat([outcome.stderr, report.stderr]),
    status: report.status,
    outOfMemory: true,
  };
}

// The analysis of the program (see web/wasm/analysis_json.hpp), or null when
// the analysis itself could not finish.
export function analyze(module, request) {
  const flags = flagsOf(request);
  let json = null;
  const outcome = attempt(module, [request.program, request.input, request.cores],
                          (exports, [program, input, cores]) => {
                            const address = exports.trevalo_analyze(...program, ...input,
                                                                    ...cores, flags);
                            const size = exports.trevalo_analysis_size();
                            json = new TextDecoder().decode(
                              new Uint8Array(exports.memory.buffer, address, size));
                            return 0;
                          });
  if (outcome.trap || json === null) return null;
  return JSON.parse(json);
}

// The instruction help table: [{ name, syntax, operands, summary }].
export function instructionHelp(module) {
  const { exports } = instantiate(module);
  const address = exports.trevalo_help();
  return JSON.parse(new TextDecoder().decode(
    new Uint8Array(exports.memory.buffer, address, exports.trevalo_analysis_size())));
}

// The values of the colour strips: { width, values (BigInt64Array, width
// values per input row and result) }, or null when there are none.
export function stripValues(module, request) {
  let values = null;
  const outcome = attempt(module, [request.program, request.input, request.cores],
                          (exports, [program, input, cores]) => {
                            const address = exports.trevalo_strips(...program, ...input, ...cores,
                                                                   flagsOf(request));
                            const size = exports.trevalo_analysis_size();
                            values = new BigInt64Array(exports.memory.buffer.slice(address, address + size));
                            return 0;
                          });
  if (outcome.trap || values === null || values.length === 0) return null;
  return { width: Number(values[0]), values: values.subarray(1) };
}
