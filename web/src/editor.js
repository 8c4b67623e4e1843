// The two editors (program and input), the program language's highlighting,
// and what the analysis from the module adds to the program editor: error
// underlines, information underlines under bare numbers that name a result,
// and hovers over operands and instruction names. Positions come
// from the analysis as 1-based lines and byte ranges; byteRange converts them.
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from '@codemirror/language';
import { lintGutter, setDiagnostics } from '@codemirror/lint';
import { EditorState, Prec, StateEffect, StateField } from '@codemirror/state';
import {
  Decoration, EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter, hoverTooltip,
  keymap, lineNumbers, placeholder, showTooltip,
} from '@codemirror/view';
import { tags } from '@lezer/highlight';
import { marked, unmarked } from './help_text.js';
import { BytePositions } from './positions.js';
import {
  INSTRUCTION, helpOf, labelledInstruction, onLine, operandOf, reference, referencesOn,
  resultValues,
} from './sites.js';

// Words of a line: an optional "label:", the instruction name, operands, and
// a "#" comment. Only for colours; the module decides what the words mean.
const language = StreamLanguage.define({
  startState: () => ({ expectName: true }),
  token(stream, state) {
    if (stream.sol()) state.expectName = true;
    if (stream.eatSpace()) return null;
    if (stream.peek() === '#') {
      stream.skipToEnd();
      return 'comment';
    }
    if (state.expectName && stream.match(/^[^\s#:]*:/)) return 'labelName';
    if (state.expectName && stream.match(/^[^\s#]+/)) {
      state.expectName = false;
      return 'keyword';
    }
    if (stream.match(/^[+-]?[0-9]+(?=\s|#|$)/)) return 'number';
    stream.match(/^[^\s#]+/);
    return 'variableName';
  },
});

const highlight = HighlightStyle.define([
  { tag: tags.comment, color: 'var(--comment)', fontStyle: 'italic' },
  { tag: tags.labelName, color: 'var(--label)', fontWeight: '600' },
  { tag: tags.keyword, color: 'var(--keyword)', fontWeight: '600' },
  { tag: tags.number, color: 'var(--number)' },
  { tag: tags.variableName, color: 'var(--reference)' },
]);

// Converted lines of the document last asked about (a document is immutable:
// a new text is a new document).
let positions = null;

// The document offsets [from, to) of bytes [begin, end) of line `lineNumber`.
export function byteRange(doc, lineNumber, begin, end) {
  if (positions?.doc !== doc) positions = new BytePositions(doc);
  return positions.range(lineNumber, begin, end);
}

let analysis = null;
// Makes the texts of single places when a hover asks (see showAnalysis).
let placeTexts = null;

// The texts come from the module (the library's teaching texts); the page
// only puts them together. A hover shows their marks as code and strong text
// (help_text.js); a diagnostic, plain text, drops them.
const plain = unmarked;

// The first values of result `index` (-1: none), when the run has them.
function describeValues(index) {
  const values = resultValues(analysis, index);
  const shown = values && placeTexts.values(values, analysis.cores);
  return shown ? `\nPrvní hodnoty: ${shown}` : '';
}

// The places of line `line` of `doc` (placeTexts.places), kept for the line
// last asked about: the pointer moves along one line.
let lastPlaces = null;
function placesOf(doc, line) {
  if (lastPlaces?.doc !== doc || lastPlaces.line !== line || lastPlaces.texts !== placeTexts) {
    // The analysis reads a line without its line ending.
    const places = placeTexts.places(doc.line(line).text.replace(/\r$/, ''));
    lastPlaces = { doc, line, texts: placeTexts, places };
  }
  return lastPlaces.places;
}

// The hover text at document offset `pos`, or null. Only the places on
// pos's line can cover it; where they stand is read from the line's text.
function hoverText(doc, pos) {
  if (!analysis?.errors || !placeTexts) return null;
  const line = doc.lineAt(pos).number;
  const { instructions } = analysis;
  const [instruction, end] = onLine(instructions, INSTRUCTION, line);
  const [from, to] = referencesOn(analysis, line);
  const places = placesOf(doc, line);
  if (!places) return null;
  // `describe(...)` for the first place of `spans` ([place, [begin, end]]
  // pairs) that covers pos and has a text.
  const first = (spans, describe) => {
    for (const [place, [begin, end]] of spans) {
      const range = byteRange(doc, line, begin, end);
      if (range.from > pos || pos > range.to) continue;
      const text = describe(place, range);
      if (text !== null) return { ...range, text };
    }
    return null;
  };
  const references = [];
  for (let i = from; i < to; i++) {
    const span = places.words[1 + operandOf(analysis, i)];
    if (span) references.push([i, span]);
  }
  const hasInstruction = instruction < end && places.words.length > 0;
  return first(references, (i, range) => {
    const fields = reference(analysis, i);
    const text = placeTexts.reference(fields, doc.sliceString(range.from, range.to));
    return text === null ? null : text + '.' + describeValues(fields.input ? -1 : fields.index);
  }) ?? first(places.labels.map((span) => [null, span]), (_, range) => {
    const named = labelledInstruction(instructions, line);
    const namedLine = named < 0 ? 0 : instructions[named * INSTRUCTION.size + INSTRUCTION.line];
    const text = placeTexts.label(doc.sliceString(range.from, range.to), named, namedLine);
    return text === null ? null : text + '.';
  }) ?? first(hasInstruction ? [[instruction, places.words[0]]] : [], (index) => {
    const help = helpOf(analysis, index);
    if (!help) return null;
    return `\`${help.syntax}\`: ${help.summary} (${help.operands}).\n` +
           `Instrukce č. ${index + 1}.` + describeValues(index);
  });
}

// The tooltip of what lies at document offset `pos`, or null.
function tooltipAt(view, pos) {
  const found = hoverText(view.state.doc, pos);
  if (!found) return null;
  return {
    pos: found.from,
    end: found.to,
    above: true,
    create() {
      const dom = document.createElement('div');
      dom.className = 'hover';
      dom.append(...marked(found.text));
      return { dom };
    },
  };
}

// A touch also sends the mouse events a hover answers; after a touch only the
// tap's tooltip shows (one, not two alike).
let touching = false;
const hover = hoverTooltip((view, pos) => (touching ? null : tooltipAt(view, pos)), { hoverTime: 250 });

// A tap (touch has no hover) shows the same tooltip; the next tap or an edit
// takes it away.
const tapped = StateEffect.define();
const tapTooltip = StateField.define({
  create: () => null,
  update(value, transaction) {
    for (const effect of transaction.effects) if (effect.is(tapped)) return effect.value;
    return transaction.docChanged ? null : value;
  },
  provide: (field) => showTooltip.from(field),
});
const tap = EditorView.domEventHandlers({
  pointerdown(event) {
    touching = event.pointerType === 'touch';
    return false;
  },
  pointermove(event) {
    if (event.pointerType !== 'touch') touching = false;
    return false;
  },
  pointerup(event, view) {
    if (event.pointerType !== 'touch') return false;
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    view.dispatch({ effects: tapped.of(pos === null ? null : tooltipAt(view, pos)) });
    return false;
  },
});

// `onRun` answers Ctrl+Enter (before the editor's own binding of that key).
// `keys`: the id of the element that says how to leave the editor.
function baseExtensions(onChange, onRun, label, keys) {
  return [
    Prec.highest(keymap.of([{ key: 'Mod-Enter', run: () => { onRun(); return true; } }])),
    lineNumbers(),
    highlightActiveLineGutter(),
    history(),
    drawSelection(),
    highlightActiveLine(),
    keymap.of([indentWithTab, ...defaultKeymap, ...historyKeymap]),
    // Lines end at line feeds only, as the program and the input are read: a
    // carriage return elsewhere (a pasted file) stays in the text it came in.
    EditorState.lineSeparator.of('\n'),
    // Focusable as it is (contenteditable), said outright so that a checker
    // sees the scrolling editor reachable by keyboard.
    EditorView.contentAttributes.of({ 'aria-label': label, 'aria-describedby': keys, tabindex: '0' }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) onChange();
    }),
  ];
}

// The line of the step shown in the step-by-step view.
const stepLine = StateEffect.define();
const stepLineField = StateField.define({
  create: () => Decoration.none,
  update(value, transaction) {
    let next = value.map(transaction.changes);
    for (const effect of transaction.effects) if (effect.is(stepLine)) next = effect.value;
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// Marks line `line` (1-based; 0: none) as the current step.
export function markStepLine(view, line) {
  const doc = view.state.doc;
  const marks = line > 0 && line <= doc.lines
    ? Decoration.set([Decoration.line({ class: 'cm-stepLine' }).range(doc.line(line).from)])
    : Decoration.none;
  view.dispatch({ effects: stepLine.of(marks) });
}

// `onCursorLine(line)`: the cursor moved to another line (1-based).
export function createProgramEditor(parent, onChange, onRun, onCursorLine = () => {}) {
  let cursorLine = 0;
  return new EditorView({
    parent,
    state: EditorState.create({
      extensions: [
        baseExtensions(onChange, onRun, 'Program', 'program-keys'),
        stepLineField,
        EditorView.updateListener.of((update) => {
          if (!update.selectionSet && !update.docChanged) return;
          const line = update.state.doc.lineAt(update.state.selection.main.head).number;
          if (line !== cursorLine) onCursorLine((cursorLine = line));
        }),
        EditorView.lineWrapping,
        language,
        syntaxHighlighting(highlight),
        lintGutter(),
        hover,
        tapTooltip,
        tap,
        placeholder('x: input 1\ny: + x x'),
      ],
    }),
  });
}

export function createInputEditor(parent, onChange, onRun) {
  return new EditorView({
    parent,
    state: EditorState.create({
      extensions: [baseExtensions(onChange, onRun, 'Vstup', 'input-keys'), placeholder('1 2 3 4')],
    }),
  });
}

export function setText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

// Shows the analysis: underlines for its errors; returns them with their
// document ranges for the error list. `texts`: { reference(fields, written),
// label(name, instruction, line), values(values, cores), places(line) } make
// a hover's texts and find its places (engine.js).
export function showAnalysis(view, next, texts) {
  analysis = next;
  placeTexts = texts;
  const doc = view.state.doc;
  const errors = (next?.errors ?? []).map((error) => ({
    ...error,
    ...(error.line > 0 ? byteRange(doc, error.line, error.begin, error.end) : { from: 0, to: 0 }),
  }));
  const diagnostics = errors.map((error) => ({
    from: error.from,
    to: Math.max(error.to, error.from),
    severity: 'error',
    message: error.message +
             (error.suggestion ? ` (${error.suggestion})` : ''),
  }));
  // A bare number that names a result: an information underline with the
  // module's hint.
  for (const hint of next?.hints ?? []) {
    const { from, to } = byteRange(doc, hint.line, hint.begin, hint.end);
    diagnostics.push({ from, to, severity: 'info', message: plain(hint.message) });
  }
  // Past the module's cap: one more that counts the rest.
  const leftOut = next?.leftOut;
  if (leftOut) {
    const { from, to } = byteRange(doc, leftOut.line, leftOut.begin, leftOut.end);
    diagnostics.push({ from, to, severity: leftOut.error ? 'error' : 'info', message: leftOut.message });
  }
  view.dispatch(setDiagnostics(view.state, diagnostics));
  return errors;
}

// Underlines the input's fault (`problem`: { message, line, begin, end } of
// the analysis, line 0 for the input as a whole; null when there is none);
// returns its document range.
export function showInputProblem(view, problem) {
  const range = problem && problem.line > 0
    ? byteRange(view.state.doc, problem.line, problem.begin, problem.end) : null;
  view.dispatch(setDiagnostics(view.state, range ? [{
    from: range.from, to: Math.max(range.to, range.from), severity: 'error', message: problem.message,
  }] : []));
  return range;
}

// Puts the cursor at `offset` and brings it into view.
export function jumpTo(view, offset) {
  view.dispatch({ selection: { anchor: offset }, scrollIntoView: true });
  view.focus();
}
