// The playground for a screen reader and a keyboard, in the system's
// Chromium: axe-core finds no serious or critical fault (nor headings out of
// order or content outside landmarks) on the first view,
// the teaching view with a moves picture, an exercise with a failed test and
// the phone layout; every text has a contrast of at least 4.5:1 (3:1 when
// large) against the colours under it; the step grid is a table that counts
// its rows and names its columns "jádro N" and the state of its rows in
// words; the moves picture and the colour strips have sentences made from the
// run; one small live region announces the step.
//   node --test web/tests/access.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import {
  PHONE, frames, launch, openPage, serve, settled, text, type,
} from './support.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const DESKTOP = { width: 1400, height: 900 };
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

// axe's serious and critical violations on the page as it stands, and the
// order of headings and content outside landmarks: [{ id, targets }]. Evaluated, not added as a script: the page's
// Content-Security-Policy allows no script of the test's.
async function violations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ['violations'] });
    return results.violations.map((violation) => ({
      id: violation.id, impact: violation.impact,
      targets: violation.nodes.slice(0, 5).map((node) => node.target.join(' ')),
    }));
  });
  return found.filter((violation) => ['serious', 'critical'].includes(violation.impact) ||
                       ['heading-order', 'region'].includes(violation.id))
    .map(({ id, targets }) => ({ id, targets }));
}

// Every text on screen whose contrast with the colours under it is below
// 4.5:1 (3:1 for large text): [{ text, ratio }]. Colours with alpha and
// opacity are composed over what lies below, as the eye sees them; disabled
// controls are exempt.
function lowContrast(page) {
  return page.evaluate(() => {
    // "rgb(…)", "rgba(…)" or "color(srgb r g b / a)" (channels 0 to 1).
    const parse = (color) => {
      const parts = color.match(/[\d.]+/g)?.map(Number) ?? [0, 0, 0, 0];
      const rgb = color.startsWith('color(') ? parts.slice(0, 3).map((part) => part * 255) : parts.slice(0, 3);
      return { rgb, alpha: parts.length > 3 ? parts[3] : 1 };
    };
    const over = (top, alpha, bottom) => top.map((channel, i) => channel * alpha + bottom[i] * (1 - alpha));
    const luminance = (rgb) => {
      const [r, g, b] = rgb.map((part) => {
        const c = part / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (a, b) => {
      const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (high + 0.05) / (low + 0.05);
    };
    // The colour under `element`: its backgrounds and its ancestors', composed.
    const background = (element) => {
      const layers = [];
      for (let at = element; at; at = at.parentElement) {
        const { rgb, alpha } = parse(getComputedStyle(at).backgroundColor);
        if (alpha > 0) layers.push({ rgb, alpha });
        if (alpha === 1) break;
      }
      let rgb = [255, 255, 255];
      for (const layer of layers.reverse()) rgb = over(layer.rgb, layer.alpha, rgb);
      return rgb;
    };
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const element = node.parentElement;
      if (node.textContent.trim() === '' || !element.checkVisibility({ visibilityProperty: true })) continue;
      if (element.closest('[disabled], [aria-hidden=true], .visually-hidden, svg, option')) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const box = range.getBoundingClientRect();
      if (box.width === 0 || box.bottom < 0 || box.top > innerHeight) continue;
      const style = getComputedStyle(element);
      let opacity = 1;
      for (let at = element; at; at = at.parentElement) opacity *= Number(getComputedStyle(at).opacity);
      const under = background(element);
      const { rgb, alpha } = parse(style.color);
      const seen = over(rgb, alpha * opacity, under);
      const size = parseFloat(style.fontSize);
      const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
      const value = ratio(seen, under);
      if (value < (large ? 3 : 4.5)) found.push({ text: node.textContent.trim().slice(0, 40), ratio: Number(value.toFixed(2)) });
    }
    return found;
  });
}

async function checkView(page, name) {
  assert.deepEqual(await violations(page), [], `${name}: axe`);
  assert.deepEqual(await lowContrast(page), [], `${name}: contrast`);
}

async function movesView(page) {
  await page.select('#examples', 'prefixovy_soucet');
  assert.match(await settled(page), /^stav 0 /);
  // Back to a left: the picture shows.
  while (await page.$eval('#moves', (moves) => moves.dataset.moves !== 'true')) await page.click('#step-previous');
  await frames(page);
}

for (const scheme of ['light', 'dark']) {
  test(`axe and contrast, ${scheme}: the first view, the teaching view, an exercise, a phone`, async () => {
    const page = await openPage(browser, server.url, DESKTOP);
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await settled(page);
    await checkView(page, 'first view');
    await movesView(page);
    await page.evaluate(() => document.querySelector('#moves').scrollIntoView());
    await checkView(page, 'teaching view');
    await page.goto(`${server.url}?ukol=ukoly/prefixovy-soucet.json`);
    await page.waitForSelector('body[data-ready=true]');
    await type(page, '#program', 'x: input 1\ny: + x x');
    await page.waitForSelector('#task .failure pre');
    await settled(page);
    await checkView(page, 'exercise');
    await page.close();

    const phone = await openPage(browser, server.url, PHONE);
    await phone.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await settled(phone);
    await checkView(phone, 'phone, program');
    await phone.click('#tab-result');
    await movesView(phone);
    await checkView(phone, 'phone, result');
    await phone.close();
  });
}

test('the step grid is a table: row counts and indices, columns "jádro N", row states in words', async () => {
  const page = await openPage(browser, server.url, DESKTOP);
  await type(page, '#input', '3 1 4 1\n5 9 2 6');
  await type(page, '#program', 'x: input 1\ny: input 2\ns: + x y\nd: * s 2');
  assert.match(await settled(page), /^stav 0 /);
  await page.click('#step-previous');
  const table = await page.$eval('#grid', (grid) => ({
    role: grid.getAttribute('role'), rows: grid.getAttribute('aria-rowcount'), columns: grid.getAttribute('aria-colcount'),
  }));
  assert.deepEqual(table, { role: 'table', rows: '7', columns: '5' });
  // The accessibility tree as a screen reader gets it.
  const snapshot = await page.accessibility.snapshot({ root: await page.$('#grid'), interestingOnly: false });
  const headers = [];
  const walk = (node) => {
    if (node.role === 'columnheader') headers.push(node.name);
    for (const child of node.children ?? []) walk(child);
  };
  walk(snapshot);
  assert.deepEqual(headers, ['řádek / jádro', 'jádro 0', 'jádro 1', 'jádro 2', 'jádro 3']);
  const rows = await page.$$eval('#grid-canvas [role=row]', (list) => list.map((row) => [
    row.getAttribute('aria-rowindex'), row.querySelector('[role=rowheader]').textContent,
  ]));
  assert.deepEqual(rows, [
    ['2', 'vstup 1'], ['3', 'vstup 2'], ['4', 'x: input 1čte ji právě provedená instrukce'],
    ['5', 'y: input 2čte ji právě provedená instrukce'], ['6', 's: + x yprávě provedená instrukce'],
    ['7', 'd: * s 2instrukce ještě neproběhla'],
  ]);
  // One small live region: the step.
  const live = await page.$$eval('[aria-live]:not([aria-live=off])', (list) => list.map((element) => element.id || element.className));
  assert.ok(live.includes('step-label'));
  assert.equal(await page.$eval('#grid', (grid) => grid.closest('[aria-live]')), null, 'the grid is not in a live region');
  assert.equal(await text(page, '#step-label'), 'Krok 3 z 4: řádek 3');
  await page.close();
});

test('the moves picture and the colour strips say what they show, from the run', async () => {
  const page = await openPage(browser, server.url, DESKTOP);
  await type(page, '#input', '0 1 2 3 4 5 6 7');
  await type(page, '#program', 'x: input 1\nl: left x\nc: const 0\nz: - c x');
  assert.match(await settled(page), /^stav 0 /);
  await page.click('#step-previous');
  await page.click('#step-previous');
  const said = 'hodnoty se posunuly o 1 jádro doprava; jádro 0 dostalo hodnotu jádra 7';
  assert.equal(await page.$eval('#moves svg', (svg) => svg.getAttribute('aria-label')), said);
  assert.equal(await text(page, '#moves .moves-said'), 'Hodnoty se posunuly o 1 jádro doprava; jádro 0 dostalo hodnotu jádra 7.');
  await page.click('#strips');
  await page.waitForSelector('#grid-canvas canvas.grid-strip');
  const strips = await page.$$eval('#grid-canvas canvas.grid-strip', (list) => list.map((strip) => strip.getAttribute('aria-label')));
  assert.equal(strips.at(-1), 'pruh 8 jader: kladné hodnoty 0, záporné 7, nuly 1; největší velikost 7');
  await page.close();
});

test('dark from the system\'s choice, a switch that overrides it and is kept', async () => {
  const page = await openPage(browser, server.url, DESKTOP);
  const becomes = (name) => page.waitForFunction((name) => document.documentElement.dataset.theme === name, {}, name);
  const theme = () => page.evaluate(() => [document.documentElement.dataset.theme,
    document.querySelector('#theme').getAttribute('aria-pressed'), getComputedStyle(document.documentElement).backgroundColor]);
  const [light, , lightBackground] = await theme();
  assert.equal(light, 'light');
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await becomes('dark');
  const [dark, pressed, darkBackground] = await theme();
  assert.deepEqual([dark, pressed], ['dark', 'true']);
  assert.notEqual(darkBackground, lightBackground);
  // The switch overrides the system, also after a reload; back to the
  // system's choice, the page follows the system again.
  await page.click('#theme');
  assert.deepEqual((await theme()).slice(0, 2), ['light', 'false']);
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  assert.equal((await theme())[0], 'light');
  await page.click('#theme');
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await becomes('light');
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await becomes('dark');
  await page.close();
});

test('the guide: axe and contrast, light and dark', async () => {
  for (const scheme of ['light', 'dark']) {
    const page = await openPage(browser, server.url, DESKTOP);
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await page.goto(`${server.url}jazyk.html`);
    assert.deepEqual(await lowContrast(page), [], `guide, ${scheme}: contrast`);
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight / 2));
    assert.deepEqual(await lowContrast(page), [], `guide, ${scheme}: contrast halfway`);
    assert.deepEqual(await violations(page), [], `guide, ${scheme}: axe`);
    await page.close();
  }
});
