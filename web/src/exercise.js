// Exercises in the page: a public bundle (the JSON `trevalo-ukol balicek`
// writes: the task and the public tests, never hidden tests or the reference
// program) opened from `?ukol=URL`, from `#ukol=` (the bundle compressed in
// the link), from a local file or from the shipped exercises in the examples
// menu. While one is open, every run also checks the program against its
// public tests in a worker of its own; the program is kept per exercise id and
// version in local storage, and "Odevzdat" downloads it with a header comment
// that names the exercise and its version.
import { joinWords, wordsOf } from './command.js';
import { download } from './output.js';
import { Runner } from './runner.js';
import { LinkTooLarge, linkTooLarge, readBounded, unpackLink } from './share.js';
import { TaskPanel } from './task_panel.js';

export const BUNDLE_FORMAT = 'trevalo-ukol-balicek/1';
// A bundle larger than this is refused before it is read whole (the shipped
// ones are a few kilobytes).
export const MAX_BUNDLE_BYTES = 4 << 20;
const tooLarge = () => new Error(`Soubor úkolu je příliš velký (nejvýš ${MAX_BUNDLE_BYTES / (1 << 20)} MiB).`);
const STORAGE_PREFIX = 'trevalo-ukol';
const SHIPPED_PREFIX = 'ukol:';
// The menu's item for an open exercise that is not a shipped one.
const OPEN_ITEM = 'ukol-otevreny';

const isText = (value) => typeof value === 'string';
const isCount = (value) => Number.isSafeInteger(value) && value >= 0;

// The page reads a few fields itself (the task, the names, the first input);
// the rest, and these again, the library reads when it checks.
const validCase = (testCase) => isText(testCase?.vstup) && (testCase.jadra === null || isCount(testCase.jadra));

// The bundle in `text`, checked in the fields the page shows; throws an Error
// with a Czech message when it is not one the page can use.
export function parseBundle(text) {
  if (text.length > MAX_BUNDLE_BYTES) throw tooLarge();
  let bundle;
  try {
    bundle = JSON.parse(text);
  } catch {
    throw new Error('Soubor úkolu není platný JSON.');
  }
  if (bundle?.format !== BUNDLE_FORMAT) {
    throw new Error(`Soubor není balíček úkolu (očekáván formát ${BUNDLE_FORMAT}).`);
  }
  const valid = isText(bundle.id) && bundle.id !== '' && Number.isSafeInteger(bundle.verze) &&
    isText(bundle.nazev) && isText(bundle.zadani) &&
    (bundle.napovedy === undefined || (Array.isArray(bundle.napovedy) && bundle.napovedy.every(isText))) &&
    Array.isArray(bundle.testy) && bundle.testy.every((test) =>
      isText(test?.nazev) && Array.isArray(test.pripady) && test.pripady.every(validCase));
  if (!valid) throw new Error('Balíček úkolu má neplatné nebo chybějící údaje.');
  // Bundles written before hints existed have none.
  bundle.napovedy ??= [];
  return bundle;
}

async function transform(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

// The fragment that carries `text` (a bundle) compressed: "#ukol=…" (raw
// deflate in base64url).
export async function bundleFragment(text) {
  const packed = await transform(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  let binary = '';
  for (let i = 0; i < packed.length; i += 0x8000) binary += String.fromCharCode(...packed.subarray(i, i + 0x8000));
  return `#ukol=${btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '')}`;
}

// Whether a fragment carries an exercise ("#ukol=…", perhaps with a share
// link's "&z=…", the student's work in it).
export const hasBundle = (fragment) => new URLSearchParams(fragment.replace(/^#/, '')).has('ukol');

// The bundle text a "#ukol=" fragment carries, or null when there is none.
// Unpacking stops past the one limit of every link.
export async function bundleFromFragment(fragment) {
  const packed = new URLSearchParams(fragment.replace(/^#/, '')).get('ukol');
  if (packed === null) return null;
  try {
    if (!/^[A-Za-z0-9_-]*$/.test(packed)) throw new Error();
    return new TextDecoder().decode(await unpackLink(packed));
  } catch (error) {
    if (error instanceof LinkTooLarge) throw new Error(linkTooLarge('Úkol v odkazu'));
    throw new Error('Odkaz na úkol je poškozený.');
  }
}

// The text at an http(s) address, refused when larger than MAX_BUNDLE_BYTES:
// by its Content-Length when it gives one, else while it streams in.
async function fetchBundle(url) {
  let response;
  try {
    response = await fetch(url);
  } catch {
    // The browser says no more than that (in its own language): the server
    // did not answer, or, on another site, did not let this page read it.
    const cors = url.origin !== location.origin
      ? '; leží-li úkol na jiném webu než hřiště, musí jeho server posílat hlavičku Access-Control-Allow-Origin'
      : '';
    throw new Error(`Úkol se nepodařilo stáhnout: server neodpověděl nebo čtení nedovolil${cors}.`);
  }
  if (!response.ok) throw new Error(`Úkol se nepodařilo stáhnout (HTTP ${response.status}).`);
  if (Number(response.headers.get('content-length')) > MAX_BUNDLE_BYTES) throw tooLarge();
  const bytes = response.body ? await readBounded(response.body, MAX_BUNDLE_BYTES) : new Uint8Array();
  if (bytes === null) throw tooLarge();
  return new TextDecoder().decode(bytes);
}

const storageKey = (bundle) => `${STORAGE_PREFIX}/${bundle.id}/${bundle.verze}`;
const hintsKey = (bundle) => `${storageKey(bundle)}/napovedy`;
// The run beside the program ({ input, command }), and the bundle itself, so
// that an exercise open when the page closed opens again without its source.
const runKey = (bundle) => `${storageKey(bundle)}/beh`;
const bundleKey = (bundle) => `${storageKey(bundle)}/balicek`;
// The name for the header of submitted files, asked for once (null: not yet).
const STUDENT_KEY = `${STORAGE_PREFIX}/jmeno`;

function storedStudent() {
  try {
    return localStorage.getItem(STUDENT_KEY);
  } catch {
    return null;
  }
}

// How many of the bundle's hints this browser has shown.
function revealedHints(bundle) {
  try {
    const count = Number(localStorage.getItem(hintsKey(bundle)) ?? 0);
    return Number.isSafeInteger(count) && count >= 0 ? Math.min(count, bundle.napovedy.length) : 0;
  } catch {
    return 0;
  }
}

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage full or refused: the work stays on screen.
  }
}

const savedProgram = (bundle) => stored(storageKey(bundle));

// The input and command line last run with the exercise, or null.
function savedRun(bundle) {
  let run = null;
  try {
    run = JSON.parse(stored(runKey(bundle)));
  } catch {
    return null;
  }
  return typeof run?.input === 'string' && typeof run.command === 'string' ? run : null;
}

// What the page's saved state says of the open exercise: { id, verze,
// source: { text, href?, shipped? } }; anything else (an older page, a
// hand-edited storage) is none.
export function exerciseReference(value) {
  const source = value?.source;
  const valid = typeof value?.id === 'string' && Number.isSafeInteger(value.verze) &&
    typeof source?.text === 'string' && (source.href === undefined || typeof source.href === 'string') &&
    (source.shipped === undefined || typeof source.shipped === 'boolean');
  return valid ? { id: value.id, verze: value.verze, source: { ...source } } : null;
}

// The submitted file: the header comment first (unless the program already
// starts with it), then the program as it is.
export function submission(header, program) {
  return program.startsWith(header) ? program : header + program;
}

// `hooks`: { module, select (the examples menu), panel, openButton, fileInput,
// note(text) shows a message, program() the program's text, goToLine(line)
// puts the program's cursor on a line,
// open({ program, input, command }, what, ofExercise, exerciseKept) puts a
// program and a run into the editors in place of the work there (`what` says
// why; `ofExercise`: that work is an exercise's; `exerciseKept`: the program
// and run the exercise kept, which a link's program replaces) and runs it, closed() after the student closed
// the exercise, resume: the exercise open when the page was left
// (exerciseReference) or null }. Returns the exercise controller:
// check({ program, input, command }) after each run request, isOpen(),
// close(), choose(value) of the menu, reference() of the open one, fragment() that carries it,
// openLinked(work) opens the address's exercise with a link's work.
export function createExercises(hooks) {
  let current = null;  // { bundle, report }
  const panel = new TaskPanel(hooks.panel, {
    onHint() {
      if (!current) return;
      current.revealed = Math.min(current.revealed + 1, current.bundle.napovedy.length);
      try {
        localStorage.setItem(hintsKey(current.bundle), String(current.revealed));
      } catch {
        // Storage refused: the hint is shown, only not remembered.
      }
      panel.showHints(current.revealed);
      // The submission's header counts the hints seen: check again for it.
      startCheck();
    },
    onGoToLine(line) {
      hooks.goToLine(line);
    },
    onRunTest(test) {
      const words = wordsOf({ cores: test.cores === null ? '' : String(test.cores), mode: 'plain',
                              resolve: false, comments: false });
      hooks.open({ program: hooks.program(), input: test.input, command: joinWords(words) },
                 `Do běhu načten test „${test.name}“.`, true);
    },
    onSubmit() {
      if (!current?.report) return;
      if (student === null) {
        // Asked once; an empty answer (or none) leaves the header without a name.
        student = (window.prompt('Jméno do hlavičky odevzdaného souboru (nepovinné):', '') ?? '').trim();
        try {
          localStorage.setItem(STUDENT_KEY, student);
        } catch {
          // Not remembered: asked again next time.
        }
        // The header holds the name after the check that follows.
        pendingSubmit = true;
        startCheck();
        return;
      }
      submit();
    },
    async onShare(button) {
      const link = `${location.href.split('#')[0]}${await bundleFragment(JSON.stringify(current.bundle))}`;
      history.replaceState(null, '', link);
      try {
        await navigator.clipboard.writeText(link);
        button.textContent = 'Odkaz zkopírován';
      } catch {
        button.textContent = 'Odkaz je v adresním řádku';
      }
      setTimeout(() => { button.textContent = 'Odkaz na úkol'; }, 2000);
    },
    onClose() {
      close();
      hooks.closed();
    },
  });
  // Closes the open exercise and takes it out of the address (a reload then
  // does not open it again).
  function close() {
    if (!current) return;
    current = null;
    dropOwnItem();
    panel.close();
    document.body.dataset.exercise = '';
    const address = new URL(location.href);
    address.searchParams.delete('ukol');
    if (/^#ukol=/.test(address.hash)) address.hash = '';
    history.replaceState(null, '', address.href);
  }
  let student = storedStudent();
  let pendingSubmit = false;
  function startCheck() {
    checker.start({ bundle: current.bundle, program: current.program, revealed: current.revealed, student: student ?? '' });
  }
  // Downloads the program with its header and says what was saved, where,
  // and whether the public tests pass.
  function submit() {
    const report = current.report;
    const name = `${current.bundle.id}-verze-${current.bundle.verze}.txt`;
    download(new TextEncoder().encode(submission(report.header, hooks.program())), name, 'text/plain');
    let text = `Program s hlavičkou úkolu je uložen jako „${name}“ ve složce se staženými soubory ` +
      'prohlížeče; ten soubor odevzdejte tak, jak určil učitel.';
    if (!report.all_passed) text += ` Pozor: program zatím neprojde všemi veřejnými testy (${report.score}).`;
    hooks.note(text);
  }
  const checker = new Runner(hooks.module, 'exercise_worker.js', {
    onCommand() {},
    onAnalysis() {},
    onResult(data) {
      if (!current) return;
      current.report = data.report;
      panel.show(data.report, current.program);
      if (pendingSubmit && data.report) {
        pendingSubmit = false;
        submit();
      }
      document.body.dataset.checks = String(Number(document.body.dataset.checks ?? 0) + 1);
    },
    onFailure(message) {
      hooks.note(`Kontrolu úkolu se nepodařilo spustit: ${message}`);
    },
    onBusy(busy) {
      document.body.dataset.checking = String(busy);
    },
  });

  // The menu's value for the open exercise: a shipped one's, else that of an
  // item of its own (a link, a file, an address), there while it is open.
  let ownItem = null;
  const menuValue = () => {
    if (!current) return '';
    const value = SHIPPED_PREFIX + current.bundle.id;
    if (current.source.shipped && [...hooks.select.options].some((option) => option.value === value)) return value;
    if (!ownItem) {
      ownItem = document.createElement('option');
      ownItem.value = OPEN_ITEM;
      hooks.select.querySelector('optgroup[data-exercises]')?.prepend(ownItem);
    }
    ownItem.textContent = `Úkol: ${current.bundle.nazev} (${current.source.text})`;
    return OPEN_ITEM;
  };
  const dropOwnItem = () => {
    ownItem?.remove();
    ownItem = null;
  };

  // The exercise the page was left with, until it opens again (or another).
  let resume = hooks.resume ?? null;

  // Opens the bundle in `text`, from `source` ({ text, href, shipped }). The
  // editors get `linked` (a share link's work), or the exercise's kept
  // program and run, else the first public test; the exercise the page was
  // left with keeps the work on screen as it is.
  function open(text, source, linked = null) {
    let bundle;
    try {
      bundle = parseBundle(text);
    } catch (error) {
      hooks.note(`${source.text}: ${error.message}`);
      return false;
    }
    const resuming = !linked && resume?.id === bundle.id && resume.verze === bundle.verze;
    resume = null;
    const replacing = current !== null;
    current = { bundle, source, report: null, program: '', revealed: revealedHints(bundle) };
    dropOwnItem();
    store(bundleKey(bundle), text);
    document.body.dataset.exercise = bundle.id;
    hooks.select.value = menuValue();
    panel.open(bundle, source);
    panel.showHints(current.revealed);
    if (resuming) {
      hooks.resumed();
      return true;
    }
    // The first public test as the run, unless the exercise keeps one.
    const first = bundle.testy.find((test) => test.pripady.length > 0)?.pripady[0];
    const words = wordsOf({ cores: first?.jadra == null ? '' : String(first.jadra), mode: 'plain',
                            resolve: false, comments: false });
    const run = savedRun(bundle) ?? { input: first?.vstup ?? '', command: joinWords(words) };
    const kept = { program: savedProgram(bundle) ?? '', ...run };
    if (linked) {
      // The program the exercise kept is the student's own: kept for the way back.
      hooks.open(linked, `Otevřen úkol „${bundle.nazev}“ s programem z odkazu.`, replacing, kept);
      return true;
    }
    hooks.open(kept, `Otevřen úkol „${bundle.nazev}“.`, replacing);
    return true;
  }

  async function openFrom(load, source, linked = null) {
    try {
      return open(await load(), source, linked);
    } catch (error) {
      hooks.note(`${source.text}: ${error.message}`);
      return false;
    }
  }

  // The exercise the address names, if any (with `linked`, a share link's
  // work, for the editors).
  async function openFromAddress(linked = null) {
    const given = new URLSearchParams(location.search).get('ukol');
    if (given !== null) {
      let url;
      try {
        url = new URL(given, location.href);
      } catch {
        url = null;
      }
      if (!url || !['http:', 'https:'].includes(url.protocol)) {
        hooks.note('Adresa úkolu musí začínat http:// nebo https://.');
        return false;
      }
      return openFrom(() => fetchBundle(url), { text: url.href, href: url.href }, linked);
    }
    if (hasBundle(location.hash)) {
      return openFrom(() => bundleFromFragment(location.hash), { text: 'odkaz' }, linked);
    }
    return false;
  }

  // The exercise the page was left with, from the bundle kept for it.
  function reopen() {
    if (!resume) return false;
    const text = stored(bundleKey(resume));
    if (text === null) {
      resume = null;
      return false;
    }
    return open(text, resume.source);
  }

  async function listShipped() {
    const list = await fetch('ukoly.json').then((response) => response.json());
    const group = document.createElement('optgroup');
    group.label = 'Úkoly';
    group.dataset.exercises = '';
    for (const exercise of list) {
      const option = document.createElement('option');
      option.value = SHIPPED_PREFIX + exercise.id;
      option.textContent = `Úkol: ${exercise.title}`;
      option.dataset.file = exercise.file;
      group.append(option);
    }
    hooks.select.append(group);
  }

  // Opens the shipped exercise the menu's `value` names; false when it names
  // none.
  function choose(value) {
    if (value === OPEN_ITEM) return true;
    const option = [...hooks.select.options].find((candidate) => candidate.value === value);
    if (!value.startsWith(SHIPPED_PREFIX) || !option) return false;
    openFrom(() => fetchBundle(new URL(option.dataset.file, location.href)),
             { text: `příklady stránky (${option.dataset.file})`, shipped: true });
    return true;
  }

  hooks.openButton.addEventListener('click', () => hooks.fileInput.click());
  hooks.fileInput.addEventListener('change', () => {
    const file = hooks.fileInput.files[0];
    hooks.fileInput.value = '';
    if (!file) return;
    const source = { text: `soubor ${file.name}` };
    if (file.size > MAX_BUNDLE_BYTES) {
      hooks.note(`${source.text}: ${tooLarge().message}`);
      return;
    }
    openFrom(() => file.text(), source);
  });

  return {
    ready: listShipped().then(() => openFromAddress(hooks.linked ?? null)).then((opened) => opened || reopen()),
    isOpen: () => current !== null,
    close,
    openLinked: openFromAddress,
    choose,
    menuValue,
    reference: () => (current ? { id: current.bundle.id, verze: current.bundle.verze, source: current.source } : null),
    // The fragment that carries the open exercise ("#ukol=…").
    fragment: () => bundleFragment(JSON.stringify(current.bundle)),
    // After each run request: keeps the program and its run for the open
    // exercise and checks it.
    check(work) {
      if (!current) return;
      store(storageKey(current.bundle), work.program);
      store(runKey(current.bundle), JSON.stringify({ input: work.input, command: work.command }));
      current.program = work.program;
      startCheck();
    },
  };
}
