// Shared by the playground's tests and benchmark: a static server for the
// built folder on 127.0.0.1, and the system's Chromium driven by puppeteer-core
// (nothing downloads a browser).
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

export const root = resolve(import.meta.dirname, '..', '..');
export const site = process.env.TREVALO_WEB_DIR ?? join(root, 'build', 'web');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
};

// Serves `folder` on `port` of 127.0.0.1 (an ephemeral one by default);
// { url, port, close() }.
export async function serve(folder = site, port = 0) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = normalize(join(folder, path === '/' ? 'index.html' : path));
    if (!file.startsWith(folder)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(port, '127.0.0.1', done));
  const bound = server.address().port;
  return {
    url: `http://127.0.0.1:${bound}/`,
    port: bound,
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  };
}

// Chromium with a fresh profile; close() also removes the profile.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'trevalo-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`,
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens the page in a context of its own (empty local storage) and waits
// until it is interactive; closing the page ends the context.
export async function openPage(browser, url, viewport = { width: 1400, height: 1000 }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const close = page.close.bind(page);
  page.close = async () => {
    await close();
    await context.close();
  };
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForSelector('body[data-ready=true]');
  return page;
}

export const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

export const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Waits for the result of the run that follows the last change.
export async function settled(page) {
  await page.waitForSelector('body[data-busy=false]', { timeout: 60_000 });
  return text(page, '#status');
}

// Replaces the text of an editor ('#program' or '#input') by typing it.
export async function type(page, selector, content) {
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

export async function editorText(page, selector) {
  return page.$eval(`${selector} .cm-content`, (element) =>
    [...element.querySelectorAll('.cm-line')].map((line) => line.textContent).join('\n'));
}

// Two frames: layout and paint have caught up with the last change.
export const frames = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// The contrast ratio of two CSS colours "rgb(r, g, b)".
export function contrast(first, second) {
  const luminance = (color) => {
    const [r, g, b] = color.match(/[\d.]+/g).slice(0, 3).map((part) => {
      const c = Number(part) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [high, low] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (high + 0.05) / (low + 0.05);
}
