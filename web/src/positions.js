// Document offsets (UTF-16 units, as the editor counts) of the module's
// positions (1-based line, byte within the line's UTF-8). A line is converted
// once, in one pass, the first time a position on it is asked for; after that
// each position costs one table look-up. So converting every error of a line
// of thousands of errors costs the line once, not once per error.

export class BytePositions {
  constructor(doc) {
    this.doc = doc;
    this.lines = new Map();  // line number -> { from, table (null: ASCII only), bytes }
  }

  line(number) {
    const clamped = Math.min(Math.max(number, 1), this.doc.lines);
    let entry = this.lines.get(clamped);
    if (entry) return entry;
    const line = this.doc.line(clamped);
    const text = line.text;
    let ascii = true;
    for (let i = 0; i < text.length; i++) {
      if (text.charCodeAt(i) > 0x7f) {
        ascii = false;
        break;
      }
    }
    let table = null;
    let bytes = text.length;
    if (!ascii) {
      // table[b] = the UTF-16 index of the character that holds byte b (a
      // byte inside a character maps to the character's end, as a cut there
      // falls after it). A UTF-16 unit is at most 3 bytes of UTF-8.
      table = new Uint32Array(text.length * 3 + 1);
      let at = 0;
      for (let i = 0; i < text.length;) {
        const unit = text.charCodeAt(i);
        const low = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
        const pair = unit >= 0xd800 && unit < 0xdc00 && low >= 0xdc00 && low < 0xe000;
        const size = unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
        const next = i + (pair ? 2 : 1);
        table[at] = i;
        for (let k = 1; k < size; k++) table[at + k] = next;
        at += size;
        i = next;
      }
      table[at] = text.length;
      bytes = at;
    }
    entry = { from: line.from, table, bytes };
    this.lines.set(clamped, entry);
    return entry;
  }

  // The document offset of byte `byte` of line `number` (clamped to the line).
  offset(number, byte) {
    const entry = this.line(number);
    const clamped = Math.min(Math.max(byte, 0), entry.bytes);
    return entry.from + (entry.table ? entry.table[clamped] : clamped);
  }

  // { from, to } of bytes [begin, end) of line `number`.
  range(number, begin, end) {
    return { from: this.offset(number, begin), to: this.offset(number, end) };
  }
}
