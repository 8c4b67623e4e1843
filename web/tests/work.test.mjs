// The student's work is never lost, in the system's Chromium: whatever takes
// its place (an exercise from the menu, from ?ukol= or from #ukol=, a share
// link) keeps it for "Vrátit moji práci", also after the note is closed and
// after a reload; each tab keeps its own work; every link stops unpacking at
// one limit; a program or an input opens from a file (keeping the work it
// replaces) and saves to one, picked or downloaded.
//   node --test web/tests/work.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { DEFAULT_COMMAND } from '../src/command.js';
import { MAX_LINK_BYTES, shareLink } from '../src/share.js';
import {
  editorText, launch, openPage, serve, settled, text, type,
} from './support.mjs';

let server;
let browser;

before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const OWN = 'x: input 1\nmoje: * x x';

async function ownWork(page) {
  await type(page, '#input', '1 2 3');
  await type(page, '#program', OWN);
  assert.match(await settled(page), /^stav 0 /);
}

async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
}

const restoreShown = (page) => page.$eval('#restore', (button) => !button.hidden);

// The three ways an exercise opens over edited work.
const openers = [
  {
    name: 'the examples menu',
    async open(page) {
      await page.select('#examples', 'ukol:soucet');
    },
  },
  {
    name: '?ukol=',
    async open(page) {
      await page.goto(`${server.url}?ukol=ukoly/soucet.json`);
      await page.waitForSelector('body[data-ready=true]');
    },
  },
  {
    name: '#ukol=',
    async open(page) {
      const bundle = await (await fetch(`${server.url}ukoly/soucet.json`)).arrayBuffer();
      await page.goto(`${server.url}#ukol=${deflateRawSync(Buffer.from(bundle)).toString('base64url')}`);
      await page.waitForSelector('body[data-ready=true]');
    },
  },
];

for (const opener of openers) {
  test(`an exercise opened from ${opener.name} keeps the work it replaces`, async () => {
    const page = await openPage(browser, server.url);
    await ownWork(page);
    await opener.open(page);
    await page.waitForSelector('#task:not([hidden])');
    await settled(page);
    assert.notEqual(await editorText(page, '#program'), OWN);
    assert.match(await text(page, '#notice'), /Otevřen úkol „Součet přes všechna jádra“\. Vaše dosavadní práce je uschována\./);
    // The note closed and the page reloaded, the way back stays.
    await page.click('#notice .close');
    await reload(page);
    await settled(page);
    assert.equal(await restoreShown(page), true);
    // The exercise is open again; closing it brings the work back and takes
    // it out of the address.
    assert.equal(await page.$eval('#task', (panel) => !panel.hidden), true);
    await page.click('#task-close');
    assert.match(await settled(page), /^stav 0 /);
    assert.equal(await editorText(page, '#program'), OWN);
    assert.equal(await editorText(page, '#input'), '1 2 3');
    assert.equal(await text(page, '#stdout'), '1 4 9\n');
    assert.equal(await page.evaluate(() => location.search + location.hash), '');
    await reload(page);
    await settled(page);
    assert.equal(await editorText(page, '#program'), OWN);
    assert.equal(await page.$eval('#task', (panel) => panel.hidden), true);
    await page.close();
  });
}

test('"Vrátit moji práci" in the header closes the exercise and brings the work back', async () => {
  const page = await openPage(browser, server.url);
  await ownWork(page);
  await page.select('#examples', 'ukol:maximum');
  await page.waitForSelector('#task:not([hidden])');
  await type(page, '#program', 'x: input 1\nm: max x');
  await settled(page);
  await page.click('#notice .close');
  await page.click('#restore');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), OWN);
  assert.equal(await page.$eval('#task', (panel) => panel.hidden), true);
  assert.equal(await restoreShown(page), false);
  // The exercise's program is kept for it.
  await page.select('#examples', 'ukol:maximum');
  await page.waitForSelector('#task:not([hidden])');
  assert.equal(await editorText(page, '#program'), 'x: input 1\nm: max x');
  await page.close();
});

test('each tab keeps its own work: a link opened in a second tab does not take over the first', async () => {
  const first = await openPage(browser, server.url);
  await ownWork(first);
  const link = await shareLink({ program: 'u: id\nv: + u u', input: '', command: `-n 2 ${DEFAULT_COMMAND}`, order: false },
                               server.url);
  const second = await first.browserContext().newPage();
  await second.goto(link);
  await second.waitForSelector('body[data-ready=true]');
  assert.match(await settled(second), /^stav 0 /);
  assert.equal(await editorText(second, '#program'), 'u: id\nv: + u u');
  await second.click('#notice .close');
  // The first tab, reloaded, has its own work.
  await reload(first);
  assert.match(await settled(first), /^stav 0 /);
  assert.equal(await editorText(first, '#program'), OWN);
  // The second, reloaded, keeps the link's program and the way back to the
  // work it replaced, though its note is gone.
  await reload(second);
  await settled(second);
  assert.equal(await editorText(second, '#program'), 'u: id\nv: + u u');
  assert.equal(await restoreShown(second), true);
  await second.click('#restore');
  assert.match(await settled(second), /^stav 0 /);
  assert.equal(await editorText(second, '#program'), OWN);
  await second.close();
  await first.close();
});

// Zeros packed as a link: a few kilobytes that unpack past the limit.
const bomb = () => deflateRawSync(Buffer.alloc(MAX_LINK_BYTES + (1 << 20), 0x20)).toString('base64url');

test('every link stops unpacking at one limit', async () => {
  const packed = bomb();
  assert.ok(packed.length < 10_000, `${packed.length} characters`);
  const page = await openPage(browser, server.url);
  await ownWork(page);
  await page.goto(`${server.url}#z=${packed}`);
  await page.waitForSelector('body[data-ready=true]');
  await settled(page);
  assert.equal(await text(page, '#note'), 'Odkaz je příliš velký: rozbalený by měl víc než 4 MiB.');
  assert.equal(await editorText(page, '#program'), OWN);
  await page.goto(`${server.url}#ukol=${packed}`);
  await page.waitForSelector('body[data-ready=true]');
  await page.waitForFunction(() => /Úkol v odkazu/.test(document.querySelector('#note').textContent));
  assert.equal(await text(page, '#note'), 'odkaz: Úkol v odkazu je příliš velký: rozbalený by měl víc než 4 MiB.');
  assert.equal(await editorText(page, '#program'), OWN);
  await page.close();
});

test('a program and an input open from files and save to files', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'trevalo-files-'));
  const page = await openPage(browser, server.url);
  await ownWork(page);
  writeFileSync(join(scratch, 'moje.trv'), 'x: input 1\nc: const 1\ny: + x c\n');
  writeFileSync(join(scratch, 'data.in'), '10 20\r\n');
  writeFileSync(join(scratch, 'obrazek.in'), Buffer.from([0xff, 0xfe, 0x00]));
  // Opens `file` and waits until the page has read it (a note says so).
  const open = async (button, file) => {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(button)]);
    await chooser.accept([join(scratch, file)]);
    await page.waitForFunction((file) => document.querySelector('#notice').textContent.includes(`„${file}“`), {}, file);
  };
  await open('#open-program', 'moje.trv');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'x: input 1\nc: const 1\ny: + x c\n');
  assert.match(await text(page, '#notice'), /Otevřen soubor „moje\.trv“\. Vaše dosavadní práce je uschována\./);
  await open('#open-input', 'data.in');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await text(page, '#stdout'), '11 21\n');
  await open('#open-input', 'obrazek.in');
  assert.equal(await text(page, '#notice span'), 'Soubor „obrazek.in“ není text v kódování UTF-8.');
  // The way back to the work from before the last file.
  await page.click('#restore');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#input'), '1 2 3');
  assert.equal(await text(page, '#stdout'), '2 3 4\n');

  // Saved: downloaded where the browser has no file-system API, under the
  // name the file was opened with ...
  const downloads = mkdtempSync(join(scratch, 'stazene-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id,
  });
  await type(page, '#program', OWN);
  await settled(page);
  await page.evaluate(() => { delete window.showSaveFilePicker; });
  await page.click('#save-program');
  const file = join(downloads, 'moje.trv');
  for (let wait = 0; wait < 100 && !existsSync(file); wait++) await new Promise((done) => setTimeout(done, 50));
  assert.equal(readFileSync(file, 'utf8'), OWN);
  // ... and through the picker where there is one.
  await page.evaluate(() => {
    window.showSaveFilePicker = async (options) => {
      window.picked = { options, written: [] };
      return {
        createWritable: async () => ({
          write: async (data) => { window.picked.written.push(new TextDecoder().decode(data)); },
          close: async () => { window.picked.closed = true; },
        }),
      };
    };
  });
  await page.click('#save-input');
  await page.waitForFunction(() => window.picked?.closed);
  assert.deepEqual(await page.evaluate(() => window.picked),
                   { options: { suggestedName: 'data.in' }, written: ['1 2 3'], closed: true });
  assert.equal(existsSync(join(downloads, 'data.in')), false, 'not downloaded as well');
  await page.close();
  rmSync(scratch, { recursive: true, force: true });
});

const menuShows = (page) => page.$eval('#examples', (menu) => menu.selectedOptions[0]?.textContent);

test('an open exercise, its program and its input survive a reload, and come back when chosen again', async () => {
  const page = await openPage(browser, server.url);
  await page.select('#examples', 'ukol:soucet');
  await page.waitForSelector('#task:not([hidden])');
  await settled(page);
  await type(page, '#program', 'x: input 1\ns: + x x');
  await type(page, '#input', '4 5 6');
  assert.match(await settled(page), /^stav 0 /);
  await reload(page);
  await page.waitForSelector('#task:not([hidden])');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'x: input 1\ns: + x x');
  assert.equal(await editorText(page, '#input'), '4 5 6');
  assert.equal(await text(page, '#stdout'), '8 10 12\n');
  assert.equal(await menuShows(page), 'Úkol: Součet přes všechna jádra');
  // Checked again: the panel has its marks, not the waiting ones.
  await page.waitForFunction(() => document.querySelector('#task').dataset.state !== 'waiting');
  // Editing keeps the menu on the exercise.
  await type(page, '#input', '1');
  await settled(page);
  assert.equal(await menuShows(page), 'Úkol: Součet přes všechna jádra');
  // Another example, then the exercise again: its program and its input.
  await page.select('#examples', 'soucet');
  await page.waitForSelector('#task[hidden]');
  await settled(page);
  await page.select('#examples', 'ukol:soucet');
  await page.waitForSelector('#task:not([hidden])');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'x: input 1\ns: + x x');
  assert.equal(await editorText(page, '#input'), '1');
  // Closed, it stays closed after a reload.
  await page.click('#task-close');
  await settled(page);
  await reload(page);
  await settled(page);
  assert.equal(await page.$eval('#task', (panel) => panel.hidden), true);
  await page.close();
});

test('"Sdílet odkaz" inside an exercise gives one link with the task and the program; it keeps the work it replaces', async () => {
  const student = await openPage(browser, server.url);
  await student.select('#examples', 'ukol:maximum');
  await student.waitForSelector('#task:not([hidden])');
  await settled(student);
  await type(student, '#program', 'x: input 1\nd: + x x');
  await type(student, '#input', '3 1 2');
  await settled(student);
  await student.click('#share');
  const link = await (await student.waitForSelector('#share-link')).evaluate((field) => field.value);
  await student.close();

  const teacher = await openPage(browser, server.url);
  await ownWork(teacher);
  await teacher.goto(link);
  await teacher.waitForSelector('body[data-ready=true]');
  await teacher.waitForSelector('#task:not([hidden])');
  assert.match(await settled(teacher), /^stav 0 /);
  assert.match(await text(teacher, '#task h2'), /Maximum/);
  assert.equal(await editorText(teacher, '#program'), 'x: input 1\nd: + x x');
  assert.equal(await editorText(teacher, '#input'), '3 1 2');
  assert.equal(await text(teacher, '#stdout'), '6 2 4\n');
  assert.match(await text(teacher, '#notice'), /s programem z odkazu\. Vaše dosavadní práce je uschována\./);
  assert.equal(await menuShows(teacher), 'Úkol: Maximum a jeho jádro (odkaz)');
  // The address keeps the task, not the link's work: edits survive a reload.
  assert.doesNotMatch(await teacher.evaluate(() => location.hash), /z=/);
  await type(teacher, '#input', '7 8');
  await settled(teacher);
  await reload(teacher);
  await teacher.waitForSelector('#task:not([hidden])');
  await settled(teacher);
  assert.equal(await editorText(teacher, '#program'), 'x: input 1\nd: + x x');
  assert.equal(await editorText(teacher, '#input'), '7 8');
  // The work the link replaced comes back, the exercise closes.
  await teacher.click('#restore');
  assert.match(await settled(teacher), /^stav 0 /);
  assert.equal(await editorText(teacher, '#program'), OWN);
  assert.equal(await isHidden(teacher, '#task'), true);
  await teacher.close();
});

const isHidden = (page, selector) => page.$eval(selector, (element) => element.hidden);

// The recipient of a shared link had a program of their own for its
// exercise: "Vrátit moji práci" brings that back first, in the exercise,
// and then the work that was on screen.
test('a shared link keeps the program the recipient kept for its exercise', async () => {
  const student = await openPage(browser, server.url);
  await student.select('#examples', 'ukol:maximum');
  await student.waitForSelector('#task:not([hidden])');
  await settled(student);
  await type(student, '#program', 'x: input 1\nd: + x x');
  await type(student, '#input', '3 1 2');
  await settled(student);
  await student.click('#share');
  const link = await (await student.waitForSelector('#share-link')).evaluate((field) => field.value);
  // A second link to the same exercise, with another program.
  await type(student, '#program', 'x: input 1\nd: - x x');
  await settled(student);
  await student.click('#share');
  await student.waitForFunction((first) => document.querySelector('#share-link')?.value !== first, {}, link);
  const second = await student.$eval('#share-link', (field) => field.value);
  await student.close();

  const recipient = await openPage(browser, server.url);
  await recipient.select('#examples', 'ukol:maximum');
  await recipient.waitForSelector('#task:not([hidden])');
  await settled(recipient);
  const mine = 'x: input 1\nm: * x x';
  await type(recipient, '#program', mine);
  await type(recipient, '#input', '5 4');
  assert.match(await settled(recipient), /^stav 0 /);
  await recipient.click('#task-close');
  await settled(recipient);
  await ownWork(recipient);

  await recipient.goto(link);
  await recipient.waitForSelector('body[data-ready=true]');
  await recipient.waitForSelector('#task:not([hidden])');
  await settled(recipient);
  assert.equal(await editorText(recipient, '#program'), 'x: input 1\nd: + x x');
  assert.match(await text(recipient, '#notice'), /Vaše dosavadní práce je uschována\./);
  // Kept through a reload, as the other work is.
  await reload(recipient);
  await recipient.waitForSelector('#task:not([hidden])');
  await settled(recipient);
  assert.equal(await restoreShown(recipient), true);
  // A second link keeps the program from before the first, not the first's.
  await recipient.goto(second);
  await recipient.waitForSelector('body[data-ready=true]');
  await recipient.waitForSelector('#task:not([hidden])');
  await settled(recipient);
  assert.equal(await editorText(recipient, '#program'), 'x: input 1\nd: - x x');

  // First the recipient's program for the exercise, which stays open.
  await recipient.click('#restore');
  assert.match(await settled(recipient), /^stav 0 /);
  assert.equal(await editorText(recipient, '#program'), mine);
  assert.equal(await editorText(recipient, '#input'), '5 4');
  assert.equal(await text(recipient, '#stdout'), '25 16\n');
  assert.equal(await isHidden(recipient, '#task'), false);
  assert.match(await text(recipient, '#notice'), /Vrácen váš program k úkolu/);
  // Then the work that was on screen; the exercise closes.
  assert.equal(await restoreShown(recipient), true);
  await recipient.click('#restore');
  assert.match(await settled(recipient), /^stav 0 /);
  assert.equal(await editorText(recipient, '#program'), OWN);
  assert.equal(await isHidden(recipient, '#task'), true);
  assert.equal(await restoreShown(recipient), false);
  // The exercise keeps the recipient's program again.
  await recipient.select('#examples', 'ukol:maximum');
  await recipient.waitForSelector('#task:not([hidden])');
  await settled(recipient);
  assert.equal(await editorText(recipient, '#program'), mine);
  await recipient.close();
});
