// The module's stack is small (web/CMakeLists.txt), as every page of it the
// calls reach is memory the worker holds: here every entry point the page
// uses, on the shipped examples and on hostile programs, inputs and bundles,
// stays well within it. Its words are marked before the first call; those
// still marked after it are those no call reached.
//   node --test web/tests/stack.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { INPUT_FILE, PROGRAM_FILE, wordsOf } from '../src/command.js';
import {
  analyze, attempt, guideSections, instructionHelp, linePlaces, run, sectionMentions, stripValues,
  valuesText,
} from '../src/engine.js';
import { parseBundle } from '../src/exercise.js';
import { check } from '../src/exercise_engine.js';
import { site } from './support.mjs';

const module = new WebAssembly.Module(readFileSync(join(site, 'trevalo.wasm')));
const MARK = 0xA5A5A5A5;

// Every instance made while `calls` runs, its stack marked before its first call.
function instancesOf(calls) {
  const made = [];
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = class extends Instance {
    #exports = null;

    get exports() {
      if (this.#exports) return this.#exports;
      this.#exports = super.exports;
      const stack = this.#exports.__stack_high.value;
      new Uint32Array(this.#exports.memory.buffer, 0, stack / 4).fill(MARK);
      made.push(this.#exports);
      return this.#exports;
    }
  };
  try {
    calls();
  } finally {
    WebAssembly.Instance = Instance;
  }
  return made;
}

// How deep the stack of `exports` went, in bytes (it grows down from its top).
function depth(exports) {
  const stack = exports.__stack_high.value;
  const deepest = new Uint32Array(exports.memory.buffer, 0, stack / 4).findIndex((word) => word !== MARK);
  return deepest < 0 ? 0 : stack - 4 * deepest;
}

const examples = JSON.parse(readFileSync(join(site, 'examples.json'), 'utf8'));
const PROGRAMS = [
  ...examples.map(({ program, input }) => [program, input ?? '1 2 3 4\n']),
  ['input 1\nsort 1\nleft 2\nright 3\n+ 4 1\n',
   `${Array.from({ length: 10_000 }, (_, i) => (i * 7919) % 10_007).join(' ')}\n`],
  [`const${' '.repeat(1 << 20)}1\n`, '1\n'],
  [`${Array.from({ length: 50_000 }, (_, i) => `l${i}: `).join('')}id\ncopy l0\n`, '1\n'],
  [`input 1\n${Array.from({ length: 30_000 }, (_, i) => `if ${i + 1} ${i + 1} 1\n`).join('')}`, '1 2 3\n'],
  ['const 99999999999999999999999999999\n'.repeat(20_000), '1\n'],
  ['čšř: ﷽ 𝕏𝕐 inptu 1\n'.repeat(5_000), '1\n'],
  ['sortt 1\n+ 1 1 1\ncopy hodnta\n'.repeat(30_000), '1\n'],
  ['input 1\n+ 1 1\n', `${Array.from({ length: 200 }, (_, i) => i * 1e12).join(' ')}\n`.repeat(2_000)],
  ['input 1\n', '1 2 x\n'],
];

test('every entry point stays within a quarter of the stack', () => {
  const bundles = readdirSync(join(site, 'ukoly'))
    .map((name) => parseBundle(readFileSync(join(site, 'ukoly', name), 'utf8')));
  // Nested far deeper than any bundle: the reader must not recurse on it.
  const nested = [['[', ']'], ['{"a":', '}']].map(([open, close]) =>
    `{"format":${open.repeat(100_000)}1${close.repeat(100_000)}}`);
  const made = instancesOf(() => {
    for (const [program, input] of PROGRAMS) {
      const files = [[PROGRAM_FILE, program], [INPUT_FILE, input]];
      for (const mode of ['plain', 'table', 'csv']) {
        const args = wordsOf({ cores: '', mode, resolve: mode !== 'plain', comments: true });
        run(module, { args, files, styles: true, terminal: true });
      }
      const request = { args: wordsOf({ cores: '', mode: 'plain', resolve: false, comments: false }), files };
      const analysis = analyze(module, request);
      stripValues(module, request);
      linePlaces(module, program.slice(0, program.indexOf('\n')));
      sectionMentions(module, program);
      if (analysis?.values?.length > 0) valuesText(module, analysis.values.subarray(0, analysis.width), 4);
      for (const bundle of bundles) check(module, bundle, program, 3, 'Žák');
    }
    instructionHelp(module);
    guideSections(module);
    for (const text of nested) {
      attempt(module, null, (exports) => {
        const bytes = new TextEncoder().encode(text);
        const address = exports.trevalo_alloc(bytes.length);
        new Uint8Array(exports.memory.buffer, address, bytes.length).set(bytes);
        exports.trevalo_exercise_bundle(address, bytes.length, 0);
        return 0;
      });
    }
  });
  assert.ok(made.length > 10 * PROGRAMS.length);
  const stack = made[0].__stack_high.value;
  const deepest = Math.max(...made.map(depth));
  // The marks were reached: the measure itself works.
  assert.ok(deepest > 1024, `the deepest call took ${deepest} bytes`);
  assert.ok(deepest <= stack / 4, `the deepest call took ${deepest} of ${stack} bytes`);
});
