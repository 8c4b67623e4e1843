// Exercises in the page: a public bundle (the JSON `trevalo-ukol balicek`
// writes: the task and the public tests, never hidden tests or the reference
// program) opened from `?ukol=URL`, from `#ukol=` (the bundle compressed in
// the link), from a local file or from the shipped exercises in the examples
// menu. While one is open, every run also checks the program against its
// public tests in a worker of its own; the program is kept per exercise id and
// version in local storage, and "Odevzdat" downloads it with a header comment
// that names the exercise and its version.
import { wordsOf } from './command.js';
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

// The bundle text a "#ukol=" fragment carries, or null when there is none.
// Unpacking stops past the one limit of every link.
export async function bundleFromFragment(fragment) {
  const match = /^#?ukol=([A-Za-z0-9_-]*)$/.exec(fragment);
  if (!match) return null;
  try {
    return new TextDecoder().decode(await unpackLink(match[1]));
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

function savedProgram(bundle) {
  try {
    return localStorage.getItem(storageKey(bundle));
  } catch {
    return null;
  }
}

// The submitted file: the header comment first (unless the program already
// starts with it), then the program as it is.
export function submission(header, program) {
  return program.startsWith(header) ? program : header + program;
}

// `hooks`: { module, select (the examples menu), panel, openButton, fileInput,
// note(text) shows a message, program() the program's text, goToLine(line)
// puts the program's cursor on a line,
// open(program, words, input, what, ofExercise) puts a program and a run into
// the editors in place of the work there (`what` says why; `ofExercise`: that
// work is an exercise's) and runs it, closed() after
// the student closed the exercise }. Returns the exercise controller:
// check(program) after each run request, isOpen(), close().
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
      hooks.open(hooks.program(), words, test.input, `Do běhu načten test „${test.name}“.`, true);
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

  // Opens the bundle in `text`, from `source` ({ text, href }).
  function open(text, source) {
    let bundle;
    try {
      bundle = parseBundle(text);
    } catch (error) {
      hooks.note(`${source.text}: ${error.message}`);
      return false;
    }
    const replacing = current !== null;
    current = { bundle, report: null, program: '', revealed: revealedHints(bundle) };
    document.body.dataset.exercise = bundle.id;
    // The menu names the exercise when it is a shipped one, else nothing.
    const shipped = [...hooks.select.options].some((option) => option.value === SHIPPED_PREFIX + bundle.id);
    hooks.select.value = shipped && source.shipped ? SHIPPED_PREFIX + bundle.id : '';
    panel.open(bundle, source);
    panel.showHints(current.revealed);
    // The first public test as the run, the program kept for this exercise.
    const first = bundle.testy.find((test) => test.pripady.length > 0)?.pripady[0];
    const words = wordsOf({ cores: first?.jadra == null ? '' : String(first.jadra), mode: 'plain',
                            resolve: false, comments: false });
    hooks.open(savedProgram(bundle) ?? '', words, first?.vstup ?? '', `Otevřen úkol „${bundle.nazev}“.`, replacing);
    return true;
  }

  async function openFrom(load, source) {
    try {
      return open(await load(), source);
    } catch (error) {
      hooks.note(`${source.text}: ${error.message}`);
      return false;
    }
  }

  // The exercise the address names, if any.
  async function openFromAddress() {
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
      return openFrom(() => fetchBundle(url), { text: url.href, href: url.href });
    }
    if (/^#ukol=/.test(location.hash)) {
      return openFrom(() => bundleFromFragment(location.hash), { text: 'odkaz' });
    }
    return false;
  }

  async function listShipped() {
    const list = await fetch('ukoly.json').then((response) => response.json());
    const group = document.createElement('optgroup');
    group.label = 'Úkoly';
    for (const exercise of list) {
      const option = document.createElement('option');
      option.value = SHIPPED_PREFIX + exercise.id;
      option.textContent = `Úkol: ${exercise.title}`;
      option.dataset.file = exercise.file;
      group.append(option);
    }
    hooks.select.append(group);
    hooks.select.addEventListener('change', () => {
      const option = hooks.select.selectedOptions[0];
      if (!option?.value.startsWith(SHIPPED_PREFIX)) {
        // Another example (already in the editors): the exercise gives way.
        close();
        return;
      }
      openFrom(() => fetchBundle(new URL(option.dataset.file, location.href)),
               { text: `příklady stránky (${option.dataset.file})`, shipped: true });
    });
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
  window.addEventListener('hashchange', () => {
    if (/^#ukol=/.test(location.hash)) openFromAddress();
  });

  return {
    ready: listShipped().then(openFromAddress),
    isOpen: () => current !== null,
    close,
    // After each run request: keeps the program for the open exercise and
    // checks it.
    check(program) {
      if (!current) return;
      try {
        localStorage.setItem(storageKey(current.bundle), program);
      } catch {
        // Storage full or refused: the program stays in the editor.
      }
      current.program = program;
      startCheck();
    },
  };
}
