// The picture of where values go at one step: after a left or a right, an
// arrow from the core each value came from to the core that took it; after a
// sort, the new core order (a sort moves no value, it orders the cores). The
// sources and the order come from the analysis' run.

import { marked } from './help_text.js';

const SVG = 'http://www.w3.org/2000/svg';
const MOST = 64;     // cores in the picture
const STEP = 44;     // px between cores
const LEFT = 96;     // px before core 0 (the rows' captions)
const RADIUS = 15;
const SPARE = 3;     // cores drawn beyond the box's edges on either side

// The picture box's width (that of the moves box's content) as last seen: a
// resize observer tells it without a layout read. Until then, any box on the
// screen fits in the window.
let boxWidth = window.innerWidth;
const observed = new WeakSet();
const boxes = new ResizeObserver((entries) => {
  for (const entry of entries) if (entry.contentRect.width > 0) boxWidth = entry.contentRect.width;
});

function node(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

// Two rows of cores with their values, and arrows from `from[c]` (top) to c
// (bottom); `labels`: the two rows' captions; `said`: the picture in words.
// Only the cores in view are drawn (and the arrows that reach them): the
// returned `draw(left, width)` draws those of the box scrolled to `left`.
function arrows(before, after, from, labels, said) {
  const count = after.length;
  const width = LEFT + count * STEP;
  const svg = node('svg', {
    viewBox: `0 0 ${width} 160`, width, height: 160, role: 'img', class: 'moves-svg', 'aria-label': said,
  });
  const marker = node('marker', { id: 'moves-head', viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 7, markerHeight: 7, orient: 'auto-start-reverse' });
  marker.append(node('path', { d: 'M0,0 L10,5 L0,10 z', class: 'moves-head' }));
  const defs = node('defs', {});
  defs.append(marker);
  svg.append(defs);
  svg.append(node('text', { x: 4, y: 38, class: 'moves-caption' }, labels[0]));
  svg.append(node('text', { x: 4, y: 134, class: 'moves-caption' }, labels[1]));
  const x = (core) => LEFT + core * STEP + STEP / 2;
  const drawn = node('g', {});
  svg.append(drawn);
  let shown = null;
  const draw = (left, seen) => {
    const first = Math.max(0, Math.floor((left - LEFT) / STEP) - SPARE);
    const last = Math.min(count, Math.ceil((left + seen - LEFT) / STEP) + SPARE);
    if (shown && shown[0] === first && shown[1] === last) return;
    shown = [first, last];
    const parts = [];
    const inView = (core) => core >= first && core < last;
    for (let core = 0; core < count; core++) {
      const source = from[core];
      if (source < count && (inView(core) || inView(source))) {
        parts.push(node('line', {
          x1: x(source), y1: 34 + RADIUS, x2: x(core), y2: 130 - RADIUS - 2, class: 'moves-arrow', 'marker-end': 'url(#moves-head)',
        }));
      }
    }
    for (const [row, y, values] of [[0, 34, before], [1, 130, after]]) {
      for (let core = first; core < last; core++) {
        const group = node('g', { class: `moves-core row-${row}`, 'data-core': core });
        group.append(node('circle', { cx: x(core), cy: y, r: RADIUS }));
        group.append(node('text', { x: x(core), y: y + 4, 'text-anchor': 'middle' }, values[core] ?? ''));
        if (row === 0) group.append(node('text', { x: x(core), y: 12, 'text-anchor': 'middle', class: 'moves-number' }, `j${core}`));
        parts.push(group);
      }
    }
    drawn.replaceChildren(...parts);
  };
  return { svg, draw };
}

// The picture in a box of its own that scrolls sideways, and so takes the
// focus (a keyboard scrolls it too); scrolled, it draws the cores come into
// view.
function picture({ svg, draw }) {
  const box = document.createElement('div');
  box.className = 'moves-picture';
  box.tabIndex = 0;
  box.setAttribute('role', 'group');
  box.setAttribute('aria-label', 'Obrázek přesunů');
  box.append(svg);
  draw(0, boxWidth);
  let frame = 0;
  box.addEventListener('scroll', () => {
    frame ||= requestAnimationFrame(() => {
      frame = 0;
      draw(box.scrollLeft, boxWidth);
    });
  });
  return box;
}

// Fills `element` for the instruction done at this step (`result` from the
// analysis, `read`: the values of the row its operand read, `help`: the
// instruction's help from the library), or empties it when the step moves
// nothing.
export function showMoves(element, result, read, cores, help) {
  if (!observed.has(element)) {
    observed.add(element);
    boxes.observe(element);
  }
  element.replaceChildren();
  // The box keeps its size at every step (nothing around it moves).
  element.hidden = !result;
  if (!result) return;
  // What moved, in the library's words.
  const said = document.createElement('p');
  said.className = 'moves-said';
  said.textContent = `${result.moves[0].toLocaleUpperCase('cs')}${result.moves.slice(1)}.`;
  if (result.sources.length === 0 && result.order.length === 0) {
    said.classList.add('moves-note');
    element.append(said);
    element.dataset.moves = 'false';
    return;
  }
  element.dataset.moves = 'true';
  if (help) {
    const line = document.createElement('p');
    line.className = 'moves-help';
    const code = document.createElement('code');
    code.textContent = help.syntax;
    line.append(code, ': ', ...marked(help.summary));
    element.append(line);
  }
  const caption = document.createElement('p');
  caption.className = 'moves-note';
  if (cores > MOST) {
    caption.textContent = `Obrázek ukazuje jen prvních ${MOST} z ${cores.toLocaleString('cs')} jader; šipky ze zbylých jader nejsou zakresleny.`;
  }
  if (result.sources.length > 0) {
    const shown = result.sources.slice(0, MOST);
    element.append(said, picture(arrows(read ?? [], result.first.slice(0, MOST), shown, ['před', 'po'], result.moves)));
    if (!caption.textContent) caption.textContent = 'Šipka vede od jádra, jehož hodnotu jádro dole převzalo.';
  } else {
    // The order: position p holds core order[p]; drawn as core -> its position.
    const order = result.order.slice(0, MOST);
    const atPosition = order.map((core) => (read ?? [])[core] ?? '');
    element.append(said, picture(arrows(read ?? [], atPosition, order, ['jádra', 'pořadí'], result.moves)));
    if (!caption.textContent) caption.textContent = 'Šipka vede od jádra k jeho místu v pořadí.';
  }
  element.append(caption);
}
