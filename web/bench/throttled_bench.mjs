// The playground on a slow machine: Chromium's CPU throttled 4× (as DevTools
// does), the longest main-thread task and the number of tasks over 100 ms
// while loading the page, stepping through 200 instructions on 10^4 cores,
// and typing into a 5,000-line program. Figures, not pass or fail.
//   scripts/build-web.sh && node web/bench/throttled_bench.mjs
import { launch, serve } from '../tests/support.mjs';

const RATE = 4;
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
    const tasks = window.tasks;
    window.tasks = [];
    return { longest: Math.max(0, ...tasks), over100: tasks.filter((task) => task > 100).length, count: tasks.length };
  });
}

const report = (what, { longest, over100, count }) =>
  console.log(`${what.padEnd(52)} longest task ${longest.toFixed(0).padStart(4)} ms; ` +
              `${count} over 50 ms, ${over100} over 100 ms`);

async function paste(page, selector, content) {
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
}

console.log(`CPU throttled ${RATE}×`);
try {
  {
    const { page, context } = await throttledPage();
    const started = performance.now();
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready=true]');
    await page.waitForSelector('body[data-busy=false]', { timeout: 120_000 });
    const loaded = performance.now() - started;
    report(`loading to the first result (${loaded.toFixed(0)} ms)`, await taken(page));

    await page.$eval('#cores', (field) => {
      field.value = '10000';
      field.dispatchEvent(new Event('input'));
    });
    await paste(page, '#input', '');
    const program = ['x: id', ...Array.from({ length: 199 },
      (_, i) => `r${i}: ${['+ x 1', 'left x', 'sort x', '* x x'][i % 4]}`)].join('\n');
    await paste(page, '#program', program);
    await taken(page);
    // A step a key press, with a frame between (as a user steps).
    await page.focus('#program .cm-content');
    for (const key of [...Array(100).fill('PageUp'), ...Array(100).fill('PageDown')]) {
      await page.keyboard.down('Alt');
      await page.keyboard.press(key);
      await page.keyboard.up('Alt');
    }
    report('200 steps, 200 instructions on 10^4 cores', await taken(page));
    await context.close();
  }
  {
    const { page, context } = await throttledPage();
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready=true]');
    await page.waitForSelector('body[data-busy=false]', { timeout: 120_000 });
    await paste(page, '#input', '1 2 3 4');
    const lines = ['x: input 1', ...Array.from({ length: 4999 }, (_, i) => `r${i}: + x x   # řádek ${i}`)];
    await paste(page, '#program', lines.join('\n'));
    report('pasting a 5,000-line program', await taken(page));
    // Typing at the end, a key at a time, and the runs that follow.
    await page.evaluate(() => {
      const editor = document.querySelector('#program .cm-content');
      editor.focus();
      const selection = window.getSelection();
      selection.selectAllChildren(editor);
      selection.collapseToEnd();
    });
    await page.keyboard.press('Enter');
    await page.keyboard.type('konec: * x x', { delay: 80 });
    await page.waitForSelector('body[data-busy=false]', { timeout: 120_000 });
    report('typing 13 keys at its end, and the runs after', await taken(page));
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
