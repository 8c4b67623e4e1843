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
import { spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, test } from 'node:test';
import { deflateRawSync } from 'node:zlib';
import { check } from '../src/exercise_engine.js';
import { parseBundle } from '../src/exercise.js';
import { launch, openPage, root, serve, site } from './support.mjs';

const tool = process.env.TREVALO_UKOL ?? join(root, 'build', 'dev', 'trevalo-ukol', 'trevalo-ukol');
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
  // The first failure side by side.
  assert.match(await text(page, '#task .failure h4'), /čtyři jádra/);
  assert.deepEqual(await texts(page, '#task .failure pre'), ['1 2 3 4', '1 3 6 10', '1 2 3 4']);
  assert.equal(await text(page, '#task .difference'), 'jádro 1: očekáváno 3, výsledek 2');
  await page.screenshot({ path: join(artefacts, 'ukol-desktop.png'), fullPage: true });

  // The first failure loaded into the normal run.
  await type(page, '#program', 'x: input 1\ny: + x x');
  await page.waitForFunction(() => document.querySelector('#task .failure .sides figure:last-child pre')?.textContent === '2 4 6 8',
                             { timeout: 60_000 });
  await type(page, '#input', '5 5');
  await page.click('#task-load-test');
  await page.waitForSelector('body[data-busy=false]');
  assert.equal(await editorText(page, '#input'), '1 2 3 4\n');
  assert.equal(await page.$eval('#command', (field) => field.value), 'program.txt vstup.txt');
  assert.equal(await text(page, '#stdout'), '2 4 6 8\n');
  await page.close();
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
  await page.click('#task-submit');
  const file = join(downloads, 'soucet-verze-1.txt');
  for (let wait = 0; wait < 100 && !existsSync(file); wait++) await new Promise((done) => setTimeout(done, 50));
  assert.equal(readFileSync(file, 'utf8'), `# Úkol „Součet přes všechna jádra“ (soucet, verze 1)\n${PROGRAM}`);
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
  await page.waitForSelector('#task:not([hidden]) .task-text h1');
  assert.equal(await page.$$eval('#task .task-text img, #task .task-text b', (found) => found.length), 0);
  assert.match(await text(page, '#task .task-text'), /<img src="x" onerror=/);
  assert.deepEqual(await page.$$eval('#task .task-text a', (links) => links.map((link) => link.href)),
                   ['https://example.org/navod']);
}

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

test('the module checks a program as trevalo-ukol over does, for every shipped exercise', async () => {
  const module = await WebAssembly.compile(readFileSync(join(site, 'trevalo.wasm')));
  const programs = ['x: input 1\n', '+ 1 2\n', 'x: input 1\ny: left x\n', 'x: id\n'];
  for (const name of readdirSync(exercises).filter((folder) => existsSync(join(exercises, folder, 'ukol.toml')))) {
    const bundle = parseBundle(readFileSync(join(site, 'ukoly', `${name}.json`), 'utf8'));
    for (const program of [...programs, readFileSync(join(exercises, name, 'reseni.trv'), 'utf8')]) {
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
    }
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
  for (const secret of secrets) {
    contents.forEach((content, index) => assert.ok(!content.includes(secret), `${names[index]} holds "${secret}"`));
  }
});
