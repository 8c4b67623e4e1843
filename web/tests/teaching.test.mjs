// The teaching view in the system's Chromium, at 1400×900 and on a phone:
// the step grid shows every core when scrolled sideways, the step keys are
// not the editor's, hovers and taps show the help's marks as text styles (one
// tooltip a tap), the moves box is as high as what it says, a phone shows
// several cores and fits 320 px, the colour strips have a legend, pending rows
// are legible, "Odevzdat" waits for a program, and every scrolling box takes
// the focus. Screenshots go to build/web-test/.
//   node --test web/tests/teaching.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  PHONE, contrast, editorText, frames, launch, openPage, root, serve, settled, text, type,
} from './support.mjs';

const artefacts = join(root, 'build', 'web-test');
const DESKTOP = { width: 1400, height: 900 };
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

// Whether the value cell of `core` in the grid's row `row` (a position) is
// what the page shows at its centre: not clipped away, not blank. The grid
// is scrolled to the core's column first, as a user would: it draws only the
// columns in view.
async function cellShown(page, row, core) {
  await page.$eval('#grid', (grid, core) => {
    const width = grid.querySelector('#grid-canvas .grid-value').getBoundingClientRect().width;
    grid.scrollLeft = core * width;
  }, core);
  await frames(page);
  return page.evaluate((row, core) => {
    const cell = document.querySelector(`#grid-canvas [data-row="${row}"] [data-core="${core}"]`);
    if (!cell || cell.textContent === '') return false;
    cell.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const box = cell.getBoundingClientRect();
    return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2) === cell;
  }, row, core);
}

// Types the input and the program, on a phone each in its tab.
async function write(page, input, program) {
  const phone = page.viewport().width < 700;
  if (phone) await page.click('#tab-input');
  await type(page, '#input', input);
  if (phone) await page.click('#tab-program');
  await type(page, '#program', program);
}

async function prefixSum(page) {
  await page.select('#examples', 'prefixovy_soucet');
  assert.match(await settled(page), /^stav 0 /);
}

for (const [name, viewport] of [['at 1400×900', DESKTOP], ['on a phone', PHONE]]) {
  test(`the grid scrolled sideways shows the values of every core, ${name}`, async () => {
    const page = await openPage(browser, server.url, viewport);
    await prefixSum(page);
    if (viewport === PHONE) await page.click('#tab-result');
    await page.evaluate(() => document.querySelector('#steps-panel').scrollIntoView());
    const last = await page.$$eval('#grid-canvas .grid-row', (rows) => Math.max(...rows.map((row) => Number(row.dataset.row))));
    for (const core of [0, 1, 6, 7]) assert.ok(await cellShown(page, last, core), `core ${core}`);
    await page.screenshot({ path: join(artefacts, `grid-right-${viewport === PHONE ? 'phone' : 'desktop'}.png`) });
    await page.close();
  });
}

test('on a phone the grid shows several cores and the page fits 320 px', async () => {
  const page = await openPage(browser, server.url, PHONE);
  await prefixSum(page);
  await page.click('#tab-result');
  const columns = await page.$eval('#grid', (grid) => {
    const box = grid.getBoundingClientRect();
    return [...grid.querySelectorAll('#grid-header .grid-value')]
      .filter((cell) => cell.getBoundingClientRect().right <= box.right).length;
  });
  assert.ok(columns >= 3, `${columns} whole columns of cores`);
  // The tab with the status stays on one line.
  const spread = await page.$eval('#tab-result', (tab) => {
    const range = document.createRange();
    range.selectNodeContents(tab);
    const tops = [...range.getClientRects()].map((rect) => rect.top);
    return Math.max(...tops) - Math.min(...tops);
  });
  assert.ok(spread < 8, `the result tab on one line (its text spreads over ${spread} px)`);
  await page.setViewport({ ...PHONE, width: 320 });
  await frames(page);
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 320);
  const menu = await page.$eval('#examples', (select) => select.getBoundingClientRect().right);
  assert.ok(menu <= 320, `the examples menu ends at ${menu} px`);
  await page.screenshot({ path: join(artefacts, 'phone-320.png') });
  await page.close();
});

test('the step keys are not the editor\'s: Alt+PageDown steps from the editor, the program stays', async () => {
  const page = await openPage(browser, server.url, DESKTOP);
  await prefixSum(page);
  const program = await editorText(page, '#program');
  const step = () => page.$eval('#step-slider', (slider) => Number(slider.value));
  const end = await step();
  await page.click('#program .cm-line:nth-child(5)');
  await page.keyboard.down('Alt');
  await page.keyboard.press('PageUp');
  await page.keyboard.press('PageUp');
  await page.keyboard.press('PageDown');
  await page.keyboard.up('Alt');
  assert.equal(await step(), end - 1);
  assert.equal(await editorText(page, '#program'), program);
  assert.equal(await page.$eval('body', (body) => body.dataset.busy), 'false', 'no new run');
  // The keys are in the page, and on the buttons.
  assert.match(await text(page, '#step-keys'), /Alt\+PageUp.*Alt\+PageDown/);
  assert.equal(await page.$eval('#step-keys', (element) => element.checkVisibility()), true);
  assert.equal(await page.$eval('#step-next', (button) => button.getAttribute('aria-keyshortcuts')), 'Alt+PageDown');
  await page.close();
});

// The centre of the first `word` in line `line` (0-based) of the program.
function wordBox(page, line, word) {
  return page.evaluate((line, word) => {
    const element = [...document.querySelectorAll('#program .cm-line')][line];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const at = node.textContent.indexOf(word);
      if (at >= 0) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        const rect = range.getBoundingClientRect();
        return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
      }
    }
    return null;
  }, line, word);
}

test('a hover shows the help\'s emphasis as bold text, and a tap one tooltip', async () => {
  const page = await openPage(browser, server.url, DESKTOP);
  await write(page, '1 2 3', 'x: input 1\ny: left x');
  assert.match(await settled(page), /^stav 0 /);
  const box = await wordBox(page, 1, 'left');
  await page.mouse.move(box.x, box.y);
  await page.waitForSelector('.hover', { timeout: 5000 });
  const hover = await text(page, '.hover');
  assert.doesNotMatch(hover, /\*\*|`/);
  assert.match(hover, /hodnotu jádra před sebou/);
  assert.deepEqual(await page.$$eval('.hover strong', (list) => list.map((item) => item.textContent)), ['před', 'doprava']);
  await page.close();

  const phone = await openPage(browser, server.url, PHONE);
  await write(phone, '1 2 3', 'x: input 1\ny: left x');
  await settled(phone);
  const at = await wordBox(phone, 1, 'left');
  await phone.touchscreen.tap(at.x, at.y);
  await phone.waitForSelector('.hover', { timeout: 5000 });
  // Past the hover's delay: still one.
  await new Promise((done) => setTimeout(done, 700));
  assert.equal(await phone.$$eval('.hover', (list) => list.length), 1);
  assert.doesNotMatch(await text(phone, '.hover'), /\*\*/);
  await phone.close();
});

test('the moves box is as high as what it says, its caption whole, at both sizes', async () => {
  for (const viewport of [DESKTOP, PHONE]) {
    const page = await openPage(browser, server.url, viewport);
    await write(page, '30 10 20 5', 'x: input 1\ns: sort x\nl: left x\nr: right x');
    assert.match(await settled(page), /^stav 0 /);
    if (viewport === PHONE) await page.click('#tab-result');
    await page.click('#step-previous');
    await page.evaluate(() => document.querySelector('#moves').scrollIntoView());
    await frames(page);
    // Every line of the box is inside it.
    const cut = await page.$eval('#moves', (box) => {
      const bottom = box.getBoundingClientRect().bottom;
      return [...box.querySelectorAll('p')].filter((line) => line.getBoundingClientRect().bottom > bottom + 0.5 ||
        !line.checkVisibility()).map((line) => line.textContent);
    });
    assert.deepEqual(cut, []);
    assert.match(await text(page, '#moves .moves-note'), /Šipka vede od jádra/);
    assert.equal(await page.$eval('#moves .moves-picture', (box) => box.tabIndex), 0, 'the picture scrolls by keyboard');
    await page.screenshot({ path: join(artefacts, `moves-${viewport === PHONE ? 'phone' : 'desktop'}.png`) });
    // A step that moves nothing: one line, not the picture's height.
    await page.click('#step-previous');
    await page.click('#step-previous');
    assert.equal(await page.$eval('#moves', (box) => box.dataset.moves), 'false');
    const height = await page.$eval('#moves', (box) => box.getBoundingClientRect().height);
    assert.ok(height < 80, `${height} px for one sentence`);
    await page.close();
  }
});

test('colour strips have a legend; pending rows are legible', async () => {
  const page = await openPage(browser, server.url, DESKTOP);
  await prefixSum(page);
  await page.click('#step-previous');
  const [color, background] = await page.$eval('#grid-canvas .grid-row.pending .grid-name', (name) => {
    const style = getComputedStyle(name);
    return [style.color, style.backgroundColor];
  });
  assert.ok(contrast(color, background) >= 4.5, `pending row ${contrast(color, background).toFixed(2)}:1`);
  assert.equal(await page.$eval('#strips-legend', (legend) => legend.hidden), true);
  await page.click('#strips');
  await page.waitForSelector('#strips-legend:not([hidden])');
  assert.match(await text(page, '#strips-legend'), /kladná.*záporná.*nula/);
  // The swatches have the strips' own colours.
  const swatches = await page.$$eval('#strips-legend .swatch', (list) => list.map((item) => getComputedStyle(item).backgroundColor));
  assert.deepEqual(swatches, ['rgb(94, 60, 153)', 'rgb(230, 97, 1)', 'rgb(247, 247, 247)']);
  await page.close();
});

test('an exercise: "Odevzdat" waits for a program, the cost says why it earns nothing; the boxes that scroll take the focus', async () => {
  const page = await openPage(browser, `${server.url}?ukol=ukoly/prefixovy-soucet.json`, PHONE);
  await page.waitForSelector('#task:not([hidden])');
  await page.waitForFunction(() => Number(document.body.dataset.checks ?? 0) >= 1 && document.body.dataset.checking === 'false');
  assert.ok(await page.$('#program .cm-placeholder'), 'no program yet');
  assert.equal(await page.$eval('#task-submit', (button) => button.disabled), true);
  await type(page, '#program', 'x: input 1\ny: + x x');
  await page.waitForSelector('#task .failure pre');
  await page.waitForFunction(() => !document.querySelector('#task-submit').disabled);
  // The cost is within the limits, yet earns nothing: the page says why.
  assert.equal(await text(page, '#task .tests li:last-child .reason'),
               'instrukcí: 2, přesunů: 0 (body za cenu jen se všemi testy splněnými)');
  // ... and the cost line is not marked as if the cost were the fault.
  assert.equal(await page.$eval('#task .cost', (line) => line.className), 'cost');
  // Past the limit of 20 moves it is.
  await type(page, '#program', `x: input 1\ny: left x\n${'y: left y\n'.repeat(20)}`);
  await page.waitForFunction(() => /přesunů: 21/.test(document.querySelector('#task .cost').textContent));
  assert.equal(await page.$eval('#task .cost', (line) => line.className), 'cost fail');
  // Every box that scrolls (or may, as its text grows) is reachable by Tab.
  const unreachable = await page.evaluate(() => [...document.querySelectorAll('#task .task-text, #task .failure pre, #moves .moves-picture')]
    .filter((element) => element.tabIndex < 0).map((element) => element.className || element.tagName));
  assert.deepEqual(unreachable, []);
  await page.close();
});

test('the moves picture of many cores draws the cores in view, and the others once scrolled to', async () => {
  const page = await openPage(browser, server.url, DESKTOP);
  await write(page, '', 'x: id\nl: left x');
  await page.$eval('#cores', (field) => {
    field.value = '100';
    field.dispatchEvent(new Event('input'));
  });
  assert.match(await settled(page), /^stav 0 /);
  assert.equal(await page.$eval('#moves', (box) => box.dataset.moves), 'true');
  const drawn = () => page.$$eval('#moves .moves-core.row-1', (list) => list.map((group) => Number(group.dataset.core)));
  const first = await drawn();
  assert.ok(first.length > 5 && first.length < 40 && first[0] === 0, `cores ${first} drawn`);
  // Scrolled to its end: the last of the 64 cores and the arrow into it.
  await page.$eval('#moves .moves-picture', (box) => { box.scrollLeft = box.scrollWidth; });
  await frames(page);
  const last = await drawn();
  assert.equal(last.at(-1), 63);
  assert.ok(last.length < 40 && last[0] > 20, `cores ${last[0]} to 63 drawn`);
  assert.match(await text(page, '#moves .moves-core.row-1[data-core="63"] text'), /^\d+$/);
  const into = await page.$$eval('#moves line.moves-arrow', (list) => list.map((line) => line.getAttribute('x2')));
  assert.ok(into.includes(String(96 + 63 * 44 + 22)), 'an arrow into core 63');
  await page.close();
});
