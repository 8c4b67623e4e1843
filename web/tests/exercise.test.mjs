// Exercises in the playground, in the system's Chromium: a shipped exercise
// from the examples menu, a bundle from an address served here, from a file
// and from a compressed link; the tests' marks, score and cost are those of
// `trevalo-ukol over` on the same program; the first failure loads into the
// run; the program is kept per exercise and version and "Odevzdat" downloads
// it with its header; the task's Markdown keeps raw HTML as text and only web
// links. Also: the built page holds nothing of the hidden tests or the
// reference programs. Screenshots go to build/web-test/.
//   node --test web/tests/exercise.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, test } from 'node:test';
import { deflateRawSync } from 'node:zlib';
import { check } from '../src/exercise_engine.js';
import { parseBundle } from '../src/exercise.js';
import { launch, openPage, root, serve, settled, site } from './support.mjs';

const tool = process.env.TREVALO_UKOL ?? join(root, 'build', 'dev', 'trevalo-ukol', 'trevalo-ukol');
const languageServer = process.env.TREVALO_LSP ?? join(root, 'build', 'dev', 'lsp', 'trevalo-lsp');
const artefacts = join(root, 'build', 'web-test');
const exercises = join(root, 'exercises');
let server;
let browser;
let scratch;

before(async () => {
  server = await serve();
  browser = await launch();
  mkdirSync(artefacts, { recursive: true });
  scratch = mkdtempSync(join(tmpdir(), 'trevalo-ukol-web-'));
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const texts = (page, selector) => page.$$eval(selector, (elements) => elements.map((element) => element.textContent));

// Waits for the check of the program as it now stands.
async function checked(page, checks) {
  await page.waitForFunction((count) => Number(document.body.dataset.checks ?? 0) >= count &&
    document.body.dataset.checking === 'false', { timeout: 60_000 }, checks);
}

async function type(page, selector, content) {
  await page.click(`${selector} .cm-content`);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  const lines = content.split('\n');
  for (const [index, line] of lines.entries()) {
    await page.keyboard.type(line);
    if (index < lines.length - 1) await page.keyboard.press('Enter');
  }
}

async function editorText(page, selector) {
  return page.$eval(`${selector} .cm-content`, (element) =>
    [...element.querySelectorAll('.cm-line')].map((line) => line.textContent).join('\n'));
}

// What `trevalo-ukol over` says of `program` on exercise `name`: the marked
// test names, the cost line and the score line.
function over(name, program) {
  const file = join(scratch, 'program.txt');
  writeFileSync(file, program);
  const result = spawnSync(tool, ['over', file, join(exercises, name, 'ukol.toml')], { encoding: 'utf8' });
  assert.ok([0, 1, 2].includes(result.status), result.stderr);
  const lines = result.stdout.split('\n');
  return {
    tests: lines.filter((line) => /^ {2}[✓✗] /.test(line))
      .map((line) => `${line[2] === '✓' ? 'ok' : 'bad'} ${line.slice(4).split('  ')[0]}`),
    cost: lines.find((line) => line.startsWith('Cena: ')),
    score: lines.find((line) => line.startsWith('Body: ')),
    errors: lines.filter((line) => line.startsWith('Chyba')),
  };
}

// The notes on the cost as `trevalo-ukol over` reports them in JSON and in
// its text (the indented lines after "Cena: ").
function overNotes(name, program) {
  const file = join(scratch, 'program.txt');
  writeFileSync(file, program);
  const run = (format) => spawnSync(tool, ['over', file, join(exercises, name, 'ukol.toml'), '--format', format],
                                    { encoding: 'utf8' });
  const json = JSON.parse(run('json').stdout);
  const first = json.nejmensi_selhani === null ? null : json.testy[json.nejmensi_selhani - 1];
  const lines = run('text').stdout.split('\n');
  const from = lines.findIndex((line) => line.startsWith('Cena: ')) + 1;
  const to = lines.findIndex((line) => line.startsWith('Body: '));
  return {
    json: json.cena.vysvetleni.map((note) => ({ first: note.od, text: note.text })),
    errors: json.chyby_programu,
    questions: json.nemysleli_jste,
    text: from > 0 ? lines.slice(from, to).map((line) => line.slice(2)) : [],
    first: first && {
      name: first.nazev, input: first.vstup?.text ?? '', expected: first.ocekavano.text, actual: first.vysledek.text,
    },
    firstLine: lines.find((line) => line.startsWith('Nejmenší neúspěšný případ: ')) ?? '',
  };
}

// The language server as an editor runs it: one process, the exercise's
// check through its code lens command, the diagnostics it publishes.
class LanguageClient {
  constructor() {
    this.process = spawn(languageServer, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = Buffer.alloc(0);
    this.waiting = [];
    this.messages = [];
    this.id = 0;
    this.process.stdout.on('data', (chunk) => {
      this.buffer = Buffer.concat([this.buffer, chunk]);
      for (;;) {
        const end = this.buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        const length = Number(/Content-Length: (\d+)/i.exec(this.buffer.subarray(0, end).toString())[1]);
        if (this.buffer.length < end + 4 + length) return;
        this.messages.push(JSON.parse(this.buffer.subarray(end + 4, end + 4 + length).toString()));
        this.buffer = this.buffer.subarray(end + 4 + length);
        this.waiting.splice(0).forEach((wake) => wake());
      }
    });
  }

  send(message) {
    const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
    this.process.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.process.stdin.write(body);
  }

  // The first message (taken out) that `wanted` accepts.
  async next(wanted) {
    for (;;) {
      const index = this.messages.findIndex(wanted);
      if (index >= 0) return this.messages.splice(index, 1)[0];
      await new Promise((wake) => this.waiting.push(wake));
    }
  }

  async request(method, params) {
    const id = ++this.id;
    this.send({ id, method, params });
    return this.next((message) => message.id === id);
  }

  notify(method, params) {
    this.send({ method, params });
  }

  // The cost notes of `program` checked against the exercise in `folder`.
  async notes(folder, program) {
    const uri = `file://${join(folder, 'zkouska.trv')}`;
    this.versions ??= new Map();
    const version = (this.versions.get(uri) ?? 0) + 1;
    this.versions.set(uri, version);
    if (version === 1) {
      this.notify('textDocument/didOpen', { textDocument: { uri, languageId: 'trevalo', version, text: program } });
    } else {
      this.notify('textDocument/didChange', { textDocument: { uri, version }, contentChanges: [{ text: program }] });
    }
    await this.request('workspace/executeCommand', { command: 'trevalo.overitUkol', arguments: [uri] });
    // The server answers in order: what it published for the check came
    // before the answer to a later request.
    await this.request('textDocument/codeLens', { textDocument: { uri } });
    const published = this.messages.filter((message) => message.method === 'textDocument/publishDiagnostics' &&
                                                        message.params.uri === uri);
    this.messages = this.messages.filter((message) => !published.includes(message));
    const diagnostics = published.at(-1)?.params.diagnostics ?? [];
    return {
      notes: diagnostics.filter((diagnostic) => diagnostic.code === 'cost')
        .map((diagnostic) => ({ first: diagnostic.range.start.line + 1, text: diagnostic.message })),
      failure: diagnostics.find((diagnostic) => diagnostic.code === 'test-failed')?.message ?? null,
      errors: diagnostics.filter((diagnostic) => diagnostic.severity === 1 && diagnostic.code !== 'test-failed')
        .map((diagnostic) => diagnostic.message),
    };
  }

  async close() {
    await this.request('shutdown', null);
    this.notify('exit', null);
    await new Promise((done) => this.process.once('exit', done));
  }
}

async function pageMarks(page) {
  return page.$$eval('#task .test', (items) => items.map((item) =>
    `${item.classList.contains('ok') ? 'ok' : 'bad'} ${item.querySelector('.name').textContent}`));
}

const PROGRAM = 'x: input 1';

test('a shipped exercise: marks, cost and score as the tool says, the first failure loads into the run', async () => {
  const page = await openPage(browser, server.url);
  const options = await page.$$eval('#examples optgroup[label="Úkoly"] option', (items) => items.map((item) => item.value));
  assert.deepEqual(options.sort(), readdirSync(exercises)
    .filter((name) => existsSync(join(exercises, name, 'ukol.toml'))).map((name) => `ukol:${name}`).sort());
  await page.select('#examples', 'ukol:prefixovy-soucet');
  await page.waitForSelector('#task:not([hidden]) .task-text');
  assert.match(await text(page, '#task h2'), /Prefixový součet/);
  assert.match(await text(page, '#task .source'), /ukoly\/prefixovy-soucet\.json/);
  // The run holds the first public test.
  assert.equal(await editorText(page, '#input'), '1 2 3 4\n');
  await type(page, '#program', PROGRAM);
  await checked(page, 1);
  await page.waitForFunction(() => document.querySelector('#task .failure h4'));
  const want = over('prefixovy-soucet', `${PROGRAM}\n`);
  await page.waitForFunction((score) => document.querySelector('#task .score').textContent === score,
                             { timeout: 60_000 }, want.score);
  assert.deepEqual(await pageMarks(page), want.tests);
  assert.equal(await text(page, '#task .cost'), want.cost);
  assert.match(want.score, /skryté testy: \? z \d+ b\./);
  // The smallest failed case side by side: with one core the program is
  // right, so a two-core case of the ladder the freezing added.
  assert.equal(await text(page, '#task .failure h4'),
               'Nejmenší neúspěšný případ: „náhodné vstupy“ (případ 8 z 11, jader: 2, řádků: 1)');
  assert.deepEqual(await texts(page, '#task .failure pre'), ['-8 6', '-8 -2', '-8 6']);
  assert.equal(await text(page, '#task .difference'), 'jádro 1: očekáváno -2, výsledek 6');
  // Where the wrong value came from, cell by cell.
  assert.equal(await text(page, '#task .sources'), 'hodnota jádra 1 vznikla ze vstupu 1 (jádro 1)');
  await page.screenshot({ path: join(artefacts, 'ukol-desktop.png'), fullPage: true });

  // The first failure loaded into the normal run.
  await type(page, '#program', 'x: input 1\ny: + x x');
  await page.waitForFunction(() => document.querySelector('#task .failure .sides figure:last-child pre')?.textContent === '-4',
                             { timeout: 60_000 });
  await type(page, '#input', '5 5');
  await page.click('#task-load-test');
  await page.waitForSelector('body[data-busy=false]');
  assert.equal(await editorText(page, '#input'), '-2\n');
  assert.equal(await page.$eval('#command', (field) => field.value), '-n 1 program.txt vstup.txt');
  assert.equal(await text(page, '#stdout'), '-4\n');
  await page.close();
});

test('the task panel\'s errors end with the near misses\' question, as the page\'s error list', async () => {
  const page = await openPage(browser, server.url);
  await page.select('#examples', 'ukol:soucet');
  await page.waitForSelector('#task:not([hidden]) .task-text');
  await type(page, '#program', 'x: inptu 1\ny: + x x');
  // The check of the typed program, not of the empty one before it.
  await page.waitForFunction(() => /řádku 1/.test(document.querySelector('#task .task-errors li')?.textContent ?? ''),
                             { timeout: 60_000 });
  await settled(page);
  const question = ' – nemysleli jste input?';
  const task = await texts(page, '#task .task-errors li');
  assert.equal(task.length, 1, JSON.stringify(task));
  assert.ok(task[0].startsWith('Chyba na řádku 1: ') && task[0].endsWith(question), task[0]);
  const listed = await texts(page, '#errors li');
  assert.ok(listed[0].endsWith(question), listed[0]);
  await page.close();
});

test('the task panel explains the cost on the program\'s lines, as the tool does', async () => {
  const program = `x: input 1\ni: id\nnula: const 0\nz: left x\n${'z: left z\n'.repeat(8)}+ x z`;
  const want = overNotes('prefixovy-soucet', `${program}\n`).json;
  assert.ok(want.some((note) => /posouvá 9× `left`/.test(note.text)), JSON.stringify(want));
  for (const [width, height, name] of [[1400, 900, 'desktop'], [390, 844, 'phone']]) {
    const page = await openPage(browser, `${server.url}?ukol=ukoly/prefixovy-soucet.json`, { width, height });
    await page.waitForSelector('#task:not([hidden])');
    await type(page, '#program', program);
    await page.waitForFunction((count) => document.querySelectorAll('#task .explanation li').length === count,
                               { timeout: 60_000 }, want.length);
    // The same words; the page sets the `names` as code.
    assert.deepEqual(await texts(page, '#task .explanation li'), want.map((note) => note.text.replaceAll('`', '')));
    assert.ok(await page.$('#task .explanation code'));
    // The guide's section is a link to its heading.
    assert.equal(await page.$eval('#task .explanation .posuny a.guide', (link) => link.getAttribute('href')),
                 'jazyk.html#5-pořadí-jader-sort-left-right');
    await page.$eval('#task .explanation', (list) => list.scrollIntoView());
    await page.screenshot({ path: join(artefacts, `ukol-vysvetleni-${name}.png`) });
    if (name === 'desktop') {
      // A note puts the cursor on its first line.
      await page.click('#task .explanation .posuny a.note-text');
      const line = await page.evaluate(() => document.querySelector('#program .cm-activeLine')?.textContent);
      assert.equal(line, 'z: left x');
    } else {
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the phone`);
    }
    await page.close();
  }
});

test('a bundle from an address: the program is kept per exercise and version, Odevzdat downloads it', async () => {
  const address = `${server.url}ukoly/soucet.json`;
  const page = await openPage(browser, `${server.url}?ukol=${encodeURIComponent(address)}`);
  await page.waitForSelector('#task:not([hidden])');
  assert.equal(await text(page, '#task .source'), `Úkol z: ${address}`);
  await type(page, '#program', PROGRAM);
  await checked(page, 1);
  const want = over('soucet', `${PROGRAM}\n`);
  await page.waitForFunction((score) => document.querySelector('#task .score').textContent === score,
                             { timeout: 60_000 }, want.score);
  assert.deepEqual(await pageMarks(page), want.tests);
  assert.ok(want.tests.some((mark) => mark.startsWith('ok')) && want.tests.some((mark) => mark.startsWith('bad')));

  // Another exercise keeps its own program; back here, this one returns.
  await page.select('#examples', 'ukol:maximum');
  await page.waitForFunction(() => /Maximum/.test(document.querySelector('#task h2')?.textContent ?? ''));
  assert.ok(await page.$('#program .cm-placeholder'), 'a new exercise starts with an empty program');
  assert.equal(await page.evaluate(() => localStorage.getItem('trevalo-ukol/soucet/1')), PROGRAM);
  await page.goto(`${server.url}?ukol=${encodeURIComponent(address)}`);
  await page.waitForSelector('body[data-ready=true]');
  assert.equal(await editorText(page, '#program'), PROGRAM);

  const downloads = mkdtempSync(join(scratch, 'downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id,
  });
  await checked(page, 1);
  // The teacher's hints one at a time; the file records how many were seen.
  const bundle = JSON.parse(readFileSync(join(site, 'ukoly', 'soucet.json'), 'utf8'));
  assert.equal(bundle.napovedy.length, 3);
  assert.equal(await text(page, '#task-hint'), 'Ukázat: Nápověda 1 z 3');
  assert.equal(await page.$$eval('#task .hint', (items) => items.length), 0);
  const checks = Number(await page.evaluate(() => document.body.dataset.checks));
  await page.click('#task-hint');
  await checked(page, checks + 1);
  assert.deepEqual(await texts(page, '#task .hint h4'), ['Nápověda 1 z 3']);
  assert.match(await text(page, '#task .hint-text'), /prefixový součet/);
  assert.equal(await text(page, '#task-hint'), 'Ukázat: Nápověda 2 z 3');
  // The first submission asks once for a name for the header.
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    dialog.accept('Jana Nováková');
  });
  await page.click('#task-submit');
  const file = join(downloads, 'soucet-verze-1.txt');
  for (let wait = 0; wait < 100 && !existsSync(file); wait++) await new Promise((done) => setTimeout(done, 50));
  assert.equal(readFileSync(file, 'utf8'), '# Úkol „Součet přes všechna jádra“ (soucet, verze 1)\n' +
               `# Zobrazené nápovědy: 1 z 3\n# Odevzdává: Jana Nováková\n${PROGRAM}`);
  assert.deepEqual(asked, ['Jméno do hlavičky odevzdaného souboru (nepovinné):']);
  // What was saved and where, and that the public tests do not all pass.
  const note = await text(page, '#note');
  assert.match(note, /uložen jako „soucet-verze-1\.txt“ ve složce se staženými soubory/);
  assert.match(note, /Pozor: program zatím neprojde všemi veřejnými testy \(Body: /);
  rmSync(file);
  await page.click('#task-submit');
  for (let wait = 0; wait < 100 && !existsSync(file); wait++) await new Promise((done) => setTimeout(done, 50));
  assert.ok(existsSync(file));
  assert.equal(asked.length, 1, 'the name is asked for once');
  // A revealed hint stays revealed after a reload.
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await page.waitForFunction(() => document.querySelectorAll('#task .hint').length === 1, { timeout: 60_000 });
  await page.waitForFunction(() => document.querySelector('#task .hint h4').textContent === 'Nápověda 1 z 3',
                             { timeout: 60_000 });
  await page.close();
});

// A bundle of the shipped `soucet` whose task tries raw HTML and links of
// every kind.
function craftedBundle() {
  const bundle = JSON.parse(readFileSync(join(site, 'ukoly', 'soucet.json'), 'utf8'));
  bundle.zadani = '# Zkouška\n\n<img src="x" onerror="document.title=1"> <b>tučně</b>\n\n' +
    '[skript](javascript:alert(1)) [data](data:text/html,x) [web](https://example.org/navod)\n';
  return JSON.stringify(bundle);
}

async function assertSafeTask(page) {
  await page.waitForSelector('#task:not([hidden]) .task-text h3');
  assert.equal(await page.$$eval('#task .task-text img, #task .task-text b', (found) => found.length), 0);
  assert.match(await text(page, '#task .task-text'), /<img src="x" onerror=/);
  assert.deepEqual(await page.$$eval('#task .task-text a', (links) => links.map((link) => link.href)),
                   ['https://example.org/navod']);
}

test('a bundle on another site opens only when its server allows the page to read it (CORS)', async () => {
  const bundle = readFileSync(join(site, 'ukoly', 'soucet.json'));
  let allow = false;
  const other = createServer((request, response) => {
    const headers = { 'content-type': 'application/json' };
    if (allow) headers['access-control-allow-origin'] = server.url.replace(/\/$/, '');
    response.writeHead(200, headers).end(bundle);
  });
  await new Promise((done) => other.listen(0, '127.0.0.1', done));
  const address = `http://127.0.0.1:${other.address().port}/soucet.json`;
  try {
    const page = await openPage(browser, `${server.url}?ukol=${encodeURIComponent(address)}`);
    await page.waitForFunction(() => document.querySelector('#note')?.textContent.includes('Access-Control-Allow-Origin'),
                               { timeout: 60_000 });
    assert.match(await text(page, '#note'), /Úkol se nepodařilo stáhnout: server neodpověděl nebo čtení nedovolil; leží-li/);
    assert.ok(await page.$('#task[hidden]'));
    await page.screenshot({ path: join(artefacts, 'exercise-cors-refused.png') });
    allow = true;
    await page.goto(`${server.url}?ukol=${encodeURIComponent(address)}`);
    await page.waitForSelector('#task:not([hidden])');
    assert.equal(await text(page, '#task .source'), `Úkol z: ${address}`);
    await page.screenshot({ path: join(artefacts, 'exercise-cors-allowed.png') });
    await page.close();
  } finally {
    other.closeAllConnections();
    await new Promise((done) => other.close(done));
  }
});

test('a bundle from a file and from a compressed link; the task keeps raw HTML as text and only web links', async () => {
  const page = await openPage(browser, server.url);
  const file = join(scratch, 'zkouska.json');
  writeFileSync(file, craftedBundle());
  const chooser = await page.$('#task-file');
  await chooser.uploadFile(file);
  await assertSafeTask(page);
  assert.equal(await text(page, '#task .source'), 'Úkol z: soubor zkouska.json');

  const packed = deflateRawSync(Buffer.from(craftedBundle())).toString('base64url');
  await page.goto(`${server.url}#ukol=${packed}`);
  await page.waitForSelector('body[data-ready=true]');
  await assertSafeTask(page);
  assert.equal(await text(page, '#task .source'), 'Úkol z: odkaz');

  await page.close();

  // Not a bundle: a note, no task.
  const other = await openPage(browser, `${server.url}#ukol=${deflateRawSync(Buffer.from('{"format":"jiny"}')).toString('base64url')}`);
  assert.equal(await other.$eval('#task', (panel) => panel.hidden), true);
  assert.match(await text(other, '#note'), /odkaz: Soubor není balíček úkolu/);
  await other.close();
});

test('on a phone the task panel fits the width', async () => {
  const page = await openPage(browser, `${server.url}?ukol=ukoly/prefixovy-soucet.json`, { width: 390, height: 844 });
  await page.waitForSelector('#task:not([hidden])');
  await type(page, '#program', PROGRAM);
  await checked(page, 1);
  await page.waitForSelector('#task .failure h4');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px wider than the phone`);
  await page.screenshot({ path: join(artefacts, 'ukol-phone.png'), fullPage: true });
  await page.close();
});

// Programs a student might write: wrong, right but too dear (a value shifted
// one place at a time), with a value computed twice and results that reach
// nothing, mistyped names, and the reference.
const STUDENT_PROGRAMS = [
  'x: inptu 1\ncopi x\ny: lefft x\n+ y q\n',
  'x: input 1\n', '+ 1 2\n', 'x: input 1\ny: left x\n', 'x: id\n',
  `x: input 1\ni: id\nnula: const 0\nP: copy x\n${
    Array.from({ length: 12 }, (_, k) => `z: left ${k === 0 ? 'x' : 'z'}\nm: const ${k + 1}\nma: >= i m\np: if ma z nula\nP: + P p\n`).join('')}copy P\n`,
  'x: input 1\ny: input 1\nz: + x y\nw: + y x\ni: id\nsort x\n* z w\n',
];

test('the module checks a program as trevalo-ukol over does, for every shipped exercise', async (t) => {
  const module = await WebAssembly.compile(readFileSync(join(site, 'trevalo.wasm')));
  const client = new LanguageClient();
  // A failed check must not leave the server holding the test open.
  t.after(() => client.process.kill());
  await client.request('initialize', { processId: null, rootUri: null, capabilities: {} });
  client.notify('initialized', {});
  const kinds = new Set();
  const smallest = new Set();
  let questions = 0;
  for (const name of readdirSync(exercises).filter((folder) => existsSync(join(exercises, folder, 'ukol.toml')))) {
    const bundle = parseBundle(readFileSync(join(site, 'ukoly', `${name}.json`), 'utf8'));
    for (const program of [...STUDENT_PROGRAMS, readFileSync(join(exercises, name, 'reseni.trv'), 'utf8')]) {
      const report = check(module, bundle, program);
      const want = over(name, program);
      const label = `${name}: ${program.slice(0, 20)}`;
      assert.equal(report.score, want.score, label);
      if (report.gradable) {
        assert.equal(report.limit ? `${report.cost} (${report.limit})` : report.cost, want.cost, label);
      }
      assert.deepEqual(report.errors, want.errors, label);
      // A program that cannot be graded gets its errors and no test list.
      const marks = report.tests.map((test) => `${test.mark === 'ok' ? 'ok' : 'bad'} ${test.name}`);
      assert.deepEqual(report.gradable ? marks : [], want.tests, label);

      // Why it costs that much: the same notes on the same lines in the
      // page, both reports of the tool and the editor.
      const page = report.explanation.map((note) => ({
        first: note.first, text: note.see ? `${note.text} ${note.see}` : note.text }));
      const tool = overNotes(name, program);
      assert.deepEqual(page, tool.json, label);
      assert.deepEqual(page.map((note) => note.text), tool.text, label);
      const editor = await client.notes(join(exercises, name), program);
      assert.deepEqual(editor.notes, page.map((note) => ({ ...note, first: Math.max(note.first, 1) })), label);

      // The smallest failed case: the same test and case everywhere, the
      // editor's first failure.
      const shown = report.first_failure === null ? null : report.tests[report.first_failure];
      if (shown && !shown.limits) {
        assert.deepEqual({ name: shown.name, input: shown.input, expected: shown.expected, actual: shown.actual },
                         tool.first, label);
        if (tool.firstLine) assert.equal(report.first_failure_line, tool.firstLine, label);
        assert.ok(editor.failure?.startsWith(`✗ ${shown.name} `), `${label}: ${editor.failure}`);
        if (shown.input_text) assert.ok(editor.failure.includes(`\nvstup: ${shown.input_text.split('\n')[0]}`), label);
        smallest.add(shown.cores ?? 0);
      } else {
        assert.ok(tool.first === null || tool.first.name === 'cena programu', label);
      }
      report.explanation.forEach((note) => kinds.add(note.kind));

      // A program's errors, each with the question what it was meant as:
      // the page lists the tool's lines (compared above), the tool's JSON has
      // each question beside its error, and the editor's error is the same
      // error and question.
      if (!report.gradable) {
        assert.equal(editor.errors.length, report.errors.length, label);
        report.errors.forEach((line, k) => {
          const question = tool.questions[k];
          assert.equal(line, `Chyba ${question ? `${tool.errors[k]} – ${question}` : tool.errors[k]}`, label);
          assert.ok(line.endsWith(` ${editor.errors[k]}`), `${label}: ${line} / ${editor.errors[k]}`);
          if (question) assert.ok(editor.errors[k].endsWith(` – ${question}`), `${label}: ${editor.errors[k]}`);
        });
        questions += tool.questions.filter(Boolean).length;
      }
    }
  }
  await client.close();
  assert.ok(questions >= 3, `${questions} questions compared`);
  // Every kind of note was compared.
  assert.deepEqual([...kinds].sort(), ['beh', 'nepouzito', 'posuny', 'zbytek', 'znovu']);
  // The ladder's one-core cases are what most wrong programs are shown.
  assert.ok(smallest.has(1), [...smallest].join(' '));
});

// The page reads the bundle's fields that it shows; the library in the
// module reads all of them, with the code that wrote them.
test('the module reads the bundle the tool wrote, and names a field it cannot use', async () => {
  const module = await WebAssembly.compile(readFileSync(join(site, 'trevalo.wasm')));
  const text = readFileSync(join(site, 'ukoly', 'soucet.json'), 'utf8');
  const right = readFileSync(join(exercises, 'soucet', 'reseni.trv'), 'utf8');
  assert.equal(check(module, parseBundle(text), right).all_passed, true);
  const cases = [
    [(bundle) => { bundle.max_prace = 0; }, 'max_prace'],
    [(bundle) => { bundle.testy[0].body = -1; }, 'body'],
    [(bundle) => { bundle.testy[0].pripady[0].ocekavano.kod = 'x'; }, 'kod'],
    [(bundle) => { delete bundle.skryte_body; }, 'skryte_body'],
  ];
  for (const [spoil, field] of cases) {
    const bundle = parseBundle(text);
    spoil(bundle);
    assert.throws(() => check(module, bundle, right),
                  { message: `balíček úkolu má neplatný nebo chybějící údaj „${field}“` }, field);
  }
});

test('the built page holds no hidden test and no reference program', () => {
  const files = [];
  const walk = (folder) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.push(path);
    }
  };
  walk(site);
  const names = files.map((path) => relative(site, path));
  assert.ok(names.includes(join('ukoly', 'soucet.json')));
  for (const name of names) assert.doesNotMatch(name, /skryte|reseni/);
  const contents = files.map((path) => readFileSync(path, 'utf8'));
  const secrets = [];
  for (const exercise of readdirSync(exercises)) {
    const folder = join(exercises, exercise);
    if (!existsSync(join(folder, 'ukol.skryte.toml'))) continue;
    const reference = readFileSync(join(folder, 'reseni.trv'), 'utf8');
    secrets.push(reference, ...reference.split('\n').filter((line) => line.startsWith('#') && line.length > 20));
    const hidden = readFileSync(join(folder, 'ukol.skryte.toml'), 'utf8');
    const publicNames = [...readFileSync(join(folder, 'ukol.toml'), 'utf8').matchAll(/^nazev = "(.*)"$/gm)].map((m) => m[1]);
    for (const [, key, value] of hidden.matchAll(/^(nazev|vstup|ocekavano) = "(.*)"$/gm)) {
      if (key === 'nazev' && publicNames.includes(value)) continue;
      if (value.length >= 8) secrets.push(value, JSON.parse(`"${value}"`));
    }
  }
  assert.ok(secrets.length > 10);
  // Every case and hint a bundle carries is one of the public file's: the
  // ladder of small cases and the hints too.
  for (const exercise of readdirSync(exercises).filter((folder) => existsSync(join(exercises, folder, 'ukol.toml')))) {
    const publicText = readFileSync(join(exercises, exercise, 'ukol.toml'), 'utf8');
    const bundle = JSON.parse(readFileSync(join(site, 'ukoly', `${exercise}.json`), 'utf8'));
    const cases = bundle.testy.flatMap((test) => test.pripady);
    assert.ok(cases.some((testCase) => testCase.jadra === 8 && testCase.vstup.split(' ').length === 8), exercise);
    for (const testCase of cases) {
      assert.ok(publicText.includes(JSON.stringify(testCase.vstup)), `${exercise}: ${testCase.vstup.slice(0, 40)}`);
    }
    assert.ok(bundle.napovedy.length > 0, exercise);
    for (const hint of bundle.napovedy) assert.ok(publicText.includes(hint.trim()), `${exercise}: ${hint.slice(0, 40)}`);
    assert.doesNotMatch(readFileSync(join(exercises, exercise, 'ukol.skryte.toml'), 'utf8'), /napoveda|male_pripady = true/);
  }
  for (const secret of secrets) {
    contents.forEach((content, index) => assert.ok(!content.includes(secret), `${names[index]} holds "${secret}"`));
  }
});
