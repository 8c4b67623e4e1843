// The playground on a slow machine: Chromium's CPU throttled 4× (as DevTools
// does), the longest main-thread task and the number of tasks over 100 ms
// while loading the page, stepping through 200 instructions on 10^4 cores,
// and typing into a 5,000-line program. Figures, not pass or fail. Each
// scenario runs RUNS times (3 by default); the figures are the median run's
// and the worst run's, since other work on the machine stretches a task.
// With --trace, each scenario is recorded as a Chrome trace and every task
// over 50 ms is told apart into what the browser did in it (layout, paint,
// script...); the trace slows the page, so its figures are larger.
//   scripts/build-web.sh && node web/bench/throttled_bench.mjs [RUNS] [--trace]
import { loadavg } from 'node:os';
import { launch, serve } from '../tests/support.mjs';

const RATE = 4;
const TRACE = process.argv.includes('--trace');
const RUNS = Number(process.argv.slice(2).find((word) => /^\d+$/.test(word)) ?? 3);
const server = await serve();
const browser = await launch();

// A page with the CPU throttled from its first byte on, and its long tasks
// counted: window.tasks holds the durations of tasks over 50 ms.
async function throttledPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const session = await page.createCDPSession();
  await session.send('Emulation.setCPUThrottlingRate', { rate: RATE });
  await page.evaluateOnNewDocument(() => {
    window.tasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.tasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  return { page, context };
}

// The long tasks since the last call: { longest, over100, count }.
async function taken(page) {
  await new Promise((done) => setTimeout(done, 500));
  return page.evaluate(() => {
    const tasks = window.tasks ?? [];
    window.tasks = [];
    return { longest: Math.round(Math.max(0, ...tasks)), over100: tasks.filter((task) => task > 100).length, count: tasks.length };
  });
}

// Each scenario's figures, run after run: what -> [{ longest, over100, count }].
const figures = new Map();
const report = (what, figure) => {
  if (!figures.has(what)) figures.set(what, []);
  figures.get(what).push(figure);
};
// The tasks between the measured parts (typing the scenario's input and the
// like) are counted too, so that none goes unseen.
const BETWEEN = 'between the measured parts';

// The trace events of the page's main thread, by task: for each task over
// 50 ms, the browser's work in it that took over 3 ms, longest first (nested
// work counts in each level).
function tellApart(what, events) {
  const main = new Set(events.filter((event) => event.ph === 'M' && event.name === 'thread_name' &&
    event.args.name === 'CrRendererMain').map((event) => `${event.pid}:${event.tid}`));
  const timed = events.filter((event) => event.ph === 'X' && main.has(`${event.pid}:${event.tid}`))
    .sort((a, b) => a.ts - b.ts);
  for (const task of timed.filter((event) => event.name === 'RunTask' && event.dur > 50_000)) {
    const totals = new Map();
    for (const event of timed) {
      if (event === task || event.ts < task.ts || event.ts + event.dur > task.ts + task.dur) continue;
      if (event.name.includes('RunTask')) continue;
      const data = event.args?.data ?? {};
      const name = event.name + (data.functionName ? ` ${data.functionName}` : '') +
        (data.url ? ` ${data.url.split('/').pop()}` : '') + (data.type ? ` ${data.type}` : '');
      totals.set(name, (totals.get(name) ?? 0) + event.dur);
    }
    console.log(`${what}: a task of ${(task.dur / 1000).toFixed(0)} ms`);
    for (const [name, duration] of [...totals].filter(([, duration]) => duration > 3000).sort((a, b) => b[1] - a[1]).slice(0, 12)) {
      console.log(`  ${(duration / 1000).toFixed(1).padStart(7)} ms ${name}`);
    }
  }
}

// Runs `action` and counts the long tasks it made (traced with --trace).
async function measure(page, what, action) {
  report(BETWEEN, await taken(page));
  if (TRACE) {
    await page.tracing.start({ categories: ['-*', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8.execute', 'blink'] });
  }
  await action();
  const figure = await taken(page);
  if (TRACE) tellApart(what, JSON.parse(new TextDecoder().decode(await page.tracing.stop())).traceEvents);
  report(what, figure);
}

// Selects everything, then pastes `content`: two tasks, as Ctrl+A and Ctrl+V.
async function paste(page, selector, content) {
  await page.evaluate((selector) => {
    const editor = document.querySelector(`${selector} .cm-content`);
    editor.focus();
    window.getSelection().selectAllChildren(editor);
  }, selector);
  await page.evaluate((selector, content) => {
    const editor = document.querySelector(`${selector} .cm-content`);
    const data = new DataTransfer();
    data.setData('text/plain', content);
    editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, selector, content);
  await page.waitForSelector('body[data-busy=true]');
  await page.waitForSelector('body[data-busy=false]', { timeout: 300_000 });
}

async function ready(page) {
  await page.waitForSelector('body[data-ready=true]');
  await page.waitForSelector('body[data-busy=false]', { timeout: 120_000 });
}

console.log(`CPU throttled ${RATE}×, ${RUNS} runs${TRACE ? ', traced' : ''}; load average at the start ${loadavg()[0].toFixed(1)}`);
const loadTimes = [];
try {
  for (let run = 0; run < RUNS; run++) {
    const { page, context } = await throttledPage();
    await measure(page, 'loading to the first result', async () => {
      const started = performance.now();
      await page.goto(server.url);
      await ready(page);
      loadTimes.push(performance.now() - started);
    });

    await page.$eval('#cores', (field) => {
      field.value = '10000';
      field.dispatchEvent(new Event('input'));
    });
    await paste(page, '#input', '');
    const program = ['x: id', ...Array.from({ length: 199 },
      (_, i) => `r${i}: ${['+ x 1', 'left x', 'sort x', '* x x'][i % 4]}`)].join('\n');
    await paste(page, '#program', program);
    // A step a key press, with a frame between (as a user steps).
    await page.focus('#program .cm-content');
    await measure(page, '200 steps, 200 instructions on 10^4 cores', async () => {
      for (const key of [...Array(100).fill('PageUp'), ...Array(100).fill('PageDown')]) {
        await page.keyboard.down('Alt');
        await page.keyboard.press(key);
        await page.keyboard.up('Alt');
      }
    });
    await context.close();
  }
  for (let run = 0; run < RUNS; run++) {
    const { page, context } = await throttledPage();
    await measure(page, 'loading to the first result', async () => {
      await page.goto(server.url);
      await ready(page);
    });
    await paste(page, '#input', '1 2 3 4');
    const lines = ['x: input 1', ...Array.from({ length: 4999 }, (_, i) => `r${i}: + x x   # řádek ${i}`)];
    await measure(page, 'pasting a 5,000-line program', () => paste(page, '#program', lines.join('\n')));
    // Typing at the end, a key at a time, and the runs that follow.
    await page.evaluate(() => {
      const editor = document.querySelector('#program .cm-content');
      editor.focus();
      const selection = window.getSelection();
      selection.selectAllChildren(editor);
      selection.collapseToEnd();
    });
    await measure(page, 'typing 13 keys at its end, and the runs after', async () => {
      await page.keyboard.press('Enter');
      await page.keyboard.type('konec: * x x', { delay: 80 });
      await page.waitForSelector('body[data-busy=false]', { timeout: 120_000 });
    });
    report(BETWEEN, await taken(page));
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}

const median = (values) => [...values].sort((x, y) => x - y)[Math.floor((values.length - 1) / 2)];
console.log(`loading took ${median(loadTimes).toFixed(0)} ms (median); load average at the end ${loadavg()[0].toFixed(1)}`);
console.log(`${''.padEnd(48)} longest task       over 50 ms    over 100 ms`);
console.log(`${''.padEnd(48)} median   worst     median worst  median worst`);
// Loading is measured in both kinds of run.
for (const [what, runs] of [...figures].sort(([a], [b]) => (a === BETWEEN) - (b === BETWEEN))) {
  const column = (name, width) => `${String(median(runs.map((run) => run[name]))).padStart(width)} ` +
    `${String(Math.max(...runs.map((run) => run[name]))).padStart(width)}`;
  console.log(`${what.padEnd(48)} ${column('longest', 5)} ms  ${column('count', 5)}  ${column('over100', 5)}`);
}
