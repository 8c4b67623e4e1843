// What the playground lets out, in the system's Chromium: its
// Content-Security-Policy allows connections only to its own origin and the
// origin of an exercise at ?ukol=, so a script cannot send work elsewhere; a
// task's images are links, never loaded; an exercise that streams without a
// length is cut off at the limit instead of read whole.
//   node --test web/tests/privacy.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openPage, serve, site, text } from './support.mjs';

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

// Another origin on 127.0.0.1 that answers with `answer(request, response)`
// and counts the paths asked for; { url, asked, close() }.
async function otherOrigin(answer) {
  const asked = [];
  const other = createServer((request, response) => {
    asked.push(request.url);
    response.setHeader('access-control-allow-origin', '*');
    answer(request, response);
  });
  await new Promise((done) => other.listen(0, '127.0.0.1', done));
  return {
    url: `http://127.0.0.1:${other.address().port}/`,
    asked,
    close: () => new Promise((done) => { other.closeAllConnections(); other.close(done); }),
  };
}

// Whether a fetch from the page to `url` gets through.
const reaches = (page, url) => page.evaluate((url) => fetch(url).then(() => true, () => false), url);

const bundle = (task) => {
  const shipped = JSON.parse(readFileSync(join(site, 'ukoly', 'soucet.json'), 'utf8'));
  return JSON.stringify({ ...shipped, zadani: task });
};

test('connections go only to the page\'s origin and the exercise\'s', async () => {
  const exercise = await otherOrigin((request, response) => response.end(bundle('# Úkol odjinud\n')));
  const elsewhere = await otherOrigin((request, response) => response.end('{}'));
  const page = await openPage(browser, server.url);
  assert.equal(await reaches(page, `${server.url}examples.json`), true);
  assert.equal(await reaches(page, `${elsewhere.url}odeslat`), false);
  // The exercise's origin, and only it, while the exercise is open.
  const opened = await openPage(browser, `${server.url}?ukol=${encodeURIComponent(`${exercise.url}ukol.json`)}`);
  await opened.waitForSelector('#task:not([hidden]) .task-text h3');
  assert.equal(await text(opened, '#task .task-text h3'), 'Úkol odjinud');
  assert.equal(await reaches(opened, `${exercise.url}jiny.json`), true);
  assert.equal(await reaches(opened, `${elsewhere.url}odeslat`), false);
  assert.deepEqual(elsewhere.asked, []);
  await opened.close();
  await page.close();
  await exercise.close();
  await elsewhere.close();
});

test('a task\'s images are links and are not loaded', async () => {
  const images = await otherOrigin((request, response) => response.end('GIF89a'));
  const task = `# Obrázky\n\n![schéma](${images.url}schema.gif) a <img src="${images.url}html.gif">\n`;
  const exercise = await otherOrigin((request, response) => response.end(bundle(task)));
  const page = await openPage(browser, `${server.url}?ukol=${encodeURIComponent(`${exercise.url}ukol.json`)}`);
  await page.waitForSelector('#task:not([hidden]) .task-text h3');
  assert.equal(await page.$$eval('#task img', (list) => list.length), 0);
  assert.deepEqual(await page.$$eval('#task .task-text a.image-link', (list) => list.map((link) => [link.textContent, link.href])),
                   [['obrázek: schéma', `${images.url}schema.gif`]]);
  await new Promise((done) => setTimeout(done, 300));
  assert.deepEqual(images.asked, []);
  await page.close();
  await exercise.close();
  await images.close();
});

test('an exercise without a length is cut off at the limit, not read whole', async () => {
  // Sends for as long as the page reads.
  let sent = 0;
  const endless = await otherOrigin((request, response) => {
    response.writeHead(200, { 'content-type': 'application/json' });
    const chunk = Buffer.alloc(1 << 16, 0x20);
    const more = () => {
      while (!response.destroyed && response.write(chunk)) sent += chunk.length;
      if (!response.destroyed) response.once('drain', more);
    };
    response.on('close', () => response.destroy());
    more();
  });
  const page = await openPage(browser, `${server.url}?ukol=${encodeURIComponent(`${endless.url}ukol.json`)}`);
  await page.waitForFunction(() => /příliš velký/.test(document.querySelector('#note').textContent), { timeout: 20_000 });
  assert.match(await text(page, '#note'), /Soubor úkolu je příliš velký \(nejvýš 4 MiB\)/);
  assert.ok(sent < 64 << 20, `${sent} bytes sent`);
  await page.close();
  await endless.close();
});
