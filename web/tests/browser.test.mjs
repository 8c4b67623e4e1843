// The playground in a real browser (the system's Chromium): every example
// shows its expected output, errors are underlined and jump to their line,
// hovers tell what a number names, a share link restores the program, the CSV
// downloads, a run over 10^6 cores leaves the page responsive, a run can be
// stopped, memory running out is reported, and a reload restores the program.
// Screenshots of the table go to build/web-test/.
//   TREVALO_BIN=build/dev/cli/trevalo node --test web/tests/browser.test.mjs
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateRawSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { DEFAULT_COMMAND } from '../src/command.js';
import { shareLink } from '../src/share.js';
import {
  contrast, frames, launch, openPage, root, serve, site,
} from './support.mjs';

const binary = process.env.TREVALO_BIN ?? join(root, 'build', 'dev', 'cli', 'trevalo');
const artefacts = join(root, 'build', 'web-test');
let server;
let browser;

before(async () => {
  server = await serve();
  browser = await launch();
  mkdirSync(artefacts, { recursive: true });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

// The centre of the first `character` on line `line` (0-based) of the program.
function characterBox(page, line, character) {
  return page.evaluate((line, character) => {
    const element = [...document.querySelectorAll('#program .cm-line')][line];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const at = node.textContent.indexOf(character);
      if (at >= 0) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        const rect = range.getBoundingClientRect();
        return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
      }
    }
    return null;
  }, line, character);
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Waits for the result of the run that follows the last change.
async function settled(page) {
  await page.waitForSelector('body[data-busy=false]', { timeout: 60_000 });
  return text(page, '#status');
}

// Replaces the text of an editor ('#program' or '#input') by typing it.
async function type(page, selector, content) {
  await page.click(`${selector} .cm-content`);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  // Typed line by line: the editor keeps the indentation rules out of it.
  const lines = content.split('\n');
  for (const [index, line] of lines.entries()) {
    await page.keyboard.type(line);
    if (index < lines.length - 1) await page.keyboard.press('Enter');
  }
}

async function setField(page, selector, value) {
  await page.focus(selector);
  await page.$eval(selector, (input) => input.select());
  await page.keyboard.press('Backspace');
  if (value !== '') await page.keyboard.type(value);
}

async function editorText(page, selector) {
  return page.$eval(`${selector} .cm-content`, (element) =>
    [...element.querySelectorAll('.cm-line')].map((line) => line.textContent).join('\n'));
}

// Pastes `content` into an editor as one change (a long text typed key by key
// would take minutes).
async function paste(page, selector, content) {
  await page.focus(`${selector} .cm-content`);
  await page.evaluate((selector, content) => {
    const editor = document.querySelector(`${selector} .cm-content`);
    const selection = window.getSelection();
    selection.selectAllChildren(editor);
    const data = new DataTransfer();
    data.setData('text/plain', content);
    editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, selector, content);
}

// From the next load of `page` on, window.longestTask holds the longest task
// of its main thread in milliseconds.
async function watchLongTasks(page) {
  await page.evaluateOnNewDocument(() => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
}

test('every example shows its expected output', async () => {
  const page = await openPage(browser, server.url);
  const folder = join(root, 'examples');
  const names = readdirSync(folder).filter((file) => file.endsWith('.trv')).map((file) => file.slice(0, -4));
  assert.ok(names.length >= 7);
  for (const name of names) {
    await page.select('#examples', name);
    await settled(page);
    const expected = readFileSync(join(folder, `${name}.out`), 'utf8');
    assert.equal(await text(page, '#stdout'), expected, name);
    assert.match(await text(page, '#status'), /^stav 0 /, name);
  }
  // The table with its styles, wide and narrow, for people to look at.
  await page.select('#examples', 'odchylky');
  await settled(page);
  assert.ok(await page.$('#stdout .sgr-bold'), 'the table shows bold text');
  await page.screenshot({ path: join(artefacts, 'playground-wide.png'), fullPage: true });
  await page.setViewport({ width: 420, height: 900 });
  // Two frames, so that the editor has measured its new width.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await page.screenshot({ path: join(artefacts, 'playground-narrow.png'), fullPage: true });
  await page.close();
});

test('errors are underlined, listed, and jump to their line', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '1 2 3');
  await type(page, '#program', 'x: input 1\ny: + x zz\nkonst 5\nz: * x x');
  assert.match(await settled(page), /^stav 1 /);
  assert.equal(await text(page, '#stderr'),
               'Chyba na řádku 2: návěšť „zz“ nebyla definována\n' +
               'Chyba na řádku 3: instrukce s názvem „konst“ neexistuje\n');
  await page.waitForSelector('#errors li:nth-child(2)');
  const items = await page.$$eval('#errors li', (list) => list.map((item) => item.textContent));
  assert.equal(items.length, 2);
  assert.match(items[0], /^Řádek 2:/);
  assert.match(items[1], /^Řádek 3:.*konst/);
  assert.match(items[1], /const/, 'the near miss is suggested');
  const underlined = await page.$$eval('.cm-lintRange-error', (list) => list.map((item) => item.textContent));
  assert.deepEqual(underlined, ['zz', 'konst']);
  await page.click('#errors li:nth-child(2) button');
  assert.equal(await text(page, '#program .cm-activeLine'), 'konst 5');
  await page.click('#errors li:nth-child(1) button');
  assert.equal(await text(page, '#program .cm-activeLine'), 'y: + x zz');
  await page.close();
});

test('a hover tells what a number operand names, a bare number has the hint, and the core order after each sort', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '30 10 20');
  await type(page, '#program', 'x: input 1\ns: sort 1\nd: + 2 x');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await text(page, '#stdout'), '60 20 40\n');
  // The "2" of the last line names the sort's result on line 2.
  const box = await page.evaluate(() => {
    const line = [...document.querySelectorAll('#program .cm-line')][2];
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const at = node.textContent.indexOf('2');
      if (at >= 0) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        const rect = range.getBoundingClientRect();
        return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
      }
    }
    return null;
  });
  await page.mouse.move(box.x, box.y);
  await page.waitForSelector('.hover', { timeout: 5000 });
  const hover = await text(page, '.hover');
  assert.match(hover, /Výsledek instrukce 2 na řádku 2/);
  assert.match(hover, /30 10 20/);
  // A bare number that names a result is underlined as information, with the
  // library's hint; a row number of "input" and a label are not.
  assert.deepEqual(await page.$$eval('#program .cm-lintRange-info', (list) => list.map((item) => item.textContent)),
                   ['1', '2']);
  await page.waitForSelector('.cm-diagnostic-info', { timeout: 5000 });
  assert.equal(await text(page, '.cm-diagnostic-info'), 'odkaz na výsledek instrukce 2 (řádek 2: sort 1)');
  assert.equal(await page.$eval('#errors', (list) => list.hidden), true, 'a hint is not an error');
  // The help of `sort` names the guide's section 5 and links to it.
  const name = await page.evaluate(() => {
    const line = [...document.querySelectorAll('#program .cm-line')][1];
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const at = node.textContent.indexOf('sort');
      if (at >= 0) {
        const range = document.createRange();
        range.setStart(node, at + 1);
        range.setEnd(node, at + 2);
        const rect = range.getBoundingClientRect();
        return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
      }
    }
    return null;
  });
  await page.mouse.move(0, 0);
  await page.mouse.move(name.x, name.y);
  await page.waitForFunction(() => /seřadí/.test(document.querySelector('.hover')?.textContent ?? ''), { timeout: 5000 });
  assert.deepEqual(await page.$$eval('.hover a', (links) => links.map((link) => [link.textContent, link.getAttribute('href')])),
                   [['oddíl 5', 'jazyk.html#5-pořadí-jader-sort-left-right']]);
  // The link leads to a heading of the built guide.
  const guide = readFileSync(join(site, 'jazyk.html'), 'utf8');
  assert.ok(guide.includes('id="5-pořadí-jader-sort-left-right"'));
  await page.click('#order');
  await page.waitForSelector('#orders li');
  assert.equal(await text(page, '#orders li'), 'Řádek 2 (instrukce č. 2): jádra v pořadí 1 2 0');
  await page.close();
});

test('a share link opens the same program, input and switches', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#program', 'a: input 1\nb: * a a   # čtverec');
  await type(page, '#input', '1 -2 3');
  await page.click('input[name=mode][value=table]');
  await page.click('#comments');
  await settled(page);
  const shown = await text(page, '#stdout');
  await page.click('#share');
  await page.waitForSelector('#share-link');
  const link = await page.$eval('#share-link', (field) => field.value);
  assert.match(link, /#z=/);
  assert.equal(await page.evaluate(() => location.hash), '', 'the address bar keeps the bare page');
  await page.close();

  // A fresh profile, so nothing comes from local storage.
  const context = await browser.createBrowserContext();
  const shared = await context.newPage();
  await shared.setViewport({ width: 1200, height: 900 });
  await shared.goto(link);
  await shared.waitForSelector('body[data-ready=true]');
  await settled(shared);
  assert.equal(await editorText(shared, '#program'), 'a: input 1\nb: * a a   # čtverec');
  assert.equal(await editorText(shared, '#input'), '1 -2 3');
  assert.equal(await shared.$eval('input[name=mode][value=table]', (input) => input.checked), true);
  assert.equal(await shared.$eval('#comments', (input) => input.checked), true);
  assert.equal(await text(shared, '#stdout'), shown);
  await context.close();
});

test('the command line can be typed; the switches write it and follow it', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#program', 'x: input 1\ny: + x x # dvakrát');
  await type(page, '#input', '1 2 3');
  await settled(page);
  const checked = () => page.$eval('input[name=mode]:checked', (input) => input.value);
  const typeCommand = (line) => setField(page, '#command', line);
  // Typed: the module reads the words, the switches show what it read.
  for (const [line, mode, resolve, comments, cores, stdout] of [
    ['-tc program.txt vstup.txt', 'csv', false, false, '', /^number,instruction,0,1,2\n/],
    ['--cores=3 -ir program.txt vstup.txt', 'plain', true, true, '3', /^2 4 6\n$/],
    ["--table 'program.txt' \"vstup.txt\"", 'table', false, false, '', /y: \+ x x/],
  ]) {
    await typeCommand(line);
    assert.match(await settled(page), /^stav 0 /, line);
    assert.match(await text(page, '#stdout'), stdout, line);
    assert.equal(await checked(), mode, line);
    assert.equal(await page.$eval('#resolve', (input) => input.checked), resolve, line);
    assert.equal(await page.$eval('#comments', (input) => input.checked), comments, line);
    assert.equal(await page.$eval('#cores', (input) => input.value), cores, line);
    assert.equal(await page.$eval('#command', (input) => input.value), line, 'the line stays as typed');
  }
  // Faults come back as from the command line, the usage text included.
  for (const [line, status, stderr] of [
    ['-x program.txt', 3, /^Chyba: neznámý přepínač -x\nPoužití: trevalo /],
    ['program.txt vstup.txt navíc', 3, /^Chyba: argument „navíc“ přebývá\n/],
    ['jiny.txt', 2, /^Chyba: nepodařilo se přečíst "jiny.txt": soubor nenalezen\n$/],
  ]) {
    await typeCommand(line);
    assert.match(await settled(page), new RegExp(`^stav ${status} `), line);
    assert.match(await text(page, '#stderr'), stderr, line);
  }
  await typeCommand('-h');
  assert.match(await settled(page), /^stav 0 /);
  assert.match(await text(page, '#stdout'), /^Použití: trevalo \[PŘEPÍNAČE\]/);
  // A switch writes the line anew from all the switches (still those of the
  // last line that ran).
  await page.click('input[name=mode][value=csv]');
  await settled(page);
  assert.equal(await page.$eval('#command', (input) => input.value), '-c program.txt vstup.txt');
  await page.click('#resolve');
  await setField(page, '#cores', '3');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await page.$eval('#command', (input) => input.value), '-c -r -n 3 program.txt vstup.txt');
  assert.match(await text(page, '#stdout'), /^number,instruction,0,1,2\n/);
  await page.close();
});

test('a saved state or a link the page cannot use gives way to defaults, with a note', async () => {
  const program = 'x: id\ny: + x x';
  const link = (fields) => `${server.url}#${new URLSearchParams(fields)}`;
  const encoded = Buffer.from(program).toString('base64url');
  const packed = (fields) => `${server.url}#z=${deflateRawSync(JSON.stringify(fields)).toString('base64url')}`;
  for (const { name, saved, url = server.url, shown, note } of [
    { name: 'an unknown mode', saved: { program, mode: 'x', cores: '2' }, shown: program, note: /výstup/ },
    { name: 'a mode that is no selector', saved: { program, mode: 'a]', cores: '2' }, shown: program, note: /výstup/ },
    { name: 'an input that is a number', saved: { program, input: 5, cores: '2' }, shown: program, note: /vstup/ },
    { name: 'switches of the wrong kind', saved: { program, input: '5 6', cores: 2, resolve: 'yes', command: null }, shown: program, note: /počet jader, -r|příkazová řádka/ },
    { name: 'no program', saved: { program: 7 }, shown: null, note: /neobsahuje platný program/ },
    { name: 'not JSON', saved: '{"program":', shown: null, note: /nešel přečíst/ },
    { name: 'a link with an unknown mode', url: link({ p: encoded, m: 'a]', n: '2', r: 'ano' }), shown: program, note: /^Odkaz .*výstup, -r/ },
    { name: 'a link whose program is no text', url: link({ p: '_w' }), shown: null, note: /^Odkaz nelze použít/ },
    { name: 'a core order switch that is no flag', saved: { program, input: '5 6', order: 'ano' }, shown: program, note: /pořadí jader/ },
    { name: 'a packed link that does not unpack', url: link({ z: 'AAAA' }), shown: null, note: /^Odkaz nelze použít/ },
    { name: 'a packed link with a faulty field', url: packed({ program, input: '5 6', command: 7 }), shown: program, note: /^Odkaz .*příkazová řádka/ },
  ]) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    if (saved !== undefined) {
      await page.evaluateOnNewDocument((value) => {
        localStorage.setItem('trevalo-hriste', value);
      }, typeof saved === 'string' ? saved : JSON.stringify(saved));
    }
    try {
      await page.goto(url);
      await page.waitForSelector('body[data-ready=true]', { timeout: 15_000 });
      const status = await settled(page);
      if (shown !== null) {
        assert.equal(await editorText(page, '#program'), shown, name);
        assert.match(status, /^stav 0 /, name);
        assert.equal(await text(page, '#stdout'), '0 2\n', name);
      } else {
        // Nothing usable: the first example, as on a first visit.
        assert.match(status, /^stav 0 /, name);
      }
      assert.equal(await page.$eval('#note', (element) => element.hidden), false, name);
      assert.match(await text(page, '#note'), note, name);
    } finally {
      await context.close();
    }
  }
});

test('carriage returns from a pasted file keep their meaning', async () => {
  // A lone CR does not end a line of the program or of the input; a CR before
  // a LF belongs to the line ending. The page must read them as the command
  // line reads the same files.
  const folder = mkdtempSync(join(tmpdir(), 'trevalo-cr-'));
  try {
    for (const [program, input] of [
      ['x: input 1\ry: + x x\n', '1 2\r3 4\n'],
      ['x: input 1\r\ny: + x x\r\n', '1 2\r\n3 4\r\n'],
      ['x: input 1\r\n\rcopy x\n', '5\r6\n'],
    ]) {
      writeFileSync(join(folder, 'p.txt'), program);
      writeFileSync(join(folder, 'v.txt'), input);
      const native = spawnSync(binary, [join(folder, 'p.txt'), join(folder, 'v.txt')],
                               { encoding: 'utf8', env: { PATH: process.env.PATH, LC_ALL: 'C.UTF-8' } });
      const page = await openPage(browser, await shareLink(
        { program, input, command: DEFAULT_COMMAND, order: false }, server.url));
      assert.match(await settled(page), new RegExp(`^stav ${native.status} `), JSON.stringify(program));
      assert.equal(await text(page, '#stdout'), native.stdout, JSON.stringify(program));
      // The page shows styled output, and with it a stand-in for a quoted CR.
      assert.equal(await text(page, '#stderr'), native.stderr.replaceAll('\r', '\u240d'),
                   JSON.stringify(program));
      const items = await page.$$eval('#errors li strong', (list) => list.map((item) => item.textContent));
      assert.deepEqual(items, [...native.stderr.matchAll(/^Chyba na řádku (\d+):/gm)]
        .map((match) => `Řádek ${match[1]}:`), JSON.stringify(program));
      await page.close();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the CSV downloads with the command line bytes', async () => {
  const downloads = mkdtempSync(join(tmpdir(), 'trevalo-downloads-'));
  try {
    const page = await openPage(browser, server.url);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {
      behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id,
    });
    await page.select('#examples', 'skalarni_soucin');
    await settled(page);
    await page.click('input[name=mode][value=csv]');
    await settled(page);
    assert.equal(await text(page, '#download'), 'Stáhnout CSV');
    await page.click('#download');
    const file = join(downloads, 'vysledek.csv');
    for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((done) => setTimeout(done, 100));
    const expected = execFileSync(binary, ['-c', join(root, 'examples', 'skalarni_soucin.trv'),
                                           join(root, 'examples', 'skalarni_soucin.in')]);
    assert.ok(readFileSync(file).equals(expected), 'the downloaded CSV is the command line output');
    rmSync(file);

    // Escape sequences in a comment: the page shows stand-ins as a terminal
    // does (no red text, no cleared screen); the download keeps the bytes.
    const program = 'x: input 1   # \x1b[31mčervená\x1b[2J\ny: + x x\n';
    await type(page, '#input', '1 2');
    await paste(page, '#program', program);
    await page.click('#comments');
    assert.match(await settled(page), /^stav 0 /);
    writeFileSync(join(downloads, 'p.txt'), program);
    writeFileSync(join(downloads, 'v.txt'), '1 2');
    const exact = execFileSync(binary, ['-c', '-i', join(downloads, 'p.txt'), join(downloads, 'v.txt')]);
    assert.ok(exact.includes(0x1b));
    assert.equal(await text(page, '#stdout'), exact.toString('utf8').replaceAll('\x1b', '\u241b'));
    assert.equal(await page.$$eval('#stdout span', (list) => list.length), 0, 'nothing styled by the user');
    await page.click('#download');
    for (let i = 0; i < 100 && !existsSync(file); i++) await new Promise((done) => setTimeout(done, 100));
    assert.ok(readFileSync(file).equals(exact), 'the download keeps the exact bytes');
    await page.close();
  } finally {
    rmSync(downloads, { recursive: true, force: true });
  }
});

test('10^6 cores run while the page stays responsive, and a run can be stopped', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '');
  await type(page, '#program', 'x: id\ny: * x x\nz: sort y\nw: - z x');
  await settled(page);
  // The page counts its own timer ticks while the worker computes: a page
  // blocked by the run would count none.
  await page.evaluate(() => {
    window.ticksWhileBusy = 0;
    setInterval(() => {
      if (document.body.dataset.busy === 'true') window.ticksWhileBusy++;
    }, 20);
  });
  await setField(page, '#cores', '1000000');
  await page.waitForSelector('#stop:not([disabled])');
  await page.click('#input .cm-content');
  await page.keyboard.type('#');
  assert.equal(await editorText(page, '#input'), '#');
  await page.keyboard.press('Backspace');
  assert.match(await settled(page), /^stav 0 /);
  assert.ok(await page.evaluate(() => window.ticksWhileBusy) >= 3, 'the page ran its timers');
  assert.match(await text(page, '#stdout'), /^0 0 2 6 12 20 /);
  assert.match(await text(page, '#note'), /Zobrazeno prvních/);

  // A longer run, stopped: the page stays usable and the next run works.
  await type(page, '#program', 'x: id\ny: * x x\nz: sort y\nw: - z x\nv: sort w');
  await setField(page, '#cores', '5000000');
  await page.waitForSelector('#stop:not([disabled])');
  await page.click('#stop');
  assert.equal(await text(page, '#status'), 'zastaveno');
  assert.equal(await page.$eval('#stop', (button) => button.disabled), true);
  await setField(page, '#cores', '4');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await text(page, '#stdout'), '0 0 2 6\n');
  await page.close();
});

test('a reload restores the program also after an input too large to store', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#program', 'x: input 1');
  await settled(page);
  // Pasted: some million numbers, more than local storage holds.
  await page.focus('#input .cm-content');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', '1 '.repeat(3_000_000));
    document.querySelector('#input .cm-content')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await settled(page);
  await type(page, '#program', 'y: input 1\nz: + y y');
  assert.match(await settled(page), /^stav 0 /);
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await settled(page);
  assert.equal(await editorText(page, '#program'), 'y: input 1\nz: + y y');
  await page.close();
});

test('an output longer than the longest string is shown in part', async () => {
  // 280 million values "1 " are 560 million characters, beyond what one
  // string of the browser can hold.
  const page = await openPage(browser, server.url);
  await type(page, '#input', '');
  await type(page, '#program', 'x: const 1');
  await setField(page, '#cores', '280000000');
  assert.match(await settled(page), /^stav 0 /);
  const shown = await text(page, '#stdout');
  assert.equal(shown.length, 200_000);
  assert.match(shown, /^(1 )+1?$/);
  assert.equal(await text(page, '#note'),
               `Zobrazeno prvních ${(200_000).toLocaleString('cs')} znaků, ` +
               `dalších ${(560_000_000 - 200_000).toLocaleString('cs')} je ve staženém souboru.`);
  assert.equal(await page.$eval('#download', (button) => button.hidden), false);
  await page.close();
});

test('bad input gets the command line message, memory running out included', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '');
  await type(page, '#program', 'x: id');
  for (const [cores, status, message] of [
    ['1000000000000', 2, 'Chyba: nedostatek paměti\n'],
    ['1000000000', 2, 'Chyba: nedostatek paměti\n'],
    ['abc', 3, 'Chyba: hodnota „abc“ není platná\n'],
  ]) {
    await setField(page, '#cores', cores);
    assert.match(await settled(page), new RegExp(`^stav ${status} `), cores);
    assert.ok((await text(page, '#stderr')).startsWith(message), cores);
  }
  await setField(page, '#cores', '1');
  await type(page, '#program', '');
  assert.match(await settled(page), /^stav 1 /);
  assert.equal(await text(page, '#stderr'), 'Chyba: program je prázdný\n');
  // Control characters typed into the program keep the page working.
  await setField(page, '#cores', '2');
  await type(page, '#program', 'x: id\ny: + x x # \u0007 zvonek');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await text(page, '#stdout'), '0 2\n');
  // Ctrl+Enter in the editor runs once more and adds no line.
  const runs = await page.$eval('body', (body) => Number(body.dataset.runs));
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForFunction((before) => Number(document.body.dataset.runs) > before, {}, runs);
  assert.equal(await editorText(page, '#program'), 'x: id\ny: + x x # \u0007 zvonek');

  // A reload restores the last program from local storage.
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await settled(page);
  assert.equal(await editorText(page, '#program'), 'x: id\ny: + x x # \u0007 zvonek');
  assert.equal(await page.$eval('#cores', (input) => input.value), '2');
  await page.close();
});

test('thousands of errors on one line leave the page responsive, also after a reload', async () => {
  // 2,000 invalid labels on one line, each after a two-byte letter: every
  // error's byte range must land on its own "1", and no task of the page may
  // come near five seconds (converting each range from the line's start took
  // 45 s; the bound leaves room for a machine under load).
  const page = await openPage(browser, server.url);
  await watchLongTasks(page);
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await type(page, '#input', '1 2');
  await paste(page, '#program', `${'ž: 1: '.repeat(2000)}id`);
  assert.match(await settled(page), /^stav 1 /);
  const underlined = await page.$$eval('.cm-lintRange-error', (list) => list.map((item) => item.textContent));
  assert.ok(underlined.length > 0);
  assert.ok(underlined.every((text) => /^1+$/.test(text)), underlined.slice(0, 5).join('|'));
  assert.ok(await page.evaluate(() => window.longestTask) < 5000,
            `longest task ${await page.evaluate(() => window.longestTask)} ms`);
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  assert.match(await settled(page), /^stav 1 /);
  assert.ok(await page.evaluate(() => window.longestTask) < 5000,
            `longest task after reload ${await page.evaluate(() => window.longestTask)} ms`);
  await page.close();
});

const plainState = { input: '', command: DEFAULT_COMMAND, order: false };

test('a link is a starting point: later edits survive a reload, the own work has a way back', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#program', 'x: input 1\nvlastni: + x x');
  await type(page, '#input', '1 2');
  assert.match(await settled(page), /^stav 0 /);
  const teacher = await shareLink(
    { ...plainState, program: 'u: id\nv: * u u', command: '-n 3 program.txt vstup.txt' }, server.url);
  await page.goto(teacher);
  await page.waitForSelector('body[data-ready=true]');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'u: id\nv: * u u');
  assert.equal(await page.evaluate(() => location.hash), '');
  // The way back, and forth again.
  const [back] = await page.$$('#notice button:not(.close)');
  assert.equal(await page.evaluate((button) => button.textContent, back), 'Vrátit moji práci');
  await back.click();
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'x: input 1\nvlastni: + x x');
  assert.equal(await editorText(page, '#input'), '1 2');
  await page.click('#notice button:not(.close)');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'u: id\nv: * u u');
  // Edits to the linked program survive a reload.
  await type(page, '#program', 'u: id\nv: + u u');
  assert.match(await settled(page), /^stav 0 /);
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'u: id\nv: + u u');
  assert.equal(await text(page, '#stdout'), '0 2 4\n');
  // A link opened afresh (as in a new tab) keeps the saved work it replaces too.
  await page.goto('about:blank');
  await page.goto(teacher);
  await page.waitForSelector('body[data-ready=true]');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'u: id\nv: * u u');
  assert.equal(await text(page, '#notice button:not(.close)'), 'Vrátit moji práci');
  await page.click('#notice button:not(.close)');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'u: id\nv: + u u');
  await page.close();
});

test('links are compressed, older links open, long links warn, the core order switch is kept', async () => {
  // 5,000 lines: the older plain base64 link of this program is 63 KB.
  const program = Array.from({ length: 5000 }, (_, i) => `r${i}: + x x   # řádek ${i}`).join('\n');
  const compressed = await shareLink({ ...plainState, program: `x: id\n${program}` }, server.url);
  const older = `${server.url}#p=${Buffer.from(`x: id\n${program}`).toString('base64url')}&o=1`;
  assert.ok(compressed.length * 4 < older.length, `${compressed.length} against ${older.length}`);

  // An older link opens, and its core order switch with it.
  const page = await openPage(browser, `${server.url}#p=${Buffer.from('x: id\ny: sort x').toString('base64url')}&n=3&o=1`);
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'x: id\ny: sort x');
  assert.equal(await page.$eval('#order', (input) => input.checked), true);
  // The switch is kept by a reload and by a new link.
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await settled(page);
  assert.equal(await page.$eval('#order', (input) => input.checked), true);
  await page.click('#share');
  await page.waitForSelector('#share-link');
  assert.equal(await page.$eval('#notice', (notice) => notice.classList.contains('warn')), false);
  const link = await page.$eval('#share-link', (field) => field.value);
  const reopened = await openPage(browser, link);
  await settled(reopened);
  assert.equal(await reopened.$eval('#order', (input) => input.checked), true);
  assert.equal(await editorText(reopened, '#program'), 'x: id\ny: sort x');
  await reopened.close();

  // Input that does not compress makes a long link: the page says so.
  let seed = 7;
  const noise = Array.from({ length: 4000 }, () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % 100000; }).join(' ');
  await paste(page, '#input', noise);
  await settled(page);
  await page.click('#share');
  await page.waitForFunction(() => document.querySelector('#share-link')?.value.length > 8000);
  assert.equal(await page.$eval('#notice', (notice) => notice.classList.contains('warn')), true);
  assert.match(await text(page, '#notice'), /zkrátí/);
  await page.close();
});

test('a result that does not belong to the text on screen is marked', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '');
  await type(page, '#program', 'x: id\ny: * x x\nz: sort y\nw: - z x');
  await setField(page, '#cores', '4');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await page.$eval('#stale', (note) => note.hidden), true);
  const opacity = () => page.$eval('#stdout', (element) => Number(getComputedStyle(element).opacity));
  assert.equal(await opacity(), 1);
  await setField(page, '#cores', '100000000');
  await page.waitForSelector('#stop:not([disabled])');
  await page.click('#stop');
  assert.equal(await text(page, '#status'), 'zastaveno');
  assert.equal(await text(page, '#stdout'), '0 0 2 6\n');
  assert.equal(await page.$eval('#stale', (note) => note.hidden), false);
  assert.match(await text(page, '#stale'), /zastaven.*dřívějšímu/);
  assert.ok(await opacity() < 0.6, 'the old result is dimmed');
  // The next result is current again.
  await setField(page, '#cores', '3');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await text(page, '#stdout'), '0 0 2\n');
  assert.equal(await page.$eval('#stale', (note) => note.hidden), true);
  await page.waitForFunction(() => getComputedStyle(document.querySelector('#stdout')).opacity === '1');
  await page.close();
});

test('many errors are listed once, bounded', async () => {
  const page = await openPage(browser, server.url);
  await watchLongTasks(page);
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await type(page, '#input', '1 2');
  await paste(page, '#program', Array.from({ length: 5000 }, (_, i) => `r${i}: + x${i} 1`).join('\n'));
  assert.match(await settled(page), /^stav 1 /);
  const items = await page.$$eval('#errors li', (list) => list.map((item) => item.textContent));
  // The first 1,000, and one more that counts the rest, as the server sends them.
  assert.equal(items.length, 1001);
  assert.match(items[0], /^Řádek 1:.*„x0“/);
  assert.match(items[999], /^Řádek 1000:.*„x999“/);
  assert.equal(items[1000], 'a 4000 dalších chyb (ukazuje se prvních 1000)');
  // Not a second time in the block of the command line's messages.
  assert.equal(await page.$eval('#stderr', (block) => block.hidden), true);
  assert.match(await text(page, '#stderr'), /^Chyba na řádku 1: /);
  console.log(`longest main-thread task with 5,000 errors: ${await page.evaluate(() => window.longestTask)} ms`);
  // Mended, the list goes and the output shows.
  await type(page, '#program', 'x: input 1');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await page.$eval('#errors', (list) => list.hidden), true);
  // Past the cap only notes, which the editor counts: no list of errors.
  await paste(page, '#program', ['x: input 1', ...Array.from({ length: 1200 }, () => 'copy 1')].join('\n'));
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await page.$eval('#errors', (list) => list.hidden), true);
  await page.close();
});

test('keyboard: Tab indents, the way out is shown and works; focus, comments and status are legible', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '1 2');
  await type(page, '#program', 'x: input 1 # vstup');
  await settled(page);
  const hint = '#program-keys';
  assert.equal(await page.$eval(hint, (element) => getComputedStyle(element).visibility), 'visible');
  assert.match(await text(page, hint), /Esc.*Tab.*opustí editor/);
  assert.equal(await page.$eval('#program .cm-content', (element) =>
    document.getElementById(element.getAttribute('aria-describedby'))?.id), 'program-keys');
  // Tab indents (the standard behaviour stays) ...
  await page.keyboard.press('Home');
  await page.keyboard.press('Tab');
  assert.match(await editorText(page, '#program'), /^\s+x: input 1/);
  // ... and Escape, then Tab, leaves the editor.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('#program') === null), true);
  assert.equal(await page.$eval(hint, (element) => getComputedStyle(element).visibility), 'hidden');

  // The focus outline against the page around the editor (at least 3:1).
  await page.click('#program .cm-content');
  const outline = await page.$eval('#program .cm-editor', (element) => getComputedStyle(element).outlineColor);
  const panel = await page.$eval('.program-panel', (element) => getComputedStyle(element).backgroundColor);
  assert.ok(contrast(outline, panel) >= 3, `focus outline ${contrast(outline, panel).toFixed(2)}:1`);
  // Comment text (at least 4.5:1 on the editor).
  const comment = await page.evaluate(() => {
    const span = [...document.querySelectorAll('#program .cm-line span')].find((s) => s.textContent.startsWith('#'));
    return getComputedStyle(span).color;
  });
  assert.ok(contrast(comment, 'rgb(255, 255, 255)') >= 4.5, `comment ${contrast(comment, 'rgb(255, 255, 255)').toFixed(2)}:1`);
  // Every kind of status badge.
  for (const kind of ['ok', 'fail', 'busy', '']) {
    const [color, background] = await page.$eval('#status', (element, kind) => {
      element.className = `status ${kind}`;
      const style = getComputedStyle(element);
      return [style.color, style.backgroundColor];
    }, kind);
    assert.ok(contrast(color, background) >= 4.5, `status ${kind}: ${contrast(color, background).toFixed(2)}:1`);
  }
  await page.close();
});

test('first visit, examples over edited work, the menu, the favicon, the status and the guide', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const missing = [];
  page.on('response', (response) => { if (response.status() >= 400) missing.push(response.url()); });
  await page.setViewport({ width: 1400, height: 1000 });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  assert.match(await settled(page), /^stav 0 /);
  // The first visit: the simplest example and one line on what to do.
  assert.equal(await editorText(page, '#program'), readFileSync(join(root, 'examples', 'soucet.trv'), 'utf8'));
  assert.equal(await page.$eval('#examples', (select) => select.value), 'soucet');
  assert.match(await text(page, '#notice'), /Vítejte/);
  assert.deepEqual(missing, [], 'nothing the page asks for is missing (the favicon included)');
  assert.equal(await page.$eval('link[rel=icon]', (link) => link.href), `${server.url}favicon.svg`);
  // What the status means, on hover.
  assert.equal(await page.$eval('#status', (badge) => badge.title), 'Návratový kód 0: úspěch (i po -h)');

  // Edited, the menu no longer names the example.
  await type(page, '#program', 'x: input 1\nmoje: * x x');
  await type(page, '#input', '5 6');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await page.$eval('#examples', (select) => select.value), '');
  assert.equal(await page.$eval('#examples', (select) => select.selectedOptions[0].textContent), '— vlastní program —');
  // An example over edited work can be undone, program and input together.
  await page.select('#examples', 'maximum');
  await settled(page);
  assert.equal(await page.$eval('#examples', (select) => select.value), 'maximum');
  assert.match(await text(page, '#notice'), /Otevřen příklad „Maximum“\. Vaše dosavadní práce je uschována\./);
  await page.click('#notice button:not(.close)');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await editorText(page, '#program'), 'x: input 1\nmoje: * x x');
  assert.equal(await editorText(page, '#input'), '5 6');
  assert.equal(await text(page, '#stdout'), '25 36\n');
  // A failed run: its status too.
  await type(page, '#program', 'x: nic');
  assert.match(await settled(page), /^stav 1 /);
  assert.equal(await page.$eval('#status', (badge) => badge.title), 'Návratový kód 1: program je chybný (nic se nespustilo)');

  // The guide, rendered with raw HTML left as text.
  const guide = await page.$eval('#guide', (link) => link.href);
  await page.goto(guide);
  assert.match(await text(page, 'h2[id="8-návratové-kódy"]'), /Návratové kódy/);
  assert.equal(await page.$$eval('main script, main iframe, main style', (list) => list.length), 0);
  assert.deepEqual(missing, []);
  await context.close();
});

test('on a phone the result is one tap away, and a tap shows what a hover shows', async () => {
  const page = await openPage(browser, server.url, PHONE);
  await page.click('#tab-input');
  await type(page, '#input', '30 10 20');
  await page.click('#tab-program');
  await type(page, '#program', 'x: input 1\ns: sort 1\nd: + 2 x');
  assert.match(await settled(page), /^stav 0 /);
  // The input editor is on its own tab; the result on another, at the top.
  assert.equal(await page.$eval('#input', (element) => element.offsetParent === null), true);
  await page.click('#tab-result');
  const top = await page.$eval('#stdout', (element) => element.getBoundingClientRect().top);
  assert.ok(top >= 0 && top < 844, `the result starts at ${top}px`);
  assert.equal(await text(page, '#stdout'), '60 20 40\n');
  assert.equal(await page.$eval('#program', (element) => element.offsetParent === null), true);
  await page.screenshot({ path: join(artefacts, 'phone-result.png') });
  // A tap on the "2" of the last line tells what it names.
  await page.click('#tab-program');
  const box = await characterBox(page, 2, '2');
  await page.touchscreen.tap(box.x, box.y);
  await page.waitForSelector('.hover', { timeout: 5000 });
  assert.match(await text(page, '.hover'), /^Výsledek instrukce 2 na řádku 2\./);
  await page.screenshot({ path: join(artefacts, 'phone-program.png') });
  await page.close();
});

// The texts of single places are made when hovered: a label after a label
// with a name beyond ASCII, a label name used on the next line, and a label
// under which no instruction stands.
test('a hover over a label tells what it names, also past other places on its line', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '4 5');
  await type(page, '#program', 'čas: x: input 1\ny: + čas x\nz:');
  await settled(page);
  const hovered = async (line, character) => {
    await page.mouse.move(1, 1);
    await page.waitForSelector('.hover', { hidden: true, timeout: 5000 });
    const box = await characterBox(page, line, character);
    await page.mouse.move(box.x, box.y);
    await page.waitForSelector('.hover', { timeout: 5000 });
    return text(page, '.hover');
  };
  assert.match(await hovered(0, 'x'), /^Návěští x: výsledek instrukce 1 na řádku 1\.$/);
  assert.match(await hovered(1, 'x'), /^Výsledek instrukce 1 na řádku 1 \(návěští x\)\./);
  assert.match(await hovered(1, 'č'), /^Výsledek instrukce 1 na řádku 1 \(návěští čas\)\./);
  assert.match(await hovered(2, 'z'), /^Návěští z nepojmenovává žádnou instrukci \(pod ním už žádná není\)\.$/);
  await page.close();
});

test('a faulty input is underlined where it is wrong, and the program is still checked', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '3 1 tři 4');
  await type(page, '#program', 'x: input 1\ny: + x zz\nz: * x x');
  assert.match(await settled(page), /^stav 2 /);
  // The command line's message as it is.
  assert.equal(await text(page, '#stderr'), 'Chyba: „tři“ není platné číslo\n');
  assert.deepEqual(await page.$$eval('#input .cm-lintRange-error', (list) => list.map((item) => item.textContent)), ['tři']);
  const items = await page.$$eval('#errors li', (list) => list.map((item) => item.textContent));
  assert.deepEqual(items, ['Vstup, řádek 1:„tři“ není platné číslo', 'Řádek 2:návěšť „zz“ nebyla definována']);
  assert.deepEqual(await page.$$eval('#program .cm-lintRange-error', (list) => list.map((item) => item.textContent)), ['zz']);
  // Hovers go on.
  const box = await characterBox(page, 2, 'x');
  await page.mouse.move(box.x, box.y);
  await page.waitForSelector('.hover', { timeout: 5000 });
  assert.match(await text(page, '.hover'), /^Výsledek instrukce 1 na řádku 1 \(návěští x\)/);
  // The item leads to the word.
  await page.click('#errors li:first-child button');
  assert.equal(await text(page, '#input .cm-activeLine'), '3 1 tři 4');

  // A ragged input names its row.
  await type(page, '#program', 'x: input 1');
  await type(page, '#input', '1 2\n\n3 4\n5');
  assert.match(await settled(page), /^stav 2 /);
  assert.equal(await text(page, '#stderr'), 'Chyba: některé řádky mají různý počet hodnot\n');
  assert.deepEqual(await page.$$eval('#input .cm-lintRange-error', (list) => list.map((item) => item.textContent)), ['5']);
  assert.deepEqual(await page.$$eval('#errors li', (list) => list.map((item) => item.textContent)),
                   ['Vstup, řádek 4:některé řádky mají různý počet hodnot']);
  // Mended, nothing is left underlined.
  await type(page, '#input', '1 2');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await page.$$eval('#input .cm-lintRange-error', (list) => list.length), 0);
  assert.equal(await page.$eval('#errors', (list) => list.hidden), true);
  await page.close();
});

test('step through: the grid, the current line, the rows its operands read, a click to the line', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '3 1 4 1\n5 9 2 6');
  await type(page, '#program', 'x: input 1\ny: input 2\n# součet\ns: + x y\nd: * s 2');
  assert.match(await settled(page), /^stav 0 /);
  const rows = () => page.$$eval('#grid-canvas .grid-row', (list) => list.map((row) => ({
    name: row.querySelector('.grid-label').textContent,
    values: [...row.querySelectorAll('.grid-value')].map((cell) => cell.textContent),
    classes: [...row.classList].filter((name) => name !== 'grid-row'),
  })));
  assert.deepEqual(await page.$$eval('#grid-header .grid-value', (list) => list.map((cell) => cell.textContent)), ['0', '1', '2', '3']);
  // At the end: every row with the values the command line's table shows.
  assert.deepEqual((await rows()).map((row) => [row.name, row.values.join(' ')]), [
    ['vstup 1', '3 1 4 1'], ['vstup 2', '5 9 2 6'],
    ['x: input 1', '3 1 4 1'], ['y: input 2', '5 9 2 6'], ['s: + x y', '8 10 6 7'], ['d: * s 2', '40 90 12 42'],
  ]);
  assert.equal(await page.$eval('#step-label', (label) => label.textContent), 'Krok 4 z 4: řádek 5');
  // One step back: the last row is not done yet, the current one is line 4,
  // whose operands read the rows of x and y; the editor marks line 4.
  await page.click('#step-previous');
  let shown = await rows();
  assert.deepEqual(shown[5].values, ['', '', '', '']);
  assert.ok(shown[5].classes.includes('pending'));
  assert.ok(shown[4].classes.includes('current'));
  assert.deepEqual(shown.map((row, index) => (row.classes.includes('reads') ? index : -1)).filter((i) => i >= 0), [2, 3]);
  assert.equal(await text(page, '#program .cm-stepLine'), 's: + x y');
  // The keys step too; at the end the editor's mark goes.
  await page.keyboard.down('Alt');
  await page.keyboard.press('PageUp');
  await page.keyboard.press('PageUp');
  await page.keyboard.up('Alt');
  assert.equal(await page.$eval('#step-slider', (slider) => slider.value), '1');
  assert.equal(await text(page, '#program .cm-stepLine'), 'x: input 1');
  shown = await rows();
  assert.deepEqual(shown.map((row, index) => (row.classes.includes('reads') ? index : -1)).filter((i) => i >= 0), [0]);
  await page.screenshot({ path: join(artefacts, 'steps-desktop.png') });
  // Hovering a core marks its column.
  await page.hover('#grid-canvas .grid-row:nth-child(1) .grid-value[data-core="2"]');
  assert.equal(await page.$$eval('#grid .column', (list) => new Set(list.map((cell) => cell.dataset.core)).size), 1);
  // A click on a row moves the editor to its line; the editor's line marks its row.
  await page.click('#grid-canvas .grid-row:nth-child(5) .grid-name');
  assert.equal(await text(page, '#program .cm-activeLine'), 's: + x y');
  assert.ok((await rows())[4].classes.includes('cursor'));
  await page.click('#step-next');
  await page.click('#step-next');
  await page.click('#step-next');
  assert.equal(await page.$eval('#step-slider', (slider) => slider.value), '4');
  assert.equal(await page.$$eval('#program .cm-stepLine', (list) => list.length), 0);
  await page.setViewport(PHONE);
  await page.click('#tab-result');
  await page.evaluate(() => document.querySelector('#steps-panel').scrollIntoView());
  await page.screenshot({ path: join(artefacts, 'steps-phone.png') });
  await page.close();
});

test('the grid keeps a thousand rows and 64 cores light: only the rows and columns in view are in the page', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '');
  await setField(page, '#cores', '100');
  await paste(page, '#program', ['x: id', ...Array.from({ length: 999 }, (_, i) => `r${i}: + x ${i + 1}`)].join('\n'));
  assert.match(await settled(page), /^stav 0 /);
  // A screen reader is told of them all: the row names, 64 cores and the rest.
  assert.equal(await page.$eval('#grid', (grid) => grid.getAttribute('aria-colcount')), '66');
  const count = await page.$$eval('#grid-canvas .grid-row', (list) => list.length);
  assert.ok(count > 5 && count < 60, `${count} rows in the page`);
  const drawn = () => page.$$eval('#grid-canvas .grid-row:first-child .grid-value', (list) => list.map((cell) =>
    [cell.dataset.core, cell.getAttribute('aria-colindex'), cell.textContent]));
  const first = await drawn();
  assert.ok(first.length > 3 && first.length < 30, `${first.length} cores drawn`);
  assert.deepEqual(first[0], ['0', '2', '0']);
  // Sideways to the end: the last cores are drawn in their own columns.
  await page.$eval('#grid', (box) => { box.scrollTop = box.scrollHeight; box.scrollLeft = box.scrollWidth; });
  await page.waitForFunction(() => [...document.querySelectorAll('#grid-canvas .grid-label')].some((name) => name.textContent === 'r998: + x 999'));
  await frames(page);
  const last = await page.$$eval('#grid-canvas .grid-row[data-row="999"] .grid-value', (list) => list.map((cell) =>
    [cell.dataset.core, cell.getAttribute('aria-colindex'), cell.textContent]));
  assert.deepEqual(last.at(-1).slice(0, 2), ['63', '65']);
  assert.match(last.at(-1)[2], /^-?\d+$/);
  assert.ok(last.length < 30 && Number(last[0][0]) > 30, `cores ${last[0][0]} to 63 drawn`);
  assert.deepEqual(await page.$$eval('#grid-header [role=columnheader]', (list) => list.map((cell) => cell.getAttribute('aria-colindex'))),
                   ['1', ...last.map(([, column]) => column), '66']);
  await page.close();
});

test('values move: left and right draw where each value came from, sort the core order', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '30 10 20 5');
  await type(page, '#program', 'x: input 1\ns: sort x\nl: left x\nr: right x');
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await text(page, '#stdout'), '5 20 30 10\n');
  const arrows = () => page.$$eval('#moves line.moves-arrow', (list) => list.map((line) => [line.getAttribute('x1'), line.getAttribute('x2')]));
  const cores = (row) => page.$$eval(`#moves .moves-core.row-${row} text:not(.moves-number)`, (list) => list.map((item) => item.textContent));
  // Step 3: the left after the sort; every core took the value of the core
  // before it in the order 3 1 2 0.
  await page.click('#step-previous');
  assert.equal(await page.$eval('#moves', (element) => element.hidden), false);
  assert.match(await text(page, '#moves .moves-help'), /^left/);
  assert.deepEqual(await cores(0), ['30', '10', '20', '5']);
  assert.deepEqual(await cores(1), ['20', '5', '10', '30']);
  const x = (core) => String(96 + core * 44 + 22);
  assert.deepEqual(await arrows(), [[x(2), x(0)], [x(3), x(1)], [x(1), x(2)], [x(0), x(3)]]);
  await page.screenshot({ path: join(artefacts, 'moves-left.png') });
  // Step 2: the sort, and the core order it leaves.
  await page.click('#step-previous');
  assert.equal(await text(page, '#moves .moves-said'), 'Hodnoty zůstaly na svých jádrech, pořadí jader je teď 3 1 2 0.');
  assert.deepEqual(await cores(1), ['5', '10', '20', '30']);
  // Step 1: an input moves nothing.
  await page.click('#step-previous');
  assert.equal(await page.$eval('#moves', (element) => element.dataset.moves), 'false');
  assert.equal(await page.$$eval('#moves svg', (list) => list.length), 0);
  await page.close();
});

test('the instruction help is in the page, from the library, and searchable', async () => {
  const page = await openPage(browser, server.url);
  await page.click('#help-panel summary');
  await page.waitForSelector('#help-list tr');
  const rows = () => page.$$eval('#help-list tr:not([hidden])', (list) => list.map((row) => row.textContent));
  const all = await rows();
  // Every instruction of the guide's table is there.
  const guide = readFileSync(join(root, 'docs', 'jazyk.md'), 'utf8');
  for (const name of ['const N', 'input R', 'sort X', 'left X', 'right X', '+ X Y']) {
    assert.ok(all.some((row) => row.startsWith(name)), name);
    assert.ok(guide.includes(`\`${name}\``), `the guide has ${name}`);
  }
  // The help of `sort` links its "oddíl 5" to that heading of the guide page.
  assert.deepEqual(await page.$$eval('#help-list a', (links) => links.map((link) => [link.textContent, link.getAttribute('href')])),
                   [['oddíl 5', 'jazyk.html#5-pořadí-jader-sort-left-right']]);
  assert.ok(readFileSync(join(site, 'jazyk.html'), 'utf8').includes('<h2 id="5-pořadí-jader-sort-left-right">'));
  await page.type('#help-search', 'doprava');
  const found = await rows();
  assert.ok(found.length >= 1 && found.length < all.length, `${found.length} of ${all.length}`);
  assert.ok(found.every((row) => row.toLocaleLowerCase('cs').includes('doprava')));
  await page.close();
});

test('colour strips show up to 10^4 cores a row, the sign on a diverging scale', async () => {
  const page = await openPage(browser, server.url);
  await type(page, '#input', '');
  await setField(page, '#cores', '10000');
  await type(page, '#program', 'x: id\nc: const 5000\ny: - x c');
  assert.match(await settled(page), /^stav 0 /);
  await page.click('#strips');
  await page.waitForSelector('#grid-canvas canvas.grid-strip');
  await settled(page);
  assert.equal(await text(page, '#grid-header .grid-strip-header'), `jádra 0 až ${(9999).toLocaleString('cs')}`);
  // The row of y: -5000 at core 0 (full orange), 0 at core 5000 (pale),
  // 4999 at core 9999 (nearly full purple).
  const pixels = await page.$eval('#grid-canvas .grid-row:nth-child(3) canvas', (canvas) => {
    const context = canvas.getContext('2d');
    return [0, 5000, 9999].map((x) => [...context.getImageData(x, 0, 1, 1).data.slice(0, 3)]);
  });
  assert.equal(await page.$eval('#grid-canvas .grid-row:nth-child(3) canvas', (canvas) => canvas.width), 10000);
  assert.deepEqual(pixels, [[230, 97, 1], [247, 247, 247], [94, 60, 153]].map((rgb, i) => (i === 2 ? pixels[2] : rgb)));
  assert.ok(pixels[2].every((channel, i) => Math.abs(channel - [94, 60, 153][i]) <= 1), String(pixels[2]));
  await page.screenshot({ path: join(artefacts, 'strips-desktop.png') });
  // Off again: the numbers of the first cores.
  await page.click('#strips');
  assert.equal(await page.$$eval('#grid-canvas canvas', (list) => list.length), 0);
  assert.equal(await page.$eval('#grid', (grid) => grid.getAttribute('aria-colcount')), '66');
  assert.equal(await text(page, '#grid-header .grid-value'), '0');
  await page.close();
});
