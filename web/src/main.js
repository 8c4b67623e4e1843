// The page: wires the editors, the switches, the runner and the output
// panels. Runs as you type (after a short pause) and on Ctrl+Enter.
import './policy.js';
import './theme.js';
import { StepGrid, paintLegend } from './grid.js';
import { showMoves } from './moves.js';
import {
  instructionHelp, labelText, linePlaces, movesText, referenceText, sectionMentions, valuesText,
} from './engine.js';
import { INSTRUCTION, MOVES, site } from './sites.js';
import {
  INPUT_FILE, PROGRAM_FILE, commandOf, joinWords, splitWords,
} from './command.js';
import { download, showStyled, styledRuns, SHOWN_CHARACTERS } from './output.js';
import { createExercises, exerciseReference, hasBundle } from './exercise.js';
import { openFile, saveFile } from './files.js';
import { marked, setSectionMentions } from './help_text.js';
import { Runner } from './runner.js';
import {
  LONG_LINK, REPLACED_KEY, REPLACED_OF_EXERCISE_KEY, forgetState, loadState, saveState, shareLink,
  stateFromFragment,
} from './share.js';

const TYPING_PAUSE_MS = 300;
// The example a first visit opens.
const FIRST_EXAMPLE = 'soucet';
const $ = (id) => document.getElementById(id);

const ui = {
  examples: $('examples'), share: $('share'), stop: $('stop'), run: $('run'),
  command: $('command'), cores: $('cores'), resolve: $('resolve'), comments: $('comments'),
  order: $('order'),
  status: $('status'), errors: $('errors'), stderr: $('stderr'), stdout: $('stdout'),
  note: $('note'), download: $('download'), orderPanel: $('order-panel'), orders: $('orders'),
  notice: $('notice'), results: $('result-panel'), stale: $('stale'), restore: $('restore'),
};

// The editors' module (editor.js, with the editor library): loaded apart
// from the rest, so that neither takes one long task to start.
let editing;
let programEditor;
let grid;
let inputEditor;
let runner;
let examples = [];
let lastResult = null;
let lastCommand = null;
let lastAnalysis = null;
// What the page says about a saved state or a link it could not fully use,
// until the next change.
let stateNote = '';
let timer = null;
let pending = false;  // a change waits for its run (the typing pause)
let exercises = null;  // the open exercise's controller (exercise.js)

const modeButtons = () => document.querySelectorAll('input[name=mode]');

// The switches as they stand.
function switches() {
  return {
    cores: ui.cores.value,
    mode: [...modeButtons()].find((button) => button.checked)?.value ?? 'plain',
    resolve: ui.resolve.checked,
    comments: ui.comments.checked,
    order: ui.order.checked,
  };
}

// The switches as the module read the command line of `request`, unless the
// line has changed since or was built from the switches as they stand.
function showCommand(command, request) {
  if (!command?.accepted || request.command !== ui.command.value) return;
  if (ui.command.value === commandOf(switches())) return;
  ui.cores.value = command.cores ?? '';
  for (const button of modeButtons()) button.checked = button.value === command.output;
  ui.resolve.checked = command.resolve;
  ui.comments.checked = command.comments;
}

// state: { program, input, command, order } (see share.js), already checked.
function state() {
  return {
    program: programEditor.state.doc.toString(),
    input: inputEditor.state.doc.toString(),
    command: ui.command.value,
    order: ui.order.checked,
  };
}

// The state as this tab keeps it: with the open exercise, which a reload
// opens again.
function keep() {
  clearTimeout(keepTimer);
  keepTimer = 0;
  saveState({ ...state(), exercise: exercises?.reference() ?? null });
}

// An edit is kept in a task of its own, right after the edit's: storing a
// large paste is then not part of the paste's task. A page left at once
// keeps it still.
let keepTimer = 0;
function keepSoon() {
  if (!keepTimer) keepTimer = setTimeout(keep);
}
addEventListener('pagehide', () => { if (keepTimer) keep(); });

function applyState(next) {
  editing.setText(programEditor, next.program);
  editing.setText(inputEditor, next.input);
  ui.command.value = next.command;
  ui.order.checked = next.order;
  showOrders();
}

// A line above the page about what just happened, with buttons for the way
// back: notify(text, [{ label, run }]); notify(null) takes it away.
function notify(text, actions = [], extra = null) {
  ui.notice.hidden = text === null;
  if (text === null) return;
  const buttons = actions.map(({ label, run }) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('click', () => {
      notify(null);
      run();
    });
    return button;
  });
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.textContent = '×';
  close.title = 'Zavřít';
  close.setAttribute('aria-label', 'Zavřít');
  close.addEventListener('click', () => notify(null));
  const message = document.createElement('span');
  message.textContent = text;
  ui.notice.replaceChildren(message, ...(extra ? [extra] : []), ...buttons, close);
}

const sameWork = (a, b) => a.program === b.program && a.input === b.input;

// The student's work that something replaced (kept per tab, see share.js),
// or null; the button "Vrátit moji práci" in the header stays while it is.
let replaced = null;

function keepReplaced(work) {
  replaced = work;
  if (work) saveState(work, REPLACED_KEY);
  else forgetState(REPLACED_KEY);
  showRestore();
}

// The program an exercise kept for the student that a link's program
// replaced: { work, exercise: { id, verze } } or null. It comes back first,
// in its exercise, whenever that exercise is open.
let replacedOfExercise = null;

function keepReplacedOfExercise(kept) {
  replacedOfExercise = kept;
  if (kept) saveState({ ...kept.work, exercise: kept.exercise }, REPLACED_OF_EXERCISE_KEY);
  else forgetState(REPLACED_OF_EXERCISE_KEY);
}

// The open exercise as the kept program names it: { id, verze }, or null.
function openExercise() {
  const open = exercises?.reference();
  return open ? { id: open.id, verze: open.verze } : null;
}

// The open exercise's program that a link replaced, unless it is on screen.
function exerciseWorkToRestore() {
  const open = openExercise();
  if (!replacedOfExercise || !open) return null;
  const { work, exercise } = replacedOfExercise;
  return exercise.id === open.id && exercise.verze === open.verze && !sameWork(work, state()) ? work : null;
}

function showRestore() {
  ui.restore.hidden = !exerciseWorkToRestore() && (!replaced || sameWork(replaced, state()));
}

// Work on screen that is not kept elsewhere: a shipped example as it is and
// an exercise's program (kept per exercise; `ofExercise`: one is open) are
// not the student's own.
function ownWork(work, ofExercise = exercises?.isOpen() ?? false) {
  return work.program.trim() !== '' && !ofExercise &&
         !examples.some((example) => sameWork(example, work));
}

// Brings back the work that a link, an example or an exercise replaced. An
// open exercise closes (its program stays kept); otherwise the replacing
// work is kept for the way forth.
function restoreReplaced() {
  const ofExercise = exerciseWorkToRestore();
  if (ofExercise) {
    // The exercise stays open; its check keeps the program for it again.
    const linked = state();
    keepReplacedOfExercise(null);
    applyState(ofExercise);
    runNow();
    showRestore();
    notify('Vrácen váš program k úkolu.', [
      {
        label: 'Zpět na program z odkazu',
        run() {
          replaceWork(linked, 'Vrácen program z odkazu.', true, { work: state(), exercise: openExercise() });
          runNow();
        },
      },
      ...(replaced ? [{ label: 'Vrátit moji práci', run: restoreReplaced }] : []),
    ]);
    return;
  }
  if (!replaced) return;
  const back = replaced;
  if (exercises?.isOpen()) {
    exercises.close();
    keepReplaced(null);
  } else {
    keepReplaced(ownWork(state()) ? state() : null);
  }
  applyState(back);
  runNow();
  notify('Vrácena vaše předchozí práce.',
         replaced ? [{ label: 'Zpět na nahrazenou', run: restoreReplaced }] : []);
}

// The one way other work takes the place of the student's (a link, an
// example, an exercise, a test loaded into the run): the work on screen,
// unless it is kept elsewhere, is kept for "Vrátit moji práci". `ofExercise`:
// the work on screen is an exercise's. `exerciseKept`: the program (and run)
// that the exercise being opened kept for the student, which a link's `next`
// takes the place of; it is kept too, and comes back first.
function replaceWork(next, what, ofExercise = undefined, exerciseKept = null) {
  const current = state();
  const keptOfExercise = exerciseKept !== null && exerciseKept.work.program.trim() !== '' &&
    !sameWork(exerciseKept.work, next);
  // A second link to the same exercise keeps the program from before the first.
  const alreadyKept = replacedOfExercise?.exercise.id === exerciseKept?.exercise.id &&
    replacedOfExercise?.exercise.verze === exerciseKept?.exercise.verze;
  if (keptOfExercise && !alreadyKept) keepReplacedOfExercise(exerciseKept);
  const ownReplaced = !sameWork(current, next) && ownWork(current, ofExercise);
  if (ownReplaced) keepReplaced(current);
  const kept = ownReplaced || keptOfExercise;
  applyState(next);
  showRestore();
  if (kept) notify(`${what} Vaše dosavadní práce je uschována.`, [{ label: 'Vrátit moji práci', run: restoreReplaced }]);
  else notify(null);
}

// A link is a starting point: it replaces the work on screen (kept for the
// way back) and leaves the address bar, so that later edits survive a reload.
function openLinked(linked) {
  replaceWork(linked, 'Otevřen sdílený odkaz.');
  keep();
  history.replaceState(null, '', location.href.split('#')[0]);
}

// The address keeps an exercise's link without the work it carried.
function dropLinkedWork() {
  const fields = new URLSearchParams(location.hash.replace(/^#/, ''));
  fields.delete('z');
  history.replaceState(null, '', `${location.href.split('#')[0]}#${fields}`);
}

async function openLinkedExercise(work) {
  await exercises.openLinked(work);
  if (work) dropLinkedWork();
}

function runNow() {
  clearTimeout(timer);
  pending = false;
  const current = state();
  keep();
  runner.start({
    command: current.command,
    args: splitWords(current.command),
    files: [[PROGRAM_FILE, current.program], [INPUT_FILE, current.input]],
    styles: true,
    terminal: true,
    strips: $('strips').checked,
  });
  exercises?.check(current);
}

// The result on screen belongs to an older text from a change until the
// change's result is shown; a stopped or failed run leaves it so, and says so.
function setStale(stale, why = '') {
  ui.results.dataset.stale = String(stale);
  ui.stale.hidden = why === '';
  ui.stale.textContent = why;
}

// body[data-busy] is "true" from a change until its result is shown (tests
// and the benchmark wait for it).
function setBusy(busy) {
  document.body.dataset.busy = String(busy);
}

// The example menu names the open exercise or the example on screen, or none
// once it is edited.
function markExample() {
  if (exercises?.isOpen()) {
    ui.examples.value = exercises.menuValue();
    return;
  }
  const current = state();
  const shown = examples.find((example) => sameWork(example, current));
  ui.examples.value = shown ? shown.name : '';
}

function changed() {
  stateNote = '';
  keepSoon();
  markExample();
  showRestore();
  setStale(true);
  if (!runner) return;  // the first run follows when the module is there
  pending = true;
  setBusy(true);
  clearTimeout(timer);
  timer = setTimeout(runNow, TYPING_PAUSE_MS);
}

function setStatus(text, kind) {
  ui.status.textContent = text;
  $('tab-status').textContent = `(${text.split(' · ')[0]})`;
  ui.status.title = '';
  ui.status.className = `status ${kind}`;
}

// An item of the error list: a button that leads to the place.
function errorItem(place, message, go) {
  const item = document.createElement('li');
  const button = document.createElement('button');
  button.type = 'button';
  const where = document.createElement('strong');
  where.textContent = place;
  button.append(where, message);
  button.addEventListener('click', go);
  item.append(button);
  return item;
}

// The errors the module gives are listed (past its cap, one more counts the
// errors left out).
function showErrors(analysis) {
  const errors = editing.showAnalysis(programEditor, analysis, {
    reference: (fields, written) => referenceText(runner.module, fields, written),
    label: (name, instruction, line) => labelText(runner.module, name, instruction, line),
    values: (values, cores) => valuesText(runner.module, values, cores),
    places: (line) => linePlaces(runner.module, line),
  });
  const items = errors.map((error) => errorItem(
    error.line > 0 ? `Řádek ${error.line}:` : 'Program:',
    error.message + (error.suggestion ? ` – ${error.suggestion}` : ''),
    () => {
      showTab('program');
      editing.jumpTo(programEditor, error.from);
    }));
  // The input's fault first, with the row it is on.
  const problem = analysis?.inputError;
  const range = editing.showInputProblem(inputEditor, problem ?? null);
  if (problem) {
    items.unshift(errorItem(problem.line > 0 ? `Vstup, řádek ${problem.line}:` : 'Vstup:', problem.message, () => {
      showTab('input');
      editing.jumpTo(inputEditor, range ? range.from : 0);
    }));
  }
  if (analysis?.leftOut?.errorsMessage) {
    const more = document.createElement('li');
    more.className = 'more';
    more.textContent = analysis.leftOut.errorsMessage;
    items.push(more);
  }
  ui.errors.replaceChildren(...items);
  ui.errors.hidden = items.length === 0;
}

// The step-by-step view of the analysis, or why there is none.
function showSteps(analysis) {
  let message = '';
  if (!analysis || !analysis.input || analysis.errors.length > 0) {
    message = 'Kroky se ukážou, až program i vstup projdou bez chyb.';
  } else if (analysis.run === 'too_large') {
    message = analysis.runNote;
  }
  const doc = programEditor.state.doc;
  grid.show(analysis, (line) => (line <= doc.lines ? doc.line(line).text.trim() : ''), message);
}

function showOrders() {
  const analysis = lastAnalysis;
  ui.orderPanel.hidden = !ui.order.checked;
  if (!ui.order.checked) return;
  const items = [];
  if (!analysis || !analysis.input || analysis.errors.length > 0) {
    items.push('Pořadí se ukáže, až program i vstup projdou bez chyb.');
  } else if (analysis.run === 'too_large') {
    items.push(analysis.runNote);
  } else {
    // The results that ordered cores, from their moves records.
    const { moves, width } = analysis;
    const size = MOVES.cores + width;
    for (let at = 0; at < moves.length; at += size) {
      if (moves[at + MOVES.sources]) continue;
      const index = moves[at + MOVES.number];
      const order = moves.subarray(at + MOVES.cores, at + size);
      const { line } = site(analysis.instructions, INSTRUCTION, index);
      const more = analysis.cores > order.length ? ' …' : '';
      const item = document.createElement('li');
      const code = document.createElement('code');
      code.textContent = order.join(' ') + more;
      item.append(`Řádek ${line} (instrukce č. ${index + 1}): jádra v pořadí `, code);
      items.push(item);
    }
    if (items.length === 0) items.push('Program neobsahuje instrukci sort.');
  }
  ui.orders.replaceChildren(...items.map((item) => {
    if (typeof item !== 'string') return item;
    const li = document.createElement('li');
    li.className = 'message';
    li.textContent = item;
    return li;
  }));
}

function showResult(result, request) {
  document.body.dataset.firstResultAt ??= String(performance.now());
  document.body.dataset.runs = String(Number(document.body.dataset.runs ?? 0) + 1);
  const csv = lastCommand?.output === 'csv';
  lastResult = { ...result, csv, request };
  setStale(false);
  const failed = result.status !== 0;
  setStatus(`stav ${result.status} · ${Math.max(1, Math.round(result.milliseconds))} ms`,
            failed ? 'fail' : 'ok');
  ui.status.title = statuses[result.status]
    ? `Návratový kód ${result.status}: ${statuses[result.status]}` : '';
  showStyled(ui.stderr, result.stderr);
  // The program's errors are listed once: the list above holds them.
  ui.stderr.hidden = result.stderr.length === 0 || (result.status === 1 && !ui.errors.hidden);
  const omitted = showStyled(ui.stdout, result.stdout);
  const notes = stateNote ? [stateNote] : [];
  if (omitted > 0) {
    notes.push(`Zobrazeno prvních ${SHOWN_CHARACTERS.toLocaleString('cs')} znaků, ` +
               `dalších ${omitted.toLocaleString('cs')} je ve staženém souboru.`);
  }
  if (result.outOfMemory) {
    notes.push('Běhu došla paměť prohlížeče; stránka pokračuje s novou instancí stroje.');
  }
  ui.note.textContent = notes.join(' ');
  ui.note.hidden = notes.length === 0;
  ui.download.hidden = result.stdout.length === 0;
  ui.download.textContent = csv ? 'Stáhnout CSV' : 'Stáhnout výstup';
}

// The instruction list of the library's help table, filtered by the search.
let helpRows = null;
function showHelp() {
  if (!helpRows) {
    helpRows = instructionHelp(runner.module).map((entry) => {
      const row = document.createElement('tr');
      const syntax = document.createElement('td');
      const code = document.createElement('code');
      code.textContent = entry.syntax;
      syntax.append(code);
      const summary = document.createElement('td');
      summary.append(...marked(entry.summary));
      const operands = document.createElement('td');
      operands.textContent = entry.operands;
      row.append(syntax, summary, operands);
      row.dataset.text = `${entry.syntax} ${entry.summary} ${entry.operands}`.toLocaleLowerCase('cs');
      return row;
    });
    $('help-list').replaceChildren(...helpRows);
  }
  const words = $('help-search').value.toLocaleLowerCase('cs').split(/\s+/).filter(Boolean);
  for (const row of helpRows) row.hidden = !words.every((word) => row.dataset.text.includes(word));
}

// On a phone one part shows at a time: 'program', 'input' or 'result'.
function showTab(name) {
  document.querySelector('main.layout').dataset.tab = name;
  for (const tab of document.querySelectorAll('.tabs [role=tab]')) {
    tab.setAttribute('aria-selected', String(tab.dataset.tab === name));
  }
  window.scrollTo(0, 0);
}

function downloadOutput() {
  if (!lastResult) return;
  if (lastResult.csv) {
    // What the page shows has stand-ins for control characters; the file
    // gets the exact bytes, from a run of its own.
    const worker = new Worker('worker.js');
    worker.postMessage({ module: runner.module });
    worker.onmessage = ({ data }) => {
      if (data.kind !== 'result' && data.kind !== 'failure') return;
      worker.terminate();
      if (data.kind === 'result') download(data.stdout, 'vysledek.csv', 'text/csv');
    };
    worker.postMessage({ id: 1, request: { ...lastResult.request, terminal: false, strips: false } });
  } else if (!lastResult.stdout.includes(0x1b)) {
    // No styles to take out (the plain line): the bytes as they are, however
    // many; decoding them could exceed the longest string.
    download(lastResult.stdout, 'vystup.txt', 'text/plain');
  } else {
    const text = styledRuns(new TextDecoder().decode(lastResult.stdout)).map((r) => r.text).join('');
    download(new TextEncoder().encode(text), 'vystup.txt', 'text/plain');
  }
}

// Inside an exercise the link carries the task and the work together.
async function copyShareLink() {
  let link = await shareLink(state(), location.href);
  if (exercises?.isOpen()) link = link.replace('#', `${await exercises.fragment()}&`);
  const field = document.createElement('input');
  field.id = 'share-link';
  field.type = 'text';
  field.readOnly = true;
  field.value = link;
  field.setAttribute('aria-label', 'Odkaz');
  field.addEventListener('focus', () => field.select());
  let copied = true;
  try {
    await navigator.clipboard.writeText(link);
  } catch {
    copied = false;
  }
  const long = link.length > LONG_LINK
    ? ` Odkaz má ${link.length.toLocaleString('cs')} znaků; některé prohlížeče a aplikace ` +
      'tak dlouhý odkaz zkrátí. Velký vstup raději pošlete jako soubor.'
    : '';
  notify((copied ? 'Odkaz je zkopírován do schránky.' : 'Zkopírujte si odkaz:') + long, [], field);
  ui.notice.classList.toggle('warn', long !== '');
}

// The names the files were opened under, offered again when saving.
const fileNames = { program: 'program.trv', input: 'vstup.in' };

// Open and save for the program and the input; an opened file takes the
// place of the work as a link does (kept for the way back).
function wireFiles() {
  for (const [part, accept] of [['program', '.trv,.txt,text/plain'], ['input', '.in,.txt,text/plain']]) {
    $(`open-${part}`).addEventListener('click', async () => {
      let opened;
      try {
        opened = await openFile(accept);
      } catch (error) {
        notify(error.message);
        return;
      }
      if (!opened) return;
      fileNames[part] = opened.name;
      replaceWork({ ...state(), [part]: opened.text }, `Otevřen soubor „${opened.name}“.`);
      runNow();
    });
    $(`save-${part}`).addEventListener('click', async () => {
      const text = part === 'program' ? state().program : state().input;
      try {
        await saveFile(text, fileNames[part]);
      } catch (error) {
        notify(`Soubor se nepodařilo uložit: ${error.message}`);
      }
    });
  }
}

// `ofExercise`: the work on screen is an exercise's (kept for it).
function loadExample(name, ofExercise = undefined) {
  const example = examples.find((candidate) => candidate.name === name);
  if (!example) return;
  // The example's own words, then the two files; the module reads them.
  replaceWork({
    program: example.program,
    input: example.input,
    command: joinWords([...example.args, PROGRAM_FILE, INPUT_FILE]),
    order: ui.order.checked,
  }, `Otevřen příklad „${example.title}“.`, ofExercise);
  runNow();
}

// The editors, the module and the examples load while the page comes up.
const editingLoaded = import('./editor.js');
const loading = Promise.all([
  fetch('trevalo.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile),
  fetch('examples.json').then((response) => response.json()),
  fetch('guide.json').then((response) => response.json()),
]);
let statuses = {};

// Ends the task under way and lets the browser paint and answer input before
// the rest: on a slow machine the start is then several short tasks.
const breathe = () => (globalThis.scheduler?.yield ? scheduler.yield() : new Promise((done) => setTimeout(done)));

async function start() {
  setStatus('načítání…', 'busy');
  editing = await editingLoaded;
  await breathe();
  const runKey = () => runner && runNow();
  programEditor = editing.createProgramEditor($('program'), changed, runKey, (line) => grid?.highlightLine(line));
  grid = new StepGrid({
    body: $('grid'), header: $('grid-header'), canvas: $('grid-canvas'), label: $('step-label'),
    slider: $('step-slider'), previous: $('step-previous'), next: $('step-next'),
  }, {
    onStep(row) {
      editing.markStepLine(programEditor, row && !grid.atEnd ? row.line : 0);
    },
    onMoves(row, read, cores) {
      // What the step moves, in the library's words, made for this step.
      const said = row && movesText(runner.module, row.result, cores);
      showMoves($('moves'), said ? { ...row.result, moves: said } : null, read, cores, row?.help);
    },
    onRowClick(row) {
      if (row.line === 0) return;
      showTab('program');
      editing.jumpTo(programEditor, programEditor.state.doc.line(Math.min(row.line, programEditor.state.doc.lines)).from);
    },
  });
  await breathe();
  inputEditor = editing.createInputEditor($('input'), changed, runKey);
  paintLegend($('strips-legend'));
  const [module, list, guide] = await loading;
  examples = list;
  statuses = guide.statuses;
  setSectionMentions((text) => sectionMentions(module, text));
  // A link wins over the saved state: it takes the saved work's place, which
  // is kept for the way back. A note says what either could not give.
  const linked = await stateFromFragment(location.hash);
  const saved = loadState();
  // A reload keeps this tab's own; a new tab takes the last one kept.
  replaced = loadState(REPLACED_KEY, saved?.tab ?? false)?.state ?? null;
  const keptOfExercise = loadState(REPLACED_OF_EXERCISE_KEY, saved?.tab ?? false);
  const { id, verze } = keptOfExercise?.exercise ?? {};
  replacedOfExercise = keptOfExercise?.state && typeof id === 'string' && Number.isSafeInteger(verze)
    ? { work: keptOfExercise.state, exercise: { id, verze } }
    : null;
  if (saved?.state) applyState(saved.state);
  // A link with an exercise opens with it (below), the link's work in it.
  const linkedExercise = hasBundle(location.hash) ? linked?.state ?? null : null;
  if (linked?.state && !linkedExercise) openLinked(linked.state);
  const initial = linked?.state ?? saved?.state ?? null;
  document.body.dataset.readyAt = String(performance.now());

  // Worked examples apart from the exercises (exercise.js adds "Úkoly"):
  // an example shows a way, an exercise asks for one.
  const shownExamples = document.createElement('optgroup');
  shownExamples.label = 'Ukázky (hotové programy)';
  for (const example of examples) {
    const option = document.createElement('option');
    option.value = example.name;
    option.textContent = `Ukázka: ${example.title}`;
    shownExamples.append(option);
  }
  ui.examples.append(shownExamples);
  runner = new Runner(module, 'worker.js', {
    onCommand(command, request) {
      lastCommand = command;
      showCommand(command, request);
    },
    async onAnalysis(analysis) {
      lastAnalysis = analysis;
      showErrors(analysis);
      showOrders();
      // The grid in a task of its own: a long program's analysis is then
      // not one long task. A newer analysis may have come meanwhile.
      await breathe();
      if (lastAnalysis === analysis) showSteps(analysis);
    },
    onStrips(strips) {
      grid.setStrips(strips);
      $('strips-note').hidden = strips !== null;
      $('strips-legend').hidden = strips === null;
    },
    onResult: showResult,
    onFailure(message) {
      setStatus('chyba stránky', 'fail');
      setStale(true, 'Zobrazený výsledek patří k dřívějšímu textu: nový běh se nepodařilo spustit.');
      ui.note.hidden = false;
      ui.note.textContent = `Stroj se nepodařilo spustit: ${message}`;
    },
    onBusy(busy) {
      ui.stop.disabled = !busy;
      // The end of an older run while a change waits is not the end.
      setBusy(busy || pending);
      if (busy) setStatus('běží…', 'busy');
      if (busy) setStale(true);
    },
  });

  // Filling the editors is a task of its own.
  await breathe();
  if (initial) {
    runNow();
  } else {
    // A first visit: the simplest example, and what to do with it.
    loadExample((examples.find((example) => example.name === FIRST_EXAMPLE) ?? examples[0])?.name);
    notify('Vítejte! Upravte program nebo vstup a výsledek se hned přepočítá. ' +
           'Najetím myší (nebo ťuknutím) na číslo či instrukci zjistíte, co znamená.');
  }
  // Shown with the first result; set only now, since filling the editors
  // counts as a change, which clears it.
  stateNote = [linked?.note, saved?.note].filter(Boolean).join(' ');

  ui.examples.addEventListener('change', () => {
    const chosen = ui.examples.value;
    if (exercises?.choose(chosen)) return;
    // The exercise gives way first (its program stays kept for it, not
    // overwritten by the example's) to an example in place of its work.
    const ofExercise = exercises?.isOpen() ?? false;
    exercises?.close();
    loadExample(chosen, ofExercise);
  });
  ui.run.addEventListener('click', runNow);
  ui.stop.addEventListener('click', () => {
    if (runner.stop()) {
      setStatus('zastaveno', 'fail');
      setStale(true, 'Běh byl zastaven: zobrazený výsledek patří k dřívějšímu textu nebo nastavení.');
    }
  });
  ui.share.addEventListener('click', copyShareLink);
  wireFiles();
  ui.restore.addEventListener('click', () => {
    notify(null);
    restoreReplaced();
  });
  $('help-panel').addEventListener('toggle', () => { if ($('help-panel').open) showHelp(); });
  $('help-search').addEventListener('input', showHelp);
  $('strips').addEventListener('change', () => {
    if ($('strips').checked) {
      runNow();
    } else {
      grid.setStrips(null);
      $('strips-note').hidden = true;
      $('strips-legend').hidden = true;
    }
  });
  for (const tab of document.querySelectorAll('.tabs [role=tab]')) {
    tab.addEventListener('click', () => showTab(tab.dataset.tab));
  }
  ui.download.addEventListener('click', downloadOutput);
  // A switch writes the command line anew; a typed line is taken as it is.
  const switched = () => {
    ui.command.value = commandOf(switches());
    changed();
  };
  ui.cores.addEventListener('input', switched);
  for (const control of document.querySelectorAll('input[name=mode], #resolve, #comments')) {
    control.addEventListener('change', switched);
  }
  ui.command.addEventListener('input', changed);
  ui.command.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.ctrlKey && !event.metaKey) runNow();
  });
  ui.order.addEventListener('change', () => {
    showOrders();
    keep();
  });
  window.addEventListener('hashchange', async () => {
    const shared = await stateFromFragment(location.hash);
    if (hasBundle(location.hash)) {
      openLinkedExercise(shared?.state ?? null);
      return;
    }
    if (!shared) return;
    if (shared.state) {
      openLinked(shared.state);
      runNow();
      stateNote = shared.note;
    } else {
      ui.note.textContent = shared.note;
      ui.note.hidden = false;
    }
  });
  document.addEventListener('keydown', (event) => {
    // Keys no editor command uses (Alt+arrows move lines in the editor).
    if (event.altKey && !event.ctrlKey && !event.metaKey && (event.key === 'PageDown' || event.key === 'PageUp') &&
        !event.defaultPrevented) {
      event.preventDefault();
      grid.setStep(grid.step + (event.key === 'PageDown' ? 1 : -1));
      return;
    }
    if ((event.ctrlKey || event.metaKey) && event.key === 'Enter' && !event.defaultPrevented) {
      event.preventDefault();
      runNow();
    }
  });
  exercises = createExercises({
    module, select: ui.examples, panel: $('task'), openButton: $('open-task'), fileInput: $('task-file'),
    program: () => state().program,
    goToLine(line) {
      editing.jumpTo(programEditor, programEditor.state.doc.line(Math.min(line, programEditor.state.doc.lines)).from);
    },
    open(work, what, ofExercise, exerciseKept = null) {
      const order = ui.order.checked;
      replaceWork({ ...work, order }, what, ofExercise,
                  exerciseKept && { work: { ...exerciseKept, order }, exercise: openExercise() });
      runNow();
    },
    // The exercise the page was left with is open again over its work.
    resumed() {
      runNow();
    },
    resume: exerciseReference(saved?.exercise),
    linked: linkedExercise,
    closed() {
      if (replaced) restoreReplaced();
      else notify(null);
      keep();
    },
    note(text) {
      stateNote = text;
      ui.note.textContent = text;
      ui.note.hidden = false;
    },
  });
  await exercises.ready;
  // The link's work is on screen: later edits, not the link, survive a reload.
  if (linkedExercise) dropLinkedWork();
  document.body.dataset.ready = 'true';
  // Offline after this visit (service_worker.js); body[data-offline] says
  // when everything is cached.
  navigator.serviceWorker?.register('sw.js').then(() => navigator.serviceWorker.ready)
    .then(() => { document.body.dataset.offline = 'true'; }, () => {});
}

start().catch((error) => {
  setStatus('chyba při načítání', 'fail');
  ui.stderr.hidden = false;
  ui.stderr.textContent = `Stránku se nepodařilo načíst: ${error.message}`;
});
