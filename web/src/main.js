// The page: wires the editors, the switches, the runner and the output
// panels. Runs as you type (after a short pause) and on Ctrl+Enter.
import {
  createInputEditor, createProgramEditor, jumpTo, setText, showAnalysis,
} from './editor.js';
import {
  INPUT_FILE, PROGRAM_FILE, commandOf, joinWords, splitWords,
} from './command.js';
import { download, showStyled, styledRuns, SHOWN_CHARACTERS } from './output.js';
import { createExercises } from './exercise.js';
import { Runner } from './runner.js';
import { loadState, saveState, shareLink, stateFromFragment } from './share.js';

const TYPING_PAUSE_MS = 300;
const $ = (id) => document.getElementById(id);

const ui = {
  examples: $('examples'), share: $('share'), stop: $('stop'), run: $('run'),
  command: $('command'), cores: $('cores'), resolve: $('resolve'), comments: $('comments'),
  order: $('order'),
  status: $('status'), errors: $('errors'), stderr: $('stderr'), stdout: $('stdout'),
  note: $('note'), download: $('download'), orderPanel: $('order-panel'), orders: $('orders'),
};

let programEditor;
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

// state: { program, input, command } (see share.js), already checked.
function state() {
  return {
    program: programEditor.state.doc.toString(),
    input: inputEditor.state.doc.toString(),
    command: ui.command.value,
  };
}

function applyState(next) {
  setText(programEditor, next.program);
  setText(inputEditor, next.input);
  ui.command.value = next.command;
}

function runNow() {
  clearTimeout(timer);
  pending = false;
  const current = state();
  saveState(current);
  runner.start({
    command: current.command,
    args: splitWords(current.command),
    files: [[PROGRAM_FILE, current.program], [INPUT_FILE, current.input]],
    styles: true,
  });
  exercises?.check(current.program);
}

// body[data-busy] is "true" from a change until its result is shown (tests
// and the benchmark wait for it).
function setBusy(busy) {
  document.body.dataset.busy = String(busy);
}

function changed() {
  stateNote = '';
  saveState(state());
  if (!runner) return;  // the first run follows when the module is there
  pending = true;
  setBusy(true);
  clearTimeout(timer);
  timer = setTimeout(runNow, TYPING_PAUSE_MS);
}

function setStatus(text, kind) {
  ui.status.textContent = text;
  ui.status.className = `status ${kind}`;
}

function showErrors(analysis) {
  const errors = showAnalysis(programEditor, analysis);
  ui.errors.replaceChildren(...errors.map((error) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    const where = document.createElement('strong');
    where.textContent = error.line > 0 ? `Řádek ${error.line}:` : 'Program:';
    button.append(where, error.message);
    if (error.suggestions.length) button.append(` – nemysleli jste ${error.suggestions.join(', ')}?`);
    button.addEventListener('click', () => jumpTo(programEditor, error.from));
    item.append(button);
    return item;
  }));
  ui.errors.hidden = errors.length === 0;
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
    analysis.results.forEach((result, index) => {
      if (result.order.length === 0) return;
      const site = analysis.instructions[index];
      const more = analysis.cores > result.order.length ? ' …' : '';
      const item = document.createElement('li');
      const code = document.createElement('code');
      code.textContent = result.order.join(' ') + more;
      item.append(`Řádek ${site.line} (instrukce č. ${index + 1}): jádra v pořadí `, code);
      items.push(item);
    });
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
  lastResult = { ...result, csv };
  const failed = result.status !== 0;
  setStatus(`stav ${result.status} · ${Math.max(1, Math.round(result.milliseconds))} ms`,
            failed ? 'fail' : 'ok');
  showStyled(ui.stderr, result.stderr);
  ui.stderr.hidden = result.stderr.length === 0;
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

function downloadOutput() {
  if (!lastResult) return;
  if (lastResult.csv) {
    download(lastResult.stdout, 'vysledek.csv', 'text/csv');
  } else if (!lastResult.stdout.includes(0x1b)) {
    // No styles to take out (the plain line): the bytes as they are, however
    // many; decoding them could exceed the longest string.
    download(lastResult.stdout, 'vystup.txt', 'text/plain');
  } else {
    const text = styledRuns(new TextDecoder().decode(lastResult.stdout)).map((r) => r.text).join('');
    download(new TextEncoder().encode(text), 'vystup.txt', 'text/plain');
  }
}

async function copyShareLink() {
  const link = shareLink(state(), location.href);
  history.replaceState(null, '', link);
  try {
    await navigator.clipboard.writeText(link);
    ui.share.textContent = 'Odkaz zkopírován';
  } catch {
    ui.share.textContent = 'Odkaz je v adresním řádku';
  }
  setTimeout(() => { ui.share.textContent = 'Sdílet odkaz'; }, 2000);
}

function loadExample(name) {
  const example = examples.find((candidate) => candidate.name === name);
  if (!example) return;
  // The example's own words, then the two files; the module reads them.
  applyState({
    program: example.program,
    input: example.input,
    command: joinWords([...example.args, PROGRAM_FILE, INPUT_FILE]),
  });
  runNow();
}

// The module and the examples load while the editors come up.
const loading = Promise.all([
  fetch('trevalo.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile),
  fetch('examples.json').then((response) => response.json()),
]);

async function start() {
  setStatus('načítání…', 'busy');
  const runKey = () => runner && runNow();
  programEditor = createProgramEditor($('program'), changed, runKey);
  inputEditor = createInputEditor($('input'), changed, runKey);
  // A link wins over the saved state; a note says what either could not give.
  const linked = stateFromFragment(location.hash);
  const saved = linked?.state ? null : loadState();
  const initial = linked?.state ?? saved?.state ?? null;
  if (initial) applyState(initial);
  document.body.dataset.readyAt = String(performance.now());

  const [module, list] = await loading;
  examples = list;
  for (const example of examples) {
    const option = document.createElement('option');
    option.value = example.name;
    option.textContent = example.title;
    ui.examples.append(option);
  }
  runner = new Runner(module, 'worker.js', {
    onCommand(command, request) {
      lastCommand = command;
      showCommand(command, request);
    },
    onAnalysis(analysis) {
      lastAnalysis = analysis;
      showErrors(analysis);
      showOrders();
    },
    onResult: showResult,
    onFailure(message) {
      setStatus('chyba stránky', 'fail');
      ui.note.hidden = false;
      ui.note.textContent = `Stroj se nepodařilo spustit: ${message}`;
    },
    onBusy(busy) {
      ui.stop.disabled = !busy;
      // The end of an older run while a change waits is not the end.
      setBusy(busy || pending);
      if (busy) setStatus('běží…', 'busy');
    },
  });

  if (initial) {
    runNow();
  } else {
    ui.examples.value = examples[0]?.name ?? '';
    loadExample(ui.examples.value);
  }
  // Shown with the first result; set only now, since filling the editors
  // counts as a change, which clears it.
  stateNote = [linked?.note, saved?.note].filter(Boolean).join(' ');

  ui.examples.addEventListener('change', () => loadExample(ui.examples.value));
  ui.run.addEventListener('click', runNow);
  ui.stop.addEventListener('click', () => {
    if (runner.stop()) setStatus('zastaveno', 'fail');
  });
  ui.share.addEventListener('click', copyShareLink);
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
  ui.order.addEventListener('change', showOrders);
  window.addEventListener('hashchange', () => {
    const shared = stateFromFragment(location.hash);
    if (!shared) return;
    if (shared.state) {
      applyState(shared.state);
      runNow();
      stateNote = shared.note;
    } else {
      ui.note.textContent = shared.note;
      ui.note.hidden = false;
    }
  });
  document.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === 'Enter' && !event.defaultPrevented) {
      event.preventDefault();
      runNow();
    }
  });
  exercises = createExercises({
    module, select: ui.examples, panel: $('task'), openButton: $('open-task'), fileInput: $('task-file'),
    program: () => state().program,
    open(program, words, input) {
      applyState({ program, input, command: joinWords(words) });
      runNow();
    },
    note(text) {
      stateNote = text;
      ui.note.textContent = text;
      ui.note.hidden = false;
    },
  });
  await exercises.ready;
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  setStatus('chyba při načítání', 'fail');
  ui.stderr.hidden = false;
  ui.stderr.textContent = `Stránku se nepodařilo načíst: ${error.message}`;
});
