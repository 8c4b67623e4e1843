// The places of an analysis that there is one of per operand, label,
// instruction and result: records of 32-bit numbers side by side in one array
// each (a program may hold hundreds of thousands, and an object apiece would
// cost the page many times the program's size). -1 stands for none.

// Field positions within a record, and the record's length.
// What a record can be told from the others is left out of it: the line of
// the instruction a reference names, the instruction a reference is written
// on (the one on its line) and the one a label names (the first on its line
// or below).
export const REFERENCE = { size: 5, line: 0, begin: 1, end: 2, flags: 3, index: 4 };
export const LABEL = { size: 3, line: 0, begin: 1, end: 2 };
export const INSTRUCTION = { size: 4, line: 0, begin: 1, end: 2, help: 3 };
// A result that moved values or ordered cores: its number, 1 for sources or 0
// for an order, then the run's `width` first cores'.
export const MOVES = { number: 0, sources: 1, cores: 2 };

const BY_LABEL = 1;
const INPUT_ROW = 2;

export function count(records, layout) {
  return records.length / layout.size;
}

// Each layout's [name, position] pairs, listed once.
const fieldsOf = new Map([REFERENCE, LABEL, INSTRUCTION].map((layout) =>
  [layout, Object.entries(layout).filter(([name]) => name !== 'size')]));

// Record `i` as an object of its named fields.
export function site(records, layout, i) {
  const at = i * layout.size;
  const fields = {};
  for (const [name, k] of fieldsOf.get(layout)) fields[name] = records[at + k];
  return fields;
}

// Field `name` of record `i`, with no object made (for loops over them all).
export function field(records, layout, i, name) {
  return records[i * layout.size + layout[name]];
}

// Whether reference `i` reads an input row.
export function readsInput(records, i) {
  return (field(records, REFERENCE, i, 'flags') & INPUT_ROW) !== 0;
}

// Reference `i` of `analysis`, with its flags as named booleans and the line
// of the instruction it names (0 for an input row).
export function reference({ references, instructions }, i) {
  const fields = site(references, REFERENCE, i);
  fields.byLabel = (fields.flags & BY_LABEL) !== 0;
  fields.input = (fields.flags & INPUT_ROW) !== 0;
  fields.targetLine = fields.input ? 0 : field(instructions, INSTRUCTION, fields.index, 'line');
  return fields;
}

// The instruction that a label on 1-based line `line` names: the first on
// that line or below, -1 when none follows.
export function labelledInstruction(instructions, line) {
  const [first] = onLine(instructions, INSTRUCTION, line);
  return first < count(instructions, INSTRUCTION) ? first : -1;
}

// The records on 1-based line `line`: [first, end) of their positions, found
// by halving (records stand in text order).
export function onLine(records, layout, line) {
  const total = count(records, layout);
  const first = (target) => {
    let low = 0;
    let high = total;
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (records[middle * layout.size + layout.line] < target) low = middle + 1;
      else high = middle;
    }
    return low;
  };
  return [first(line), first(line + 1)];
}

// The values of a run: `width` first values of every input row and then of
// every result, one Int32Array (a BigInt64Array when one is beyond 32 bits).
// The values of row `row` (input rows first), as texts.
export function rowValues(analysis, row) {
  const { width } = analysis;
  return Array.from(analysis.values.subarray(row * width, (row + 1) * width), String);
}

// The values of result `index`, or null when the run has none.
export function resultValues(analysis, index) {
  if (!analysis?.values || index < 0 || index >= analysis.results) return null;
  const { width } = analysis;
  const at = (analysis.inputs + index) * width;
  return analysis.values.subarray(at, at + width);
}

// Result `index` of the run: { first (its values as texts), order (after a
// sort), sources (after a left or right) }, order and sources empty for
// every other instruction.
export function resultOf(analysis, index, first = rowValues(analysis, analysis.inputs + index)) {
  const { moves, width } = analysis;
  const size = MOVES.cores + width;
  let low = 0;
  let high = moves.length / size;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (moves[middle * size + MOVES.number] < index) low = middle + 1;
    else high = middle;
  }
  const at = low * size;
  if (at >= moves.length || moves[at + MOVES.number] !== index) return { first, order: [], sources: [] };
  const cores = Array.from(moves.subarray(at + MOVES.cores, at + size));
  return moves[at + MOVES.sources] ? { first, order: [], sources: cores } : { first, order: cores, sources: [] };
}
