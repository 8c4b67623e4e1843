// The analysis behind the page's editor on hostile programs, as the page's
// worker asks for it (src/engine.js's analyze: a fresh instance, the command
// line and the two texts handed over, trevalo_analyze and its records, then
// trevalo_analysis_run and its records, their JSON read back):
// the time of the module's call and of the whole step, the instance's memory,
// the size of the JSON and of what the analysis holds once read (its objects
// and records, after a collection), at 1×, 2× and 4× of 256 KiB of program
// text. The worker's peak is at most the instance's memory, the JSON text
// (read while the instance still stands) and what the analysis holds. The
// instance's memory is its heap's end, which counts the whole stack below the
// heap (web/CMakeLists.txt); the pages of it that no call reaches are
// never touched and take no memory, so the stack as deep as the calls went
// is given too, and the peak with the stack counted so. The time and memory
// should grow with the text, no faster; the aims at 1 MiB are under 1 s and
// under 10 times the text in memory. The last column is the peak of the
// command line's run the worker makes next, over the text.
//   scripts/build-web.sh && node web/bench/analysis_bench.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { INPUT_FILE, PROGRAM_FILE, wordsOf } from '../src/command.js';
import { analyze, run } from '../src/engine.js';
import { SHOWN_BYTES } from '../src/output.js';
import { site } from '../tests/support.mjs';

const REPEATS = 5;
setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc');
const SIZES = [256 << 10, 512 << 10, 1 << 20];
const INPUT = '1 2 3 4\n5 6 7 8\n';
const ARGS = wordsOf({ cores: '', mode: 'plain', resolve: false, comments: false });
// The module's stack: the first bytes of its memory (the linker's stack-first),
// up to the address the module exports.
let STACK = 0;
const UNTOUCHED = 0xA5A5A5A5;
const PAGE = 4096;

// Lines of `line(i)` for i = 0, 1, ... until the text has `bytes` bytes.
function repeated(bytes, line, text = '') {
  for (let i = 0; text.length < bytes; i++) text += line(i);
  return text;
}

const SHAPES = [
  // Numbers where labels go, all on one line: every one an error.
  ['invalid labels, one line', (bytes) => `${'1: '.repeat(Math.ceil(bytes / 3))}id\n`],
  ['labels, one line', (bytes) => `${repeated(bytes, (i) => `l${i}: `)}id\ncopy l0\n`],
  // As many labels as references to labels that are not defined, each name
  // a near miss of many others (same length, one or two letters apart).
  ['undefined labels', (bytes) => {
    const labels = repeated(bytes / 2, (i) => `v${100_000 + i}: const 1\n`);
    const count = labels.split('\n').length - 1;
    return repeated(bytes, (i) => `copy w${100_000 + (i % count)}\n`, labels);
  }],
  // One instruction of 50,000 characters under 2,000 labels, named by a bare
  // number on every line below.
  ['bare numbers, long instr.', (bytes) => {
    const head = Array.from({ length: 2_000 }, (_, i) => `n${i}: `).join('');
    return `${repeated(bytes, () => 'copy 1\n', `${head}const${' '.repeat(50_000)}1\n`)}copy `;
  }],
  // A fault on every line: an unknown name, a surplus operand, a number out
  // of range, a reference ahead, an undefined label.
  ['faulty lines', (bytes) => repeated(bytes, (i) => [
    'sortt 1\n', '+ 1 1 1\n', 'const 99999999999999999999\n', `copy ${i + 5}\n`, 'copy hodnta\n',
  ][i % 5])],
  // A program without faults that runs on the input's 4 cores: a result for
  // every line, each one a row of the step-by-step view.
  ['valid, 4 cores', (bytes) => repeated(
    bytes, (i) => (i % 2 ? `copy ${i + 2}\n` : `+ ${i + 2} 1\n`), 'input 1\ninput 2\n')],
];

// CPU time (user and system) of this process: the machine may be busy.
const milliseconds = ({ user, system }) => (user + system) / 1000;

// Records the instance engine.js makes, and times its trevalo_analyze and
// trevalo_analysis_run (the run, once the records are taken).
let measured = null;
class MeasuredInstance extends WebAssembly.Instance {
  #exports = null;

  get exports() {
    if (this.#exports) return this.#exports;
    const exports = super.exports;
    STACK = exports.__stack_high.value;
    const record = { milliseconds: 0, memory: 0, json: 0, stack: 0 };
    measured = record;
    // A mark on every word of the stack, before any call: the words still
    // marked after the analysis are those no call reached.
    new Uint32Array(exports.memory.buffer, 0, STACK / 4).fill(UNTOUCHED);
    const timed = (name) => () => {
      const started = process.cpuUsage();
      const address = exports[name]();
      record.milliseconds += milliseconds(process.cpuUsage(started));
      // The allocator's heap only grows: its end is the instance's peak
      // (the memory past it is reserved, never touched).
      record.memory = exports.trevalo_heap_end();
      record.json += exports.trevalo_json_size();
      const stack = new Uint32Array(exports.memory.buffer, 0, STACK / 4);
      const deepest = stack.findIndex((word) => word !== UNTOUCHED);
      record.stack = Math.ceil((STACK - 4 * deepest) / PAGE) * PAGE;
      return address;
    };
    this.#exports = {
      ...exports,
      trevalo_analyze: timed('trevalo_analyze'),
      trevalo_analysis_run: timed('trevalo_analysis_run'),
    };
    return this.#exports;
  }
}
WebAssembly.Instance = MeasuredInstance;

const module = new WebAssembly.Module(readFileSync(join(site, 'trevalo.wasm')));
// The least of the runs: what the machine's other work adds is noise.
const least = (values) => Math.min(...values);

function measure(program) {
  const request = { args: ARGS, files: [[PROGRAM_FILE, program], [INPUT_FILE, INPUT]], styles: false };
  const calls = [];
  const steps = [];
  let record = null;
  for (let i = 0; i < REPEATS; i++) {
    const started = process.cpuUsage();
    const analysis = analyze(module, request);
    steps.push(milliseconds(process.cpuUsage(started)));
    if (analysis === null) throw new Error('the analysis did not finish');
    record = measured;
    calls.push(record.milliseconds);
  }
  // What the analysis holds once the instance is gone.
  collect();
  collect();
  const before = process.memoryUsage();
  let analysis = analyze(module, request);
  collect();
  collect();
  const after = process.memoryUsage();
  const held = after.heapUsed - before.heapUsed + after.arrayBuffers - before.arrayBuffers;
  analysis = null;
  return {
    call: least(calls), step: least(steps), memory: record.memory, json: record.json, held,
    stack: record.stack,
  };
}

// The command line's run the worker makes of the same program after the
// analysis, as it makes it (standard error kept as far as the page shows
// it): the instance's heap end, and what it wrote, which stands twice (the
// pieces as written and then joined).
function measureRun(program) {
  const request = {
    args: ARGS, files: [[PROGRAM_FILE, program], [INPUT_FILE, INPUT]], styles: true, terminal: true,
    errorBytes: SHOWN_BYTES,
  };
  let instance = null;
  const Previous = WebAssembly.Instance;
  WebAssembly.Instance = class extends WebAssembly.Instance {
    get exports() {
      instance = super.exports;
      return instance;
    }
  };
  try {
    const { stdout, stderr } = run(module, request);
    return instance.trevalo_heap_end() + 2 * (stdout.length + stderr.length);
  } finally {
    WebAssembly.Instance = Previous;
  }
}

const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
const baseline = measure('').memory;
console.log(`an instance analysing an empty program: ${mib(baseline)} MiB of memory; ` +
            `least time of ${REPEATS} fresh instances`);
console.log(['shape'.padEnd(26), 'text KiB', ' call ms', ' step ms', 'memory MiB', 'mem/text',
             'JSON KiB', 'JSON/text', 'held MiB', 'peak/text', 'stack KiB', 'touched/text',
             'run/text'].join('  '));
for (const [name, shape] of SHAPES) {
  for (const size of SIZES) {
    const program = shape(size);
    const bytes = Buffer.byteLength(program);
    const { call, step, memory, json, held, stack } = measure(program);
    const peak = memory + json + held;
    console.log([
      name.padEnd(26), (bytes / 1024).toFixed(0).padStart(8), call.toFixed(0).padStart(8),
      step.toFixed(0).padStart(8), mib(memory).padStart(10), (memory / bytes).toFixed(1).padStart(8),
      (json / 1024).toFixed(0).padStart(8), (json / bytes).toFixed(1).padStart(9),
      mib(held).padStart(8), (peak / bytes).toFixed(1).padStart(9),
      (stack / 1024).toFixed(0).padStart(9), ((peak - STACK + stack) / bytes).toFixed(1).padStart(12),
      (measureRun(program) / bytes).toFixed(1).padStart(8),
    ].join('  '));
  }
}
