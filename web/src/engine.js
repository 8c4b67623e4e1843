// Runs the playground's WebAssembly module: one fresh instance per call, so a
// run that exhausted memory or trapped leaves nothing behind. Used by the
// worker and by the tests under node, so both take the same path.
//
// A request: { args (the words of the command line after the tool's name),
// files ([name, text] pairs: the files the command line may name), styles
// (whether the output shows bold, faint and red), terminal (whether standard
// output is shown as a terminal shows it: stand-ins for control characters
// in CSV texts; off for bytes that are saved), errorBytes (if given, the most
// bytes of standard error kept: what the page can show) }.
import { INSTRUCTION, MOVES, REFERENCE } from './sites.js';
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

// What the instance asks of the page's texts (see web/wasm/playground.cpp):
// where a piece of lines ends, and the UTF-8 of a part of a text written into
// its memory. Positions are UTF-16 units; addresses arrive as signed 32-bit
// numbers and are read unsigned.
function pageImports(getMemory, texts) {
  return {
    trevalo_page: {
      piece_end(file, from, least) {
        const text = texts[file];
        if (text.length - from <= least) return text.length;
        const feed = text.indexOf('\n', from + least - 1);
        return feed < 0 ? text.length : feed + 1;
      },
      encode(file, from, to, address, room, readOut) {
        const text = texts[file];
        const part = from === 0 && to === text.length ? text : text.slice(from, to);
        const { buffer } = getMemory();
        const into = new Uint8Array(buffer, address >>> 0, room >>> 0);
        const { read, written } = encoder.encodeInto(part, into);
        new DataView(buffer).setUint32(readOut >>> 0, read, true);
        return written;
      },
    },
  };
}

// `kept`: the most bytes kept of each stream (fd 1, 2); the rest is dropped.
function instantiate(module, kept = {}) {
  const output = { 1: [], 2: [] };
  const room = { 1: kept[1] ?? Infinity, 2: kept[2] ?? Infinity };
  const texts = [];
  let instance = null;
  const memory = () => instance.exports.memory;
  const keep = (fd, bytes) => {
    const taken = bytes.subarray(0, Math.min(bytes.length, room[fd]));
    room[fd] -= taken.length;
    if (taken.length > 0) output[fd].push(taken.slice());
  };
  const imports = {
    ...wasiImports(memory, keep),
    ...pageImports(memory, texts),
  };
  instance = new WebAssembly.Instance(module, imports);
  instance.exports._initialize();
  return { exports: instance.exports, output, texts };
}

// Writes `text` into the instance's memory: [address, length].
export function placeText(exports, text) {
  const bytes = encoder.encode(text);
  const address = exports.trevalo_alloc(bytes.length);
  new Uint8Array(exports.memory.buffer, address, bytes.length).set(bytes);
  return [address, bytes.length];
}

// Hands the instance the request's command line and files; the files' texts
// stay here until the instance asks for them.
function hand(exports, texts, request) {
  for (const word of [TOOL_NAME, ...request.args]) exports.trevalo_word(...placeText(exports, word));
  for (const [name, text] of request.files) {
    exports.trevalo_file(...placeText(exports, name), text.length);
    texts.push(text);
  }
}

// Hands `request` (if any) to a fresh instance and calls `call(exports)`; the
// outcome with what it wrote, or the trap. Of standard error, at most
// request.errorBytes bytes are kept, if it says.
export function attempt(module, request, call) {
  const { exports, output, texts } = instantiate(module, { 2: request?.errorBytes });
  let status;
  let trap = null;
  try {
    if (request) hand(exports, texts, request);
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

const decoder = new TextDecoder();

// The text an entry point leaves in the instance's memory (at the address it
// returns, trevalo_json_size bytes), read where it stands.
function textAt(exports, address) {
  return decoder.decode(new Uint8Array(exports.memory.buffer, address, exports.trevalo_json_size()));
}

// The JSON text an entry point leaves in the instance's memory, parsed; null
// when the call could not finish.
function answer(module, request, entry) {
  let json = null;
  const outcome = attempt(module, request, (exports) => {
    json = textAt(exports, exports[entry]());
    return 0;
  });
  if (outcome.trap || json === null) return null;
  return JSON.parse(json);
}

// How the command line reads: { accepted: true, cores (text or null), output
// ('plain', 'table' or 'csv'), resolve, comments } for a run, or
// { accepted: false } for a help request or a rejected command line.
export function describe(module, request) {
  return answer(module, { args: request.args, files: [] }, 'trevalo_command');
}

// The kinds of records the module gives (PageAnalysis::Records), and how
// many 32-bit numbers it hands over at a time: it writes the next piece only
// once the last is copied, so they never stand in its memory all at once.
const RECORDS = {
  references: 0, instructions: 1, values: 2, moves: 3, referenceFlags: 4, instructionHelp: 5,
};
const PIECE_WORDS = 16384;

// The analysis of the program the command line runs (see
// web/wasm/analysis_json.hpp), or null when the analysis itself could not
// finish. Its references and instructions are records (sites.js), each kind
// one Int32Array, with the bytes of each reference and instruction in a
// Uint8Array each; a run's values are one Int32Array, or a
// BigInt64Array when one is beyond 32 bits, and its moves one Int32Array
// (sites.js reads them).
export function analyze(module, request) {
  let analysis = null;
  const outcome = attempt(module, request, (exports) => {
    const address = exports.trevalo_analyze();
    analysis = JSON.parse(textAt(exports, address));
    if (analysis.references === undefined) return 0;  // no program analysed
    // `records` records of kind `kind`, `size` elements of `Type` each,
    // `piece` records at a time.
    const copy = (kind, records, Type, size, piece) => {
      const taken = new Type(records * size);
      for (let at = 0; at < records; at += piece) {
        const count = Math.min(piece, records - at);
        // The call may grow the memory: its buffer is taken after it.
        const from = exports.trevalo_records(kind, count);
        taken.set(new Type(exports.memory.buffer, from, count * size), at * size);
      }
      return taken;
    };
    // `records` records of `words` numbers each, of kind `kind`.
    const take = (kind, records, words) =>
      copy(kind, records, Int32Array, words, Math.max(1, Math.floor(PIECE_WORDS / Math.max(1, words))));
    // `records` bytes of kind `kind`, four to a number.
    const bytes = (kind, records) => copy(kind, records, Uint8Array, 1, 4 * PIECE_WORDS);
    const references = analysis.references;
    const instructions = analysis.instructions;
    analysis.references = take(RECORDS.references, references, REFERENCE.size);
    analysis.referenceFlags = bytes(RECORDS.referenceFlags, references);
    analysis.instructions = take(RECORDS.instructions, instructions, INSTRUCTION.size);
    analysis.instructionHelp = bytes(RECORDS.instructionHelp, instructions);
    // The run is made once those are taken, in the memory they held.
    Object.assign(analysis, JSON.parse(textAt(exports, exports.trevalo_analysis_run())));
    if (analysis.run !== undefined) {
      const { width, wide } = analysis;
      const values = take(RECORDS.values, analysis.inputs + analysis.results, wide ? 2 * width : width);
      analysis.values = wide ? new BigInt64Array(values.buffer) : values;
      analysis.moves = take(RECORDS.moves, analysis.moved, MOVES.cores + width);
    }
    return 0;
  });
  return outcome.trap ? null : analysis;
}

// The memory an analysis holds apart from its JSON: to hand it on (postMessage).
export function analysisBuffers(analysis) {
  if (!(analysis?.references instanceof Int32Array)) return [];
  const buffers = [analysis.references, analysis.referenceFlags,
                   analysis.instructions, analysis.instructionHelp].map((records) => records.buffer);
  if (analysis.values) buffers.push(analysis.values.buffer, analysis.moves.buffer);
  return buffers;
}

// The text of one place, made by a fresh instance when the page asks for it
// (a hover): `call(exports, place)` returns its address.
function textOfPlace(module, call) {
  let text = null;
  const outcome = attempt(module, null, (exports) => {
    text = textAt(exports, call(exports, (word) => placeText(exports, word)));
    return 0;
  });
  return outcome.trap ? null : text;
}

// What reference `fields` (sites.js) names; `written` is its word in the
// program.
export function referenceText(module, fields, written) {
  return textOfPlace(module, (exports, place) => exports.trevalo_reference_text(
    fields.input ? 1 : 0, fields.index, fields.targetLine, ...place(fields.byLabel ? written : '')));
}

// What the label `name` names: instruction line `instruction` (-1: none)
// standing on `line`.
export function labelText(module, name, instruction, line) {
  return textOfPlace(module, (exports, place) => exports.trevalo_label_text(
    ...place(name), instruction < 0 ? 0xFFFFFFFF : instruction, line));
}

// Where the places of program line `text` (without its line ending) stand, as
// the library splits a line: { labels (the valid ones), words (the
// instruction's name, then its operands) }, each a list of [begin, end] byte
// ranges of the line's UTF-8; null when the call could not finish.
export function linePlaces(module, text) {
  let places = null;
  const outcome = attempt(module, null, (exports) => {
    const address = exports.trevalo_line_places(...placeText(exports, text));
    const numbers = new Uint32Array(exports.memory.buffer, address);
    const pairs = (at) => Array.from({ length: numbers[at] },
                                     (_, i) => [numbers[at + 1 + 2 * i], numbers[at + 2 + 2 * i]]);
    const labels = pairs(0);
    places = { labels, words: pairs(1 + 2 * labels.length) };
    return 0;
  });
  return outcome.trap ? null : places;
}

// A result's first values (Int32Array or BigInt64Array) of a run on `cores`
// cores, as the hover shows them.
export function valuesText(module, values, cores) {
  return textOfPlace(module, (exports) => {
    const address = exports.trevalo_alloc(8 * values.length);
    const placed = new BigInt64Array(exports.memory.buffer, address, values.length);
    if (values instanceof BigInt64Array) placed.set(values);
    else values.forEach((value, i) => { placed[i] = BigInt(value); });
    return exports.trevalo_values_text(address, values.length, cores);
  });
}

// What the step of `result` ({ order, sources }, sites.js) moves, in the
// library's words.
export function movesText(module, { order, sources }, cores) {
  const numbers = sources.length > 0 ? sources : order;
  return textOfPlace(module, (exports) => {
    const address = exports.trevalo_alloc(4 * numbers.length);
    new Uint32Array(exports.memory.buffer, address, numbers.length).set(numbers);
    return exports.trevalo_moves_text(address, numbers.length, sources.length > 0 ? 1 : 0, cores);
  });
}

// The instruction help table: [{ name, syntax, operands, summary }].
export function instructionHelp(module) {
  return answer(module, null, 'trevalo_help');
}

// Where `text` names sections of the guide, by the library's rule:
// [{ from, to, anchor }], offsets of `text` in order; [] when the call could
// not finish.
export function sectionMentions(module, text) {
  let found = null;
  const bytes = encoder.encode(text);
  const outcome = attempt(module, null, (exports) => {
    const address = exports.trevalo_alloc(bytes.length);
    new Uint8Array(exports.memory.buffer, address, bytes.length).set(bytes);
    found = JSON.parse(textAt(exports, exports.trevalo_section_mentions(address, bytes.length)));
    return 0;
  });
  if (outcome.trap || found === null) return [];
  // Byte offsets to the text's own: each mention begins and ends on ASCII,
  // so the bytes between mentions decode on their own.
  let byte = 0;
  let at = 0;
  const offset = (to) => {
    at += decoder.decode(bytes.subarray(byte, to)).length;
    byte = to;
    return at;
  };
  return found.map(({ begin, end, anchor }) => ({ from: offset(begin), to: offset(end), anchor }));
}

// The guide's numbered sections: [{ number, title, anchor }].
export function guideSections(module) {
  return answer(module, null, 'trevalo_guide_sections');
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
