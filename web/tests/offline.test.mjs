// The playground installed and offline, in the system's Chromium: after one
// visit the page, its module, the examples, the exercises and the guide open
// and run with the server stopped; a new build is picked up on the next
// visit; the manifest names the page and its icon; what the first view loads
// weighs under 400 KB gzipped (and the whole offline copy under 512 KB).
//   node --test web/tests/offline.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { launch, openPage, serve, settled, site, text } from './support.mjs';

let browser;
let scratch;

before(async () => {
  browser = await launch();
  scratch = mkdtempSync(join(tmpdir(), 'trevalo-offline-'));
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A copy of the built page of its own (the update test changes it).
function copy(name) {
  const folder = join(scratch, name);
  cpSync(site, folder, { recursive: true });
  return folder;
}

const cached = (page) => page.waitForSelector('body[data-offline=true]', { timeout: 30_000 });

test('after one visit the page opens and runs with the server stopped', async () => {
  const folder = copy('offline');
  const server = await serve(folder);
  const page = await openPage(browser, server.url);
  await settled(page);
  await cached(page);
  const { port } = server;
  await server.close();

  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await page.select('#examples', 'prefixovy_soucet');
  assert.match(await settled(page), /^stav 0 /);
  const expected = JSON.parse(readFileSync(join(folder, 'examples.json'), 'utf8'))
    .find((example) => example.name === 'prefixovy_soucet').expected;
  assert.equal(await text(page, '#stdout'), expected);
  // An exercise, with its check in its own worker, and the guide.
  await page.select('#examples', 'ukol:soucet');
  await page.waitForSelector('#task:not([hidden]) .task-text');
  await page.waitForFunction(() => Number(document.body.dataset.checks ?? 0) >= 1);
  await page.goto(`http://127.0.0.1:${port}/jazyk.html`);
  assert.match(await page.title(), /průvodce jazykem/);
  // A link to the page with a query opens it too.
  await page.goto(`http://127.0.0.1:${port}/?ukol=ukoly/maximum.json`);
  await page.waitForSelector('#task:not([hidden]) .task-text');
  await page.close();
});

test('a new build is picked up on the next visit', async () => {
  const folder = copy('update');
  const server = await serve(folder);
  const page = await openPage(browser, server.url);
  await cached(page);
  assert.equal(await page.title(), 'trevalo – hřiště');
  // The next build: another page, so another worker.
  const index = join(folder, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('<title>trevalo – hřiště</title>', '<title>trevalo – hřiště 2</title>'));
  const worker = join(folder, 'sw.js');
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(/trevalo-hriste-[0-9a-f]{16}/, 'trevalo-hriste-0000000000000002'));
  // This visit finds the new worker, which takes over once it has cached
  // the new page ...
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  await page.waitForFunction(async () => (await caches.keys()).join() === 'trevalo-hriste-0000000000000002', { timeout: 30_000 });
  // ... and the next visit gets it.
  await page.reload();
  await page.waitForSelector('body[data-ready=true]');
  assert.equal(await page.title(), 'trevalo – hřiště 2');
  await page.close();
  await server.close();
});

test('installable: the manifest names the page, its start and its icon', async () => {
  const server = await serve();
  const page = await openPage(browser, server.url);
  const session = await page.createCDPSession();
  const { url, errors, data } = await session.send('Page.getAppManifest');
  assert.equal(url, `${server.url}manifest.webmanifest`);
  assert.deepEqual(errors, []);
  const manifest = JSON.parse(data);
  assert.equal(manifest.name, 'trevalo – hřiště');
  assert.equal(manifest.display, 'standalone');
  assert.equal((await fetch(new URL(manifest.icons[0].src, url))).status, 200);
  await page.close();
  await server.close();
});

test('what the first view loads weighs under 400 KB gzipped, the offline copy under 512 KB', async () => {
  const server = await serve();
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const loaded = new Set();
  page.on('requestfinished', (request) => loaded.add(new URL(request.url()).pathname));
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  await page.waitForSelector('body[data-offline=true]');
  let total = 0;
  for (const path of loaded) {
    total += gzipSync(readFileSync(join(site, path === '/' ? 'index.html' : path)), { level: 9 }).length;
  }
  console.log(`the first view: ${loaded.size} files, ${(total / 1024).toFixed(1)} KB gzipped`);
  assert.ok(total < 400 * 1024, `${total} bytes`);
  // The offline copy: every file the worker caches.
  const precached = JSON.parse(/var \w+=(\[[^\]]*\])/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))[1]);
  let copy = 0;
  for (const file of precached) copy += gzipSync(readFileSync(join(site, file === './' ? 'index.html' : file)), { level: 9 }).length;
  console.log(`the offline copy: ${precached.length} files, ${(copy / 1024).toFixed(1)} KB gzipped`);
  assert.ok(copy < 512 * 1024, `${copy} bytes`);
  await context.close();
  await server.close();
});
