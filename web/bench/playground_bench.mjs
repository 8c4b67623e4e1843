// Figures of the playground: the size of what the page loads (raw and
// gzipped), the time from navigation to an interactive page with its first
// result, the step-by-step view (stepping through 200 instructions on 10^4
// cores, scrolling its grid, and the longest main-thread task in each), the
// longest main-thread task with thousands of errors, and a run over 10^6
// cores in Chromium against the native binary on the same program (plain
// output).
//   scripts/build-web.sh && node web/bench/playground_bench.mjs [native binary]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, root, serve, site } from '../tests/support.mjs';

const REPEATS = 5;
const CORES = 1_000_000;
const PROGRAM = 'x: id\ny: * x x\nz: sort y\nw: - z x\nv: right w\n';
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

// Sizes.
let total = 0;
let totalGzip = 0;
console.log('file                 raw        gzip -9');
for (const file of readdirSync(site).sort()) {
  const bytes = readFileSync(join(site, file));
  const gzip = gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGzip += gzip;
  console.log(`${file.padEnd(18)} ${kb(bytes.length).padStart(10)} ${kb(gzip).padStart(10)}`);
}
console.log(`${'everything'.padEnd(18)} ${kb(total).padStart(10)} ${kb(totalGzip).padStart(10)}`);

const server = await serve();
const browser = await launch();
try {
  // Load to interactive: navigation start to body[data-ready], and to the
  // first result shown (the first example's run).
  const ready = [];
  const firstResult = [];
  for (let i = 0; i < REPEATS; i++) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready=true]');
    await page.waitForSelector('body[data-busy=false]');
    const times = await page.evaluate(() => ({
      ready: Number(document.body.dataset.readyAt),
      result: Number(document.body.dataset.firstResultAt),
    }));
    ready.push(times.ready);
    firstResult.push(times.result);
    await context.close();
  }
  console.log(`load to interactive: median ${median(ready).toFixed(0)} ms ` +
              `(first result shown at ${median(firstResult).toFixed(0)} ms) over ${REPEATS} loads`);

  // The step-by-step view and many errors: the longest task of the page's
  // main thread (what a user feels as a stuck page) while doing each.
  const watched = async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1400, height: 1000 });
    await page.evaluateOnNewDocument(() => {
      window.longestTask = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({ type: 'longtask', buffered: true });
    });
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready=true]');
    await page.waitForSelector('body[data-busy=false]');
    return { page, context };
  };
  // Replaces an editor's text as one paste, or the core count, and waits for the result.
  const setText = async (page, selector, content) => {
    await page.evaluate((selector, content) => {
      const editor = document.querySelector(`${selector} .cm-content`);
      editor.focus();
      window.getSelection().selectAllChildren(editor);
      const data = new DataTransfer();
      data.setData('text/plain', content);
      editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, selector, content);
    await page.waitForSelector('body[data-busy=true]');
    await page.waitForSelector('body[data-busy=false]', { timeout: 300_000 });
  };
  const longest = (page) => page.evaluate(() => {
    const value = window.longestTask;
    window.longestTask = 0;
    return value;
  });
  {
    const { page, context } = await watched();
    await page.$eval('#cores', (field) => {
      field.value = '10000';
      field.dispatchEvent(new Event('input'));
    });
    await setText(page, '#input', '');
    const program = ['x: id', ...Array.from({ length: 199 }, (_, i) => `r${i}: ${['+ x 1', 'left x', 'sort x', '* x x'][i % 4]}`)].join('\n');
    await setText(page, '#program', program);
    await longest(page);
    // Each step is a click of its own, then a frame (as a user steps).
    const stepping = await page.evaluate(async () => {
      const previous = document.getElementById('step-previous');
      const next = document.getElementById('step-next');
      const frame = () => new Promise((done) => requestAnimationFrame(done));
      let busy = 0;
      for (const button of [...Array(200).fill(previous), ...Array(200).fill(next)]) {
        const started = performance.now();
        button.click();
        busy += performance.now() - started;
        await frame();
      }
      return busy;
    });
    // Let the observer see the tasks.
    await new Promise((done) => setTimeout(done, 300));
    const steppingTask = await longest(page);
    const scrolling = await page.evaluate(async () => {
      const box = document.getElementById('grid');
      const frame = () => new Promise((done) => requestAnimationFrame(done));
      const started = performance.now();
      for (let i = 0; i <= 100; i++) {
        box.scrollTop = (box.scrollHeight - box.clientHeight) * (i / 100);
        box.scrollLeft = (box.scrollWidth - box.clientWidth) * (i / 100);
        await frame();
      }
      return performance.now() - started;
    });
    await new Promise((done) => setTimeout(done, 300));
    const scrollingTask = await longest(page);
    const columns = await page.$$eval('#grid-header .grid-value', (list) => list.length);
    console.log(`step by step, 200 instructions on 10^4 cores (${columns} columns shown):`);
    console.log(`  400 steps (back to the start and forth again): ${stepping.toFixed(0)} ms of script, ` +
                `${(stepping / 400).toFixed(2)} ms a step; longest main-thread task ${steppingTask.toFixed(0)} ms`);
    console.log(`  scrolling the grid through in 100 frames: ${scrolling.toFixed(0)} ms; ` +
                `longest main-thread task ${scrollingTask.toFixed(0)} ms`);
    await context.close();
  }
  for (const [what, input, program] of [
    ['2,000 invalid labels on one line', '1 2', `${'1: '.repeat(2000)}id`],
    ['5,000 faulty lines', '1 2', Array.from({ length: 5000 }, (_, i) => `r${i}: + x${i} 1`).join('\n')],
  ]) {
    const { page, context } = await watched();
    await setText(page, '#input', input);
    await longest(page);
    await setText(page, '#program', program);
    await new Promise((done) => setTimeout(done, 300));
    console.log(`${what}: longest main-thread task ${(await longest(page)).toFixed(0)} ms`);
    await context.close();
  }

  // 10^6 cores: the run inside the page's worker.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  await page.waitForSelector('body[data-busy=false]');
  const browserTimes = [];
  for (let i = 0; i < REPEATS; i++) {
    const milliseconds = await page.evaluate(async (program, cores) => {
      const wasm = await fetch('trevalo.wasm').then((response) => response.arrayBuffer());
      const module = await WebAssembly.compile(wasm);
      const worker = new Worker('worker.js');
      worker.postMessage({ module });
      const result = await new Promise((done) => {
        worker.onmessage = ({ data }) => { if (data.kind === 'result') done(data); };
        worker.postMessage({
          id: 1,
          request: { args: ['-n', String(cores), 'program.txt'], files: [['program.txt', program]], styles: false },
        });
      });
      worker.terminate();
      if (result.status !== 0) throw new Error(`status ${result.status}`);
      return result.milliseconds;
    }, PROGRAM, CORES);
    browserTimes.push(milliseconds);
  }
  await context.close();

  const candidates = [process.argv[2], join(root, 'build', 'release', 'cli', 'trevalo'),
                      join(root, 'build', 'dev', 'cli', 'trevalo')].filter(Boolean);
  const binary = candidates.find((path) => existsSync(path));
  const scratch = mkdtempSync(join(tmpdir(), 'trevalo-bench-'));
  const nativeTimes = [];
  try {
    writeFileSync(join(scratch, 'program.txt'), PROGRAM);
    for (let i = 0; i < REPEATS; i++) {
      const started = performance.now();
      const result = spawnSync(binary, ['-n', String(CORES), join(scratch, 'program.txt')],
                               { stdio: ['ignore', 'ignore', 'inherit'] });
      nativeTimes.push(performance.now() - started);
      if (result.status !== 0) throw new Error(`native status ${result.status}`);
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  const inBrowser = median(browserTimes);
  const native = median(nativeTimes);
  console.log(`10^6 cores, ${PROGRAM.trim().split('\n').length} instructions, plain output:`);
  console.log(`  browser (worker, wasm): median ${inBrowser.toFixed(0)} ms`);
  console.log(`  native (${binary.replace(`${root}/`, '')}): median ${native.toFixed(0)} ms`);
  console.log(`  ratio: ${(inBrowser / native).toFixed(2)}x`);
} finally {
  await browser.close();
  await server.close();
}
