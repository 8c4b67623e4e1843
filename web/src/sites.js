// The places of an analysis that there is one of per operand, instruction
// and result: records of 32-bit numbers side by side in one array each (a
// program may hold hundreds of thousands, and an object apiece would cost the
// page many times the program's size). -1 stands for none.

// Field positions within a record, and the record's length.
// What a record can be told from the others is left out of it: a
// reference's line and the instruction it is written on (the references of
// an instruction run from its `references` to the next one's), the line of
// the instruction a reference names, and the one a label names (the first on
// its line or below). A reference's flags, its position among its
// instruction's operands (in one byte with them) and an instruction's entry in
// help are a byte apiece beside them (analysis.referenceFlags and
// analysis.instructionHelp, NO_HELP for none). Where each stands in its line,
// and the labels, are read from the line when shown (engine.js's
// linePlaces).
export const REFERENCE = { size: 1, index: 0 };
export const INSTRUCTION = { size: 2, line: 0, references: 1 };
export const NO_HELP = 255;
// A result that moved values or ordered cores: its number, 1 for sources or 0
// for an order, then the run's `width` first cores'.
export const MOVES = { number: 0, sources: 1, cores: 2 };

const BY_LABEL = 1;
const INPUT_ROW = 2;
// Above the flags: the reference's position among its instruction's operands.
const OPERAND_SHIFT = 2;

export function count(records, layout) {
  return records.length / layout.size;
}

// Each layout's [name, position] pairs, listed once.
const fieldsOf = new Map([REFERENCE, INSTRUCTION].map((layout) =>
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

// Whether reference `i` of `analysis` reads an input row.
export function readsInput(analysis, i) {
  return (analysis.referenceFlags[i] & INPUT_ROW) !== 0;
}

// The position of reference `i` of `analysis` among its instruction's operands.
export function operandOf(analysis, i) {
  return analysis.referenceFlags[i] >> OPERAND_SHIFT;
}

// Reference `i` of `analysis`, with its flags as named booleans and the line
// of the instruction it names (0 for an input row).
export function reference(analysis, i) {
  const fields = site(analysis.references, REFERENCE, i);
  const flags = analysis.referenceFlags[i];
  fields.operand = operandOf(analysis, i);
  fields.byLabel = (flags & BY_LABEL) !== 0;
  fields.input = (flags & INPUT_ROW) !== 0;
  fields.targetLine = fields.input ? 0 : field(analysis.instructions, INSTRUCTION, fields.index, 'line');
  return fields;
}

// The references written on instruction `k` of `analysis`: [first, end).
export function referencesOf({ instructions, references }, k) {
  const end = k + 1 < count(instructions, INSTRUCTION)
    ? field(instructions, INSTRUCTION, k + 1, 'references') : count(references, REFERENCE);
  return [field(instructions, INSTRUCTION, k, 'references'), end];
}

// The references on 1-based line `line` (of its instruction, if any).
export function referencesOn(analysis, line) {
  const [k, end] = onLine(analysis.instructions, INSTRUCTION, line);
  return k < end ? referencesOf(analysis, k) : [0, 0];
}

// The help of instruction `k` of `analysis` ({ name, syntax, operands,
// summary }), or null.
export function helpOf(analysis, k) {
  const entry = analysis.instructionHelp[k];
  return entry === NO_HELP ? null : analysis.help[entry];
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
