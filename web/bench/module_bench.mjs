// The browser module against the native binary on the same workloads, side
// by side in one run: arithmetic over many cores (compute), sorts and shifts
// (order) and a large input file (parsing), each at 1×, 2× and 4× size. The
// module runs through the page's own glue (src/engine.js's run) in node, the
// binary in a folder holding the same two files; both must print the same
// bytes. Figures: the least wall time of five runs each, and module / native.
// Where the release build has bench/without_huge_pages, the binary runs once
// more through it, its memory in small pages as the module's is (the last
// two columns).
//   scripts/build-web.sh && node web/bench/module_bench.mjs [native binary]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { INPUT_FILE, PROGRAM_FILE } from '../src/command.js';
import { run } from '../src/engine.js';
import { root, site } from '../tests/support.mjs';

const REPEATS = 5;
const binary = resolve(process.argv[2] ?? join(root, 'build', 'release', 'cli', 'trevalo'));
const smallPages = join(root, 'build', 'release', 'bench', 'without_huge_pages');
const bytes = readFileSync(join(site, 'trevalo.wasm'));
const module = new WebAssembly.Module(bytes);
const scratch = mkdtempSync(join(tmpdir(), 'trevalo-module-bench-'));

// 250 additions, each of the one before and the core's index.
function compute(scale) {
  let program = 'y0: id\n';
  for (let i = 1; i < 250; i++) program += `y${i}: + y${i - 1} y0\n`;
  return { program: `${program}= y249 y0\n`, input: '', cores: 400_000 * scale };
}

// Sorts of descending values, shifts between them.
function order(scale) {
  const cores = 1_000_000 * scale;
  const program = `x: id\nn: const ${cores}\nr: - n x\ns: sort r\nl: left s\nt: right l\n` +
                  'u: sort t\nv: sort x\nw: left v\n< w u\n';
  return { program, input: '', cores };
}

// Eight input rows of numbers of 1 to 12 digits, both signs.
function parsing(scale) {
  const cores = 250_000 * scale;
  let seed = 7;
  const rows = [];
  for (let row = 0; row < 8; row++) {
    const values = new Array(cores);
    for (let k = 0; k < cores; k++) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      const value = seed % 10 ** (1 + (seed % 12));
      values[k] = seed % 3 === 0 ? -value : value;
    }
    rows.push(values.join(' '));
  }
  return { program: 'a: input 1\nb: input 8\n< a b\n', input: `${rows.join('\n')}\n`, cores: null };
}

function least(times) {
  return Math.min(...times);
}

// The binary on `work`, or through `wrapper` when one is given.
function native(work, wrapper = null) {
  writeFileSync(join(scratch, PROGRAM_FILE), work.program);
  writeFileSync(join(scratch, INPUT_FILE), work.input);
  let args = [...(work.cores ? ['-n', String(work.cores)] : []), PROGRAM_FILE, INPUT_FILE];
  let command = binary;
  if (wrapper) [command, args] = [wrapper, [binary, ...args]];
  const times = [];
  let stdout = null;
  for (let i = 0; i < REPEATS; i++) {
    const started = performance.now();
    const result = spawnSync(command, args, { cwd: scratch, maxBuffer: 1 << 30 });
    times.push(performance.now() - started);
    if (result.status !== 0) throw new Error(`native status ${result.status}: ${result.stderr}`);
    stdout = result.stdout;
  }
  return { time: least(times), stdout };
}

function inModule(work) {
  const args = [...(work.cores ? ['-n', String(work.cores)] : []), PROGRAM_FILE, INPUT_FILE];
  const request = { args, files: [[PROGRAM_FILE, work.program], [INPUT_FILE, work.input]], styles: false };
  const times = [];
  let stdout = null;
  for (let i = 0; i < REPEATS; i++) {
    const started = performance.now();
    const result = run(module, request);
    times.push(performance.now() - started);
    if (result.status !== 0) throw new Error(`module status ${result.status}`);
    stdout = result.stdout;
  }
  return { time: least(times), stdout };
}

console.log(`module: ${(bytes.length / 1024).toFixed(1)} KB, ` +
            `${(gzipSync(bytes, { level: 9 }).length / 1024).toFixed(1)} KB gzipped; ` +
            `native: ${binary.replace(`${root}/`, '')}; least of ${REPEATS} runs`);
const small = existsSync(smallPages);
console.log(['workload'.padEnd(10), 'size', 'module ms', 'native ms', 'ratio',
             ...(small ? ['small pages ms', 'ratio'] : [])].join('  '));
try {
  for (const [name, workload] of [['compute', compute], ['order', order], ['parsing', parsing]]) {
    for (const scale of [1, 2, 4]) {
      const work = workload(scale);
      const a = inModule(work);
      const b = native(work);
      const c = small ? native(work, smallPages) : null;
      for (const other of [b, c]) {
        if (other && Buffer.compare(Buffer.from(a.stdout), other.stdout) !== 0) {
          throw new Error(`${name} ${scale}×: the module's output differs from the binary's`);
        }
      }
      console.log([
        name.padEnd(10), `${scale}×`.padStart(4), a.time.toFixed(0).padStart(9),
        b.time.toFixed(0).padStart(9), (a.time / b.time).toFixed(2).padStart(5),
        ...(c ? [c.time.toFixed(0).padStart(14), (a.time / c.time).toFixed(2).padStart(5)] : []),
      ].join('  '));
    }
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
