// The step-by-step view: a grid with a row per input row and per instruction
// and a column per core (the first cores the analysis gives values of), and
// the machine stepped one instruction at a time. Everything it shows comes
// from the analysis: the values, which rows each instruction's operands read,
// the lines the instructions stand on. Only the rows and columns in view are
// in the page (a thousand rows and 64 cores scroll as lightly as ten); to a
// screen reader it is a table that says how many rows and columns it has and
// which of them each drawn row and cell is, and names the current, read and
// pending rows in words.

import {
  INSTRUCTION, REFERENCE, field, helpOf, readsInput, referencesOf, resultOf, rowValues,
} from './sites.js';

const ROW_HEIGHT = 26;   // px, as .grid-row in style.css
const SPARE_ROWS = 4;    // rendered beyond the visible ones on either side
const SPARE_COLUMNS = 3;

export class StepGrid {
  // `elements`: { body (the scrolling box), header (its sticky first row),
  // canvas (below the header, as high as all rows), label, slider, previous,
  // next }; `handlers`: { onStep(row or null), onRowClick(row),
  // onMoves(row, or null when no instruction moves values, values its operand
  // read, cores) }.
  constructor(elements, handlers) {
    this.ui = elements;
    this.handlers = handlers;
    // The run shown: its rows (input rows, then results) are made when drawn
    // (see row()), and only those in the page are kept.
    this.analysis = null;
    this.lineText = null;
    this.rowCount = 0;
    this.rows = new Map();  // row position -> { kind: 'input'|'instruction', index, line, name, values }
    this.cores = 0;
    this.shown = 0;     // columns with values
    this.step = 0;      // instructions done
    this.steps = 0;
    this.highlightedLine = 0;
    this.atEnd = true;
    this.column = -1;
    this.frame = 0;
    this.elements = new Map();  // row position -> its element in the page
    this.strips = null;         // { width, values } while rows show as colour strips
    this.scrollTop = 0;
    this.scrollLeft = 0;
    this.height = 0;
    // Until the resize observer tells: wide enough for any box on the screen.
    this.width = window.innerWidth;
    this.measureColumns();
    this.drawn = { first: 0, last: 0 };  // the cores whose cells are in the page
    this.ui.body.setAttribute('role', 'table');
    this.ui.header.setAttribute('role', 'row');
    this.ui.header.setAttribute('aria-rowindex', '1');
    this.ui.canvas.setAttribute('role', 'rowgroup');
    this.ui.body.addEventListener('scroll', () => {
      this.scrollTop = this.ui.body.scrollTop;
      this.scrollLeft = this.ui.body.scrollLeft;
      this.schedule();
    });
    new ResizeObserver(() => {
      this.height = this.ui.body.clientHeight;
      // Hidden (a phone's other tab), it keeps the width it had.
      this.width = this.ui.body.clientWidth || this.width;
      // A phone's layout has narrower columns.
      this.measureColumns();
      // Before this frame is painted: a grid just shown is whole at once.
      this.render();
    }).observe(this.ui.body);
    this.ui.body.addEventListener('click', (event) => {
      const row = event.target.closest('[data-row]');
      if (row) this.handlers.onRowClick(this.row(Number(row.dataset.row)));
    });
    this.ui.body.addEventListener('mouseover', (event) => {
      const cell = event.target.closest('[data-core]');
      this.highlightColumn(cell ? Number(cell.dataset.core) : -1);
    });
    this.ui.body.addEventListener('mouseleave', () => this.highlightColumn(-1));
    this.ui.slider.addEventListener('input', () => this.setStep(Number(this.ui.slider.value)));
    this.ui.previous.addEventListener('click', () => this.setStep(this.step - 1));
    this.ui.next.addEventListener('click', () => this.setStep(this.step + 1));
  }

  // Shows `analysis` (with `lineText(line)` for the instructions' rows), or
  // `message` when there is nothing to step through.
  show(analysis, lineText, message) {
    for (const element of this.elements.values()) element.remove();
    this.elements.clear();
    this.rows.clear();
    if (message) {
      this.message = message;
      this.analysis = null;
      this.rowCount = 0;
    } else {
      this.message = '';
      this.analysis = analysis;
      this.lineText = lineText;
      this.rowCount = analysis.inputs + analysis.results;
      this.inputs = analysis.inputs;
      this.cores = analysis.cores;
    }
    this.shown = this.rowCount > 0 ? this.analysis.width : 0;
    this.steps = this.rowCount - (this.inputs ?? 0);
    if (this.message) this.steps = 0;
    this.ui.slider.max = String(this.steps);
    this.ui.body.setAttribute('aria-rowcount', String(this.rowCount + 1));
    // At the end (as at first), a new analysis shows its end too; a step in
    // between stays where it is.
    this.step = this.atEnd ? this.steps : Math.min(this.step, this.steps);
    this.moving = this.analysis !== null && this.analysis.moved > 0;
    // As high as its rows, up to 15 of them (then it scrolls).
    const shown = Math.min(16, this.rowCount + 1) * ROW_HEIGHT;
    this.ui.body.style.height = `${shown + 2}px`;
    // Known now, before the resize observer reports it: the first step's
    // scroll position is worked out from it.
    this.height = shown;
    this.drawn = this.columnsInView();
    this.renderHeader();
    this.setStep(this.step, true);
  }

  // Row `position`: an input row, or the result of an instruction with its
  // line, the line's text, its values and moves and its help.
  row(position) {
    let row = this.rows.get(position);
    if (row) return row;
    const { analysis } = this;
    const values = rowValues(analysis, position);
    if (position < analysis.inputs) {
      row = { kind: 'input', index: position, line: 0, name: `vstup ${position + 1}`, values };
    } else {
      const index = position - analysis.inputs;
      const { instructions } = analysis;
      const line = field(instructions, INSTRUCTION, index, 'line');
      row = {
        kind: 'instruction', index, line, name: this.lineText(line), values,
        result: resultOf(analysis, index, values),
        help: helpOf(analysis, index),
      };
    }
    this.rows.set(position, row);
    return row;
  }

  // The row positions that the operands of instruction `instruction` read,
  // in the order they are written (none for -1).
  reads(instruction) {
    const reads = new Set();
    if (this.analysis === null || instruction < 0) return reads;
    const [from, end] = referencesOf(this.analysis, instruction);
    for (let i = from; i < end; i++) {
      const index = field(this.analysis.references, REFERENCE, i, 'index');
      reads.add(readsInput(this.analysis, i) ? index : this.inputs + index);
    }
    return reads;
  }

  // The columns' widths in px, from the style's variables (no layout read).
  measureColumns() {
    const style = getComputedStyle(this.ui.body);
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    const length = (name, fallback) => {
      const text = style.getPropertyValue(name).trim();
      const number = parseFloat(text);
      if (!Number.isFinite(number) || number <= 0) return fallback;
      return text.endsWith('rem') ? number * rem : number;
    };
    this.nameWidth = length('--grid-name-width', 13 * rem);
    this.valueWidth = length('--grid-value-width', 4.6 * rem);
  }

  // The cores in view (and a few on either side): { first, last }, last
  // excluded. The row names stay over the left edge.
  columnsInView() {
    if (this.strips || this.message) return { first: 0, last: 0 };
    const first = Math.max(0, Math.floor(this.scrollLeft / this.valueWidth) - SPARE_COLUMNS);
    const last = Math.ceil((this.scrollLeft + Math.max(0, this.width - this.nameWidth)) / this.valueWidth) + SPARE_COLUMNS;
    return { first: Math.min(first, this.shown), last: Math.min(this.shown, last) };
  }

  renderHeader() {
    const name = cell('div', 'grid-name', this.message ? '' : 'řádek / jádro', 'columnheader');
    place(name, 1);
    const cells = [name];
    let count = 1;
    if (this.strips) {
      const width = this.strips.width;
      cells.push(cell('div', 'grid-strip-header',
                      `jádra 0 až ${(width - 1).toLocaleString('cs')}` +
                      (this.cores > width ? ` z ${this.cores.toLocaleString('cs')}` : ''), 'columnheader'));
      place(cells.at(-1), 2);
      count = 2;
    } else {
      const { first, last } = this.drawn;
      for (let core = first; core < last; core++) {
        const header = cell('div', 'grid-value', String(core), 'columnheader');
        header.dataset.core = String(core);
        header.setAttribute('aria-label', `jádro ${core}`);
        place(header, core + 2);
        cells.push(header);
      }
      count = 1 + this.shown;
      if (this.cores > this.shown) {
        const more = cell('div', 'grid-more', `… ${this.cores.toLocaleString('cs')} jader`, 'columnheader');
        place(more, this.shown + 2);
        cells.push(more);
        count++;
      }
    }
    this.ui.body.setAttribute('aria-colcount', String(count));
    this.ui.header.replaceChildren(...cells);
    this.ui.header.style.gridTemplateColumns = this.columns();
  }

  // Rows as colour strips of `strips` ({ width, values } from the run), or
  // as numbers again (null).
  setStrips(strips) {
    this.strips = strips;
    for (const element of this.elements.values()) element.remove();
    this.elements.clear();
    this.drawn = this.columnsInView();
    this.renderHeader();
    this.render();
  }

  columns() {
    if (this.strips) return 'var(--grid-name-width) minmax(0, 1fr)';
    // Fixed widths: a row's layout then needs no measuring of its cells.
    return `var(--grid-name-width) repeat(${this.shown}, var(--grid-value-width))` +
           (this.cores > this.shown ? ' 9rem' : '');
  }

  // The instruction done last at `step` (-1 before the first).
  current() {
    return this.step - 1;
  }

  setStep(step, quiet = false) {
    this.step = Math.max(0, Math.min(step, this.steps));
    this.atEnd = this.step === this.steps;
    const done = this.current();
    const row = done >= 0 ? this.row(this.inputs + done) : null;
    // Scrolling first, while the layout is still that of the last frame: a
    // scroll position set after any change to the page makes the browser lay
    // it out at once.
    if (row) this.scrollTo(this.inputs + done);
    this.ui.slider.value = String(this.step);
    this.ui.previous.disabled = this.step === 0;
    this.ui.next.disabled = this.step === this.steps;
    this.ui.label.textContent = this.message ||
      (row ? `Krok ${this.step} z ${this.steps}: řádek ${row.line}` : `Krok 0 z ${this.steps}: jen vstup`);
    this.render();
    // The row the current instruction's first operand reads (what a left,
    // right or sort takes its values from).
    const read = row ? [...this.reads(done)][0] : undefined;
    this.handlers.onMoves(this.moving ? row : null, read === undefined ? null : this.row(read).values, this.cores);
    if (!quiet) this.handlers.onStep(row);
  }

  // Marks the row of program line `line` (the editor's cursor line).
  highlightLine(line) {
    this.highlightedLine = line;
    this.render();
  }

  highlightColumn(core) {
    if (core === this.column) return;
    this.column = core;
    for (const element of this.ui.body.querySelectorAll('.column')) element.classList.remove('column');
    if (core < 0) return;
    for (const element of this.ui.body.querySelectorAll(`[data-core="${core}"]`)) {
      element.classList.add('column');
    }
  }

  // Brings row `position` into view (from the kept scroll position and
  // height: a step within the view reads no layout); the caller renders.
  scrollTo(position) {
    const top = position * ROW_HEIGHT;
    const visible = this.height - ROW_HEIGHT;  // below the header row
    if (top < this.scrollTop || top + ROW_HEIGHT > this.scrollTop + visible) {
      this.scrollTop = Math.max(0, Math.min(top - visible / 2, this.rowCount * ROW_HEIGHT - visible));
      // The rows' full height first, so the page can scroll that far; it may
      // still keep the position within its bounds: render what it shows.
      this.ui.canvas.style.height = `${this.rowCount * ROW_HEIGHT}px`;
      this.ui.body.scrollTop = this.scrollTop;
      this.scrollTop = this.ui.body.scrollTop;
    }
  }

  schedule() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.render();
    });
  }

  // Renders the rows in view: a row already in the page is only updated
  // (its classes, and its values when they show or hide), so a step touches
  // little more than the rows whose state changed.
  render() {
    const total = this.rowCount;
    const top = this.scrollTop;
    const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - SPARE_ROWS);
    const last = Math.min(total, Math.ceil((top + this.height) / ROW_HEIGHT) + SPARE_ROWS);
    const done = this.current();
    const reads = this.reads(done);
    this.ui.canvas.style.height = `${total * ROW_HEIGHT}px`;
    // Scrolled sideways past the drawn cores: the rows are drawn anew.
    const columns = this.columnsInView();
    if (columns.first !== this.drawn.first || columns.last !== this.drawn.last) {
      this.drawn = columns;
      for (const element of this.elements.values()) element.remove();
      this.elements.clear();
      this.renderHeader();
    }
    for (const [position, element] of this.elements) {
      if (position < first || position >= last) {
        element.remove();
        this.elements.delete(position);
      }
    }
    for (let position = first; position < last; position++) {
      const row = this.row(position);
      let element = this.elements.get(position);
      if (!element) {
        element = this.rowElement(row, position);
        this.elements.set(position, element);
        this.ui.canvas.append(element);
      }
      const pending = row.kind === 'instruction' && row.index > done;
      if (element.classList.contains('pending') !== pending) {
        element.classList.toggle('pending', pending);
        if (!this.strips) {
          const { first, last } = this.drawn;
          for (let core = first; core < Math.min(last, row.values.length); core++) {
            element.children[core - first + 1].textContent = pending ? '' : row.values[core];
          }
        }
      }
      const current = row.kind === 'instruction' && row.index === done;
      const read = reads.has(position);
      element.classList.toggle('current', current);
      element.classList.toggle('reads', read);
      element.classList.toggle('cursor', row.line > 0 && row.line === this.highlightedLine);
      // In words too, not by colour alone.
      const state = current ? 'právě provedená instrukce' : read ? 'čte ji právě provedená instrukce'
        : pending ? 'instrukce ještě neproběhla' : '';
      const said = element.firstChild.lastChild;
      if (said.textContent !== state) said.textContent = state;
    }
    // Only the rows in the page are kept.
    for (const position of this.rows.keys()) {
      if (!this.elements.has(position)) this.rows.delete(position);
    }
  }

  rowElement(row, position) {
    const line = document.createElement('div');
    line.className = row.kind === 'input' ? 'grid-row input' : 'grid-row';
    line.dataset.row = String(position);
    line.setAttribute('role', 'row');
    line.setAttribute('aria-rowindex', String(position + 2));
    line.style.top = `${position * ROW_HEIGHT}px`;
    line.style.gridTemplateColumns = this.columns();
    const name = cell('div', 'grid-name', '', 'rowheader');
    place(name, 1);
    name.append(cell('span', 'grid-label', row.name), cell('span', 'visually-hidden', ''));
    name.title = row.line > 0 ? `řádek ${row.line}: ${row.name}` : row.name;
    line.append(name);
    if (this.strips) {
      // As wide as the box: the strip scales its cores to the width.
      line.style.width = '100%';
      const box = cell('div', 'grid-strip-cell', '', 'cell');
      place(box, 2);
      box.append(strip(this.strips, position));
      line.append(box);
      return line;
    }
    const { first, last } = this.drawn;
    for (let core = first; core < Math.min(last, row.values.length); core++) {
      const element = cell('div', 'grid-value', row.values[core], 'cell');
      element.dataset.core = String(core);
      place(element, core + 2);
      if (core === this.column) element.classList.add('column');
      line.append(element);
    }
    return line;
  }
}

// Colours of a diverging scale that colour-blind readers tell apart:
// purple for positive, orange for negative values, pale grey for 0.
const ZERO = [247, 247, 247];
const POSITIVE = [94, 60, 153];
const NEGATIVE = [230, 97, 1];

// Colours the legend's swatches (.swatch.positive, .negative, .zero in
// `legend`) with the strips' own colours.
export function paintLegend(legend) {
  for (const [name, colour] of [['positive', POSITIVE], ['negative', NEGATIVE], ['zero', ZERO]]) {
    legend.querySelector(`.swatch.${name}`).style.background = `rgb(${colour.join(', ')})`;
  }
}

// Row `position` of `strips` as a canvas one pixel per core, each value's
// colour as strong as its size against the row's largest.
function strip({ width, values }, position) {
  const canvas = document.createElement('canvas');
  canvas.className = 'grid-strip';
  canvas.width = width;
  canvas.height = 1;
  const row = values.subarray(position * width, (position + 1) * width);
  let largest = 0n;
  let positive = 0;
  let negative = 0;
  for (const value of row) {
    const size = value < 0n ? -value : value;
    if (size > largest) largest = size;
    if (value > 0n) positive++;
    else if (value < 0n) negative++;
  }
  const image = new ImageData(width, 1);
  const scale = largest === 0n ? 0 : 1 / Number(largest);
  row.forEach((value, core) => {
    const share = Number(value) * scale;
    const end = share < 0 ? NEGATIVE : POSITIVE;
    const t = Math.abs(share);
    for (let channel = 0; channel < 3; channel++) {
      image.data[core * 4 + channel] = Math.round(ZERO[channel] + (end[channel] - ZERO[channel]) * t);
    }
    image.data[core * 4 + 3] = 255;
  });
  canvas.getContext('2d').putImageData(image, 0, 0);
  canvas.title = `největší velikost hodnoty v řádku: ${largest}`;
  // The picture in words, for a screen reader.
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', `pruh ${width.toLocaleString('cs')} jader: kladné hodnoty ` +
    `${positive.toLocaleString('cs')}, záporné ${negative.toLocaleString('cs')}, ` +
    `nuly ${(width - positive - negative).toLocaleString('cs')}; největší velikost ${largest}`);
  return canvas;
}

// In grid column `column` (from 1) of its row, which is also its column to a
// screen reader: the columns before it need not be drawn.
function place(element, column) {
  element.style.gridColumnStart = String(column);
  element.setAttribute('aria-colindex', String(column));
}

function cell(tag, className, text, role = null) {
  const element = document.createElement(tag);
  element.className = className;
  element.textContent = text;
  if (role) element.setAttribute('role', role);
  return element;
}
