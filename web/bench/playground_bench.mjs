// Figures of the playground: the size of what the page loads (raw and
// gzipped), the time from navigation to an interactive page with its first
// result, and a run over 10^6 cores in Chromium against the native binary on
// the same program (plain output).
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
