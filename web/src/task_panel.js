// The task panel of an open exercise: the task (Markdown with raw HTML left
// as text and only http(s) links), the public tests in file order with their
// marks, the first failure with its input, expected and actual outcome side
// by side, the cost against the limits with why the program costs that much
// (notes on its lines; a click puts the cursor on the first), and the score line. Every text about
// the program comes from the check (the library's words); the panel only
// places them.
import { marked } from './help_text.js';

// The Markdown renderer loads apart (markdown.js); it is asked for now, so
// that it is there when an exercise opens.
const markdown = import('./markdown.js');

// Fills `target` with the HTML of Markdown `text` as soon as the renderer is
// there (at once, once it has loaded).
function showMarkdown(target, text) {
  markdown.then(({ renderTask }) => { target.innerHTML = renderTask(text); });
}

const MARKS = {
  ok: ['✓', 'prošel'], fail: ['✗', 'neprošel'], error: ['!', 'chyba běhu'], waiting: ['…', 'čeká'],
};

function element(tag, className, ...children) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  node.append(...children);
  return node;
}

// A labelled box of text: the input, the expected or the actual outcome. It
// scrolls, so it takes the focus (a keyboard scrolls it too).
function box(label, text) {
  const pre = element('pre', '', text);
  pre.tabIndex = 0;
  pre.setAttribute('aria-label', label);
  return element('figure', 'box', element('figcaption', '', label), pre);
}

export class TaskPanel {
  // `handlers`: onHint() reveals the next hint, onRunTest(test) loads a test
  // into the normal run,
  // onGoToLine(line) moves the program's cursor, onSubmit(),
  // onShare(), onClose().
  constructor(panel, handlers) {
    this.panel = panel;
    this.handlers = handlers;
  }

  // Shows `bundle` (opened from `source`: { text, href (http(s) or absent) })
  // with its tests waiting for the first check.
  open(bundle, source) {
    this.bundle = bundle;
    const origin = element('p', 'source', 'Úkol z: ');
    if (source.href) {
      const link = element('a', '', source.text);
      link.href = source.href;
      link.rel = 'noopener noreferrer';
      origin.append(link);
    } else {
      origin.append(source.text);
    }
    const submit = element('button', 'primary', 'Odevzdat');
    submit.type = 'button';
    submit.id = 'task-submit';
    submit.title = 'Stáhne program s hlavičkou, která jmenuje úkol a jeho verzi';
    submit.disabled = true;
    submit.addEventListener('click', () => this.handlers.onSubmit());
    const share = element('button', '', 'Odkaz na úkol');
    share.type = 'button';
    share.id = 'task-share';
    share.addEventListener('click', () => this.handlers.onShare(share));
    const close = element('button', '', 'Zavřít úkol');
    close.type = 'button';
    close.id = 'task-close';
    close.addEventListener('click', () => this.handlers.onClose());
    const text = element('div', 'task-text');
    showMarkdown(text, bundle.zadani);
    // The teacher's hints, one at a time on request; the headings come with
    // the first check (the library's words).
    this.hintList = element('div', 'hints');
    this.hintButton = element('button', '', 'Nápověda');
    this.hintButton.type = 'button';
    this.hintButton.id = 'task-hint';
    this.hintButton.hidden = bundle.napovedy.length === 0;
    this.hintButton.disabled = true;
    this.hintButton.addEventListener('click', () => this.handlers.onHint());
    this.headings = [];
    this.revealed = 0;
    // A long task scrolls in its box.
    text.tabIndex = 0;
    text.setAttribute('role', 'region');
    text.setAttribute('aria-label', 'Zadání');
    this.tests = element('ol', 'tests');
    this.failure = element('div', 'failure');
    this.failure.hidden = true;
    this.cost = element('p', 'cost');
    this.explanation = element('ul', 'explanation');
    this.explanation.hidden = true;
    this.score = element('p', 'score');
    this.errors = element('ul', 'task-errors');
    this.errors.hidden = true;
    this.submit = submit;
    this.panel.replaceChildren(
      element('header', '', element('h2', '', `Úkol: ${bundle.nazev}`),
              element('span', 'version', `${bundle.id}, verze ${bundle.verze}`), share, close, submit),
      origin, text, this.hintList, this.hintButton,
      element('h3', '', 'Veřejné testy'), this.errors, this.tests, this.failure, this.cost, this.explanation,
      this.score);
    this.showTests(bundle.testy.map((test) => ({ name: test.nazev, mark: 'waiting' })));
    this.panel.hidden = false;
    this.panel.dataset.state = 'waiting';
  }

  close() {
    this.panel.hidden = true;
    this.panel.replaceChildren();
    this.bundle = null;
  }

  showTests(tests) {
    this.tests.replaceChildren(...tests.map((test) => {
      const [symbol, meaning] = MARKS[test.mark];
      const mark = element('span', 'mark', symbol);
      mark.title = meaning;
      mark.setAttribute('aria-label', meaning);
      const item = element('li', `test ${test.mark}`, mark, element('span', 'name', test.name));
      if (test.points_text !== undefined) {
        item.append(element('span', 'points', `${test.earned}/${test.points_text}`));
      }
      // Why the cost earned nothing, in the check's words (within the limits,
      // it may still wait for the tests).
      if (test.limits && test.mark !== 'ok' && test.actual) item.append(element('span', 'reason', test.actual));
      return item;
    }));
  }

  // A check's report (see exercise_engine.js) of `program`, or null when it
  // could not finish.
  show(report, program) {
    if (!report) {
      this.panel.dataset.state = 'failed';
      this.score.textContent = 'Kontrolu se nepodařilo dokončit: prohlížeči došla paměť.';
      return;
    }
    // Nothing to hand in yet.
    const empty = program.trim() === '';
    this.submit.disabled = empty;
    this.submit.title = empty ? 'Nejdřív napište program' : 'Stáhne program s hlavičkou, která jmenuje úkol a jeho verzi';
    if (this.headings.length !== report.hint_headings.length) {
      this.headings = report.hint_headings;
      this.showHints(this.revealed);
    }
    // Each error with its near misses' question (the library words both).
    this.errors.replaceChildren(...report.errors.map((error) => element('li', '', error)));
    this.errors.hidden = report.errors.length === 0;
    // In file order, the cost check last; a program that cannot be graded
    // fails every test.
    const tests = report.gradable ? report.tests : report.tests.map((test) => ({ ...test, mark: 'error' }));
    this.showTests(tests);
    // The smallest failed case first (the library picks it).
    const first = report.gradable && report.first_failure !== null ? tests[report.first_failure] : undefined;
    this.showFailure(first && !first.limits ? first : undefined, report.first_failure_line);
    // No cost for a program that cannot be graded (as the tool reports it).
    this.cost.hidden = !report.gradable;
    this.cost.textContent = report.limit ? `${report.cost} (${report.limit})` : report.cost;
    this.cost.className = report.over_limits ? 'cost fail' : 'cost';
    this.showExplanation(report.explanation ?? []);
    this.score.textContent = report.score;
    this.panel.dataset.state = report.all_passed ? 'passed' : 'failed';
  }

  // Shows the first `revealed` hints under the task.
  showHints(revealed) {
    this.revealed = revealed;
    const hints = this.bundle.napovedy;
    this.hintList.replaceChildren(...hints.slice(0, revealed).map((hint, index) => {
      const body = element('div', 'hint-text');
      showMarkdown(body, hint);
      return element('section', 'hint', element('h4', '', this.headings[index] ?? ''), body);
    }));
    const next = this.headings[revealed];
    this.hintButton.disabled = next === undefined;
    this.hintButton.textContent = revealed >= hints.length ? 'Všechny nápovědy jsou zobrazené'
      : next ? `Ukázat: ${next}` : 'Nápověda';
  }

  // The notes on why the program costs what it does: each text as the
  // library gives it (`code` set as code), the guide's section as a link; a
  // note about lines puts the cursor on the first when clicked.
  showExplanation(notes) {
    this.explanation.hidden = notes.length === 0;
    this.explanation.replaceChildren(...notes.map((note) => {
      const item = element('li', `note ${note.kind}`);
      const text = element(note.first > 0 ? 'a' : 'span', 'note-text', ...marked(note.text, { links: false }));
      if (note.first > 0) {
        text.href = '#';
        text.title = `Přejít na řádek ${note.first}`;
        text.addEventListener('click', (event) => {
          event.preventDefault();
          this.handlers.onGoToLine(note.first);
        });
      }
      item.append(text);
      if (note.see) {
        const link = element('a', 'guide', ...marked(note.see, { links: false }));
        link.href = `jazyk.html#${note.anchor}`;
        link.target = '_blank';
        link.rel = 'noopener';
        item.append(' ', link);
      }
      return item;
    }));
  }

  // `test` with its heading `line` (the library's words).
  showFailure(test, line) {
    this.failure.hidden = !test;
    if (!test) return;
    const heading = element('h4', '', line);
    const sides = element('div', 'sides', box('vstup', test.input_text), box('očekáváno', test.expected),
                          box('výsledek', test.actual));
    const load = element('button', '', 'Načíst test do běhu');
    load.type = 'button';
    load.id = 'task-load-test';
    load.addEventListener('click', () => this.handlers.onRunTest(test));
    this.failure.replaceChildren(heading, sides);
    if (test.difference) this.failure.append(element('p', 'difference', test.difference));
    if (test.sources) this.failure.append(element('p', 'sources', test.sources));
    this.failure.append(load);
  }
}
