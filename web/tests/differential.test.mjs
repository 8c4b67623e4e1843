// The browser build against the native binary: for every example, the fuzz
// corpora, typed command lines and a few thousand generated programs and
// inputs, the module run through the page's own glue (src/engine.js, the
// command line built as src/command.js builds it from the switches) must give
// the native binary's standard output, standard error and status byte for
// byte, plain, as a styled table (-t with styles forced) and as CSV (-c). The
// native binary runs in a folder holding the page's two files under their
// names, with the same words.
//   TREVALO_BIN=build/dev/cli/trevalo node --test web/tests/differential.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { Text } from '@codemirror/state';
import { INPUT_FILE, PROGRAM_FILE, wordsOf } from '../src/command.js';
import { run } from '../src/engine.js';
import { BytePositions } from '../src/positions.js';
import { root, site } from './support.mjs';

// Absolute: the binary runs in folders of its own.
const binary = resolve(process.env.TREVALO_BIN ?? join(root, 'build', 'dev', 'cli', 'trevalo'));
const module = new WebAssembly.Module(readFileSync(join(site, 'trevalo.wasm')));
const scratch = mkdtempSync(join(tmpdir(), 'trevalo-differential-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const MODES = [
  { mode: 'plain', styles: false },
  { mode: 'table', styles: true },
  { mode: 'csv', styles: false },
];

let jobs = 0;

// The request of the page for `base` ({ program, input, and either the
// switches cores, resolve, comments or the words args }) in `mode`.
function requestOf(base, { mode, styles }) {
  const args = base.args ?? wordsOf({ cores: base.cores, mode, resolve: base.resolve, comments: base.comments });
  return { args, files: [[PROGRAM_FILE, base.program], [INPUT_FILE, base.input]], styles };
}

// The native binary on `request` in `folder`, which holds its files.
function native(request, folder) {
  // Only PATH stays; styles are forced exactly when the page asks for them.
  const env = { PATH: process.env.PATH };
  if (request.styles) env.CLICOLOR_FORCE = '1';
  return new Promise((resolve) => {
    const child = spawn(binary, request.args, {
      argv0: 'trevalo', cwd: folder, env, stdio: ['ignore', 'pipe', 'pipe'],
    });
    const stdout = [];
    const stderr = [];
    child.stdout.on('data', (chunk) => stdout.push(chunk));
    child.stderr.on('data', (chunk) => stderr.push(chunk));
    child.on('close', (status) => {
      resolve({ stdout: Buffer.concat(stdout), stderr: Buffer.concat(stderr), status });
    });
  });
}

// Compares each [label, base] in every mode (`modes`), a few native runs at
// a time; returns the number of comparisons.
async function compare(cases, modes = MODES) {
  let next = 0;
  let compared = 0;
  const worker = async () => {
    while (next < cases.length) {
      const [label, base] = cases[next++];
      const folder = join(scratch, String(jobs++));
      mkdirSync(folder);
      writeFileSync(join(folder, PROGRAM_FILE), base.program);
      writeFileSync(join(folder, INPUT_FILE), base.input);
      for (const mode of modes) {
        const request = requestOf(base, mode);
        const expected = await native(request, folder);
        const actual = run(module, request);
        const context = `${label} (${mode.mode ?? 'as typed'}): ${JSON.stringify(request).slice(0, 400)}`;
        assert.equal(actual.status, expected.status, `status of ${context}`);
        assert.equal(Buffer.from(actual.stderr).toString('utf8'), expected.stderr.toString('utf8'),
                     `stderr of ${context}`);
        assert.ok(Buffer.from(actual.stdout).equals(expected.stdout), `stdout of ${context}`);
        compared++;
      }
      rmSync(folder, { recursive: true });
    }
  };
  await Promise.all(Array.from({ length: 4 }, worker));
  return compared;
}

// A small deterministic generator (mulberry32), so a failure repeats.
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n) => Math.floor(next() * n);
  const pick = (list) => list[below(list.length)];
  return { next, below, pick };
}

const NUMBERS = ['0', '1', '-1', '2', '7', '-13', '+5', '42', '9223372036854775807',
                 '-9223372036854775808', '9223372036854775808', '00', '1x', '٣'];
const NAMES = ['const', 'id', 'input', 'copy', '+', '-', '*', '/', '%', '|', '&', '^', '=', '!=',
               '<', '>', '<=', '>=', 'if', 'left', 'right', 'sort', 'konst', 'Sort', ''];
const LABELS = ['a', 'b', 'x_1', 'čas', '_', '漢字', 'y', '1x', '12', 'a b', 'é\u0301', ''];
const ODD = ['\t', '\u00a0', '\u3000', '\u2028', '\x1b[31m', '\x07', '\r', '\u200b', '🙂', 'ｗ'];

const VALID_NAMES = NAMES.slice(0, 22);
const VALID_LABELS = LABELS.slice(0, 7);
const ARITY = { const: 1, id: 0, input: 1, copy: 1, if: 3, left: 1, right: 1, sort: 1 };

// A program for `rows` input rows. A careful one (half of them) uses valid
// names, labels, counts and references only, so that it runs; the others mix
// in every kind of mistake.
function generatedProgram(g, rows, careful) {
  const lines = [];
  const labels = [];
  const count = careful ? 1 + g.below(8) : g.below(9);
  const mistake = (p) => !careful && g.next() < p;
  let instructions = 0;
  for (let line = 0; line < count; line++) {
    if (g.next() < 0.1) {
      lines.push(g.next() < 0.5 ? '' : `# ${g.pick(['komentář', 'note ' + g.pick(ODD)])}`);
      continue;
    }
    const words = [];
    if (g.next() < 0.5) {
      const label = mistake(0.3) ? g.pick(LABELS) : g.pick(VALID_LABELS);
      labels.push(label);
      words.push(`${label}:`);
    }
    let name = mistake(0.1) ? g.pick(NAMES) : g.pick(VALID_NAMES);
    if (instructions === 0 && careful && ARITY[name] === undefined) name = g.pick(['id', 'const']);
    if (careful && name === 'input' && rows === 0) name = 'id';
    const operands = [];
    const arity = mistake(0.1) ? g.below(4) : ARITY[name] ?? 2;
    for (let k = 0; k < arity; k++) {
      if (mistake(0.1)) operands.push(g.pick([...NUMBERS, ...LABELS]));
      else if (name === 'const') operands.push(g.pick(NUMBERS.slice(0, 10)));
      else if (name === 'input') operands.push(String(1 + g.below(Math.max(rows, 1))));
      else if (g.next() < 0.4 && labels.length && instructions > 0) operands.push(labels.at(-1 - g.below(Math.min(labels.length, 2)) ));
      else operands.push(String(1 + g.below(Math.max(instructions, 1))));
    }
    words.push([name, ...operands].join(mistake(0.1) ? g.pick(ODD) : ' '));
    if (g.next() < 0.2) words.push(`# ${g.pick(['x', 'č', g.pick(ODD)])}`);
    lines.push(words.join(' '));
    instructions++;
  }
  return lines.join(g.next() < 0.8 ? '\n' : '\r\n') + (g.next() < 0.7 ? '\n' : '');
}

function generatedInput(g, rows, columns, careful) {
  if (rows === 0) return g.next() < 0.5 ? '' : '\n  \n';
  const lines = [];
  for (let row = 0; row < rows; row++) {
    const width = careful || g.next() < 0.9 ? columns : g.below(7);
    const values = [];
    for (let k = 0; k < width; k++) {
      values.push(careful || g.next() < 0.93 ? String(g.below(201) - 100) : g.pick(NUMBERS));
    }
    lines.push(values.join(g.next() < 0.9 ? ' ' : g.pick(['  ', '\t', '\u00a0'])));
  }
  return lines.join('\n') + (g.next() < 0.8 ? '\n' : '');
}

function generatedCores(g, rows, columns, careful) {
  const r = g.next();
  if (careful) return rows > 0 && r < 0.8 ? '' : String(rows > 0 ? columns : g.below(7));
  if (r < 0.6) return '';
  if (r < 0.9) return String(g.below(7));
  return g.pick(['abc', '-1', '+3', ' 5', '4 ', '0x10', '18446744073709551616', '٣']);
}

const decoder = new TextDecoder('utf-8', { fatal: true });
const utf8 = (bytes) => {
  try {
    return decoder.decode(bytes);
  } catch {
    return null;  // the page can hold no invalid text
  }
};

// A typed command line, with styles and without.
const AS_TYPED = [{ styles: false }, { styles: true }];

test('every example, as shipped and in every mode', async () => {
  const folder = join(root, 'examples');
  const cases = [];
  const shipped = [];
  for (const file of readdirSync(folder).filter((name) => name.endsWith('.trv'))) {
    const name = file.slice(0, -4);
    const read = (suffix) => (existsSync(join(folder, name + suffix))
      ? readFileSync(join(folder, name + suffix), 'utf8') : '');
    const args = read('.args').split('\n').map((line) => line.trim()).filter(Boolean);
    const texts = { program: read('.trv'), input: read('.in') };
    shipped.push([`${name} as shipped`, { ...texts, args: [...args, PROGRAM_FILE, INPUT_FILE] }]);
    for (const flags of [{ resolve: false, comments: false }, { resolve: args.includes('-r'), comments: args.includes('-i') }, { resolve: true, comments: true }]) {
      cases.push([name, { ...texts, cores: '', ...flags }]);
    }
  }
  const compared = await compare(cases) + await compare(shipped, AS_TYPED);
  assert.ok(compared >= 7 * 3 * 3 + 7 * 2, `${compared} comparisons`);
});

test('command lines as typed', async () => {
  const texts = { program: 'x: input 1\ny: + x x   # dvakrát\n', input: '1 2 3\n' };
  const P = PROGRAM_FILE;
  const I = INPUT_FILE;
  const lines = [
    [], ['-h'], ['--help', 'x'], ['-rh'], ['-x', '-h'], [P], [P, I], ['--', P, I],
    ['-tc', P, I], ['-ct', P, I], ['-t', '-t', P, I], ['-ri', '-t', P, I], ['--comments', P, I, '--resolve'],
    ['--cores=3', P], ['-n3', P], ['-n=3', P], ['--cores', '3', P], ['-n', '+4', P], ['-n', '004', P],
    ['-n', '2', '-n', '3', P], ['-n', '0', P], ['-n', '18446744073709551616', P], ['-n', '-4', P], ['-n', '--table', P], ['--cores=', P],
    ['-n=', P], ['-nr', P], ['-rn', '4', P], ['-n'], ['--cores'], ['-x', P], ['--tab', P], ['--Table', P],
    ['--table=1', P], ['-t=1', P], ['--foo=1', P], ['-tx', P], ['-=', P], ['-ž', P], ['--jádra', P],
    [P, I, 'navíc'], ['chybi.txt'], [P, 'chybi.in'], ['--', '-t'], ['-'], [I, P], [P, P], ['-c', P, P],
    ['-t', 'a b.txt'], ['-n', '2 ', P], ['-n', '٣', P], ['-n', '\u001b[31m5', P],
  ];
  const cases = lines.map((args) => [JSON.stringify(args), { ...texts, args }]);
  await compare(cases, AS_TYPED);
});

// Long rows take the input reader's block path (16 bytes at a time); numbers
// of every length up to 20 digits, both signs, every blank between them, and
// a value whose digits run across a block's end. Texts whose UTF-8 is longer
// than their UTF-16 length at either end or throughout (the page writes
// them into the module's memory sized by that length first).
test('long rows of numbers, and texts longer in UTF-8 than in UTF-16', async () => {
  const g = generator(31);
  const rows = [];
  for (let row = 0; row < 3; row++) {
    const values = [];
    for (let k = 0; k < 400; k++) {
      const digits = 1 + g.below(20);
      let value = String(1 + g.below(9));
      while (value.length < digits) value += String(g.below(10));
      values.push(g.pick(['', '', '-', '+']) + value);
    }
    rows.push(values.map((value, k) => (k === 0 ? value : g.pick([' ', ' ', '\t', '  ', '\u00a0', '\u3000']) + value)).join(''));
  }
  const input = `${rows.join('\r\n')}\n`;
  const program = 'a: input 1\nb: input 2\nc: + a b\nd: input 3\n< c d\n';
  const cases = [
    ['long rows', { program, input, cores: '', resolve: false, comments: false }],
    ['long rows, 300 cores', { program, input, cores: '300', resolve: true, comments: true }],
  ];
  const odd = ['č', '🙂', '\uD800', '\uDC00x', 'ｗ', '\u00a0'];
  for (const [i, mark] of odd.entries()) {
    const comment = `# ${mark.repeat(1 + 7 * i)}\n`;
    cases.push([`program ${i}`, { program: `${comment}x: input 1\ny: sort x # ${mark}\n${mark}`, input: '3 1 2\n', cores: '', resolve: false, comments: true }]);
    cases.push([`input ${i}`, { program: 'x: input 1\n', input: `${mark}1 2\n${'4 '.repeat(i)}${mark}`, cores: '', resolve: false, comments: false }]);
    cases.push([`input text ${i}`, { program: 'x: input 1\n', input: `1${mark}2 3\n`, cores: '', resolve: false, comments: false }]);
  }
  const compared = await compare(cases);
  assert.equal(compared, cases.length * MODES.length);
});

// The module reads an input file in pieces of lines, a little over a million
// UTF-16 units each: rows across pieces, characters longer in UTF-8, a line
// longer than a piece, and faults in a later piece (a token, a short row)
// with their lines.
test('inputs longer than the pieces the module reads them in', async () => {
  const g = generator(47);
  const line = (values, gap = () => ' ') => {
    let text = '';
    for (let k = 0; k < values; k++) text += (k === 0 ? '' : gap()) + String(g.below(1_000_000_000) - 500_000_000);
    return text;
  };
  const rows = [];
  for (let row = 0; row < 6; row++) rows.push(line(40_000, () => g.pick([' ', ' ', ' ', '\u3000', '\t'])));
  const even = `${rows.join('\n')}\n`;
  const long = `${line(150_000, () => g.pick([' ', '\u00a0']))}\n${line(150_000)}`;
  const bad = [...rows.slice(0, 5), `${rows[5]} 1x`].join('\r\n');
  const short = [...rows.slice(0, 5), rows[5].slice(0, rows[5].lastIndexOf(' '))].join('\n');
  const program = 'a: input 1\nb: input 2\nc: + a b\nd: sort c\ne: left d\n';
  const flags = { cores: '', resolve: false, comments: false };
  const cases = [
    ['rows across pieces', { program, input: even, ...flags }],
    ['a line longer than a piece', { program, input: long, ...flags }],
    ['an invalid token in a later piece', { program, input: bad, ...flags }],
    ['a short row in a later piece', { program, input: short, ...flags }],
  ];
  assert.ok(even.length > 2 ** 20 && long.length > 2 ** 20);
  const compared = await compare(cases, [MODES[0]]);
  assert.equal(compared, cases.length);
});

test('a program of many errors, whole and with only the head of its errors kept', async () => {
  // Each error is written as the parse finds it; the page keeps no more of
  // standard error than it shows.
  const program = `${'1: 2: '.repeat(20_000)}id\n${'sortt 1\ncopy hodnta\n+ 1 1 1\n'.repeat(20_000)}`;
  const base = { program, input: '1 2\n', cores: '', resolve: false, comments: false };
  assert.equal(await compare([['many errors', base]]), MODES.length);
  const folder = join(scratch, String(jobs++));
  mkdirSync(folder);
  writeFileSync(join(folder, PROGRAM_FILE), program);
  writeFileSync(join(folder, INPUT_FILE), base.input);
  const request = requestOf(base, MODES[1]);
  const expected = await native(request, folder);
  assert.ok(expected.stderr.length > 4_000_000);
  for (const errorBytes of [0, 1, 8191, 8192, 100_000]) {
    const actual = run(module, { ...request, errorBytes });
    assert.equal(actual.status, expected.status);
    assert.ok(Buffer.from(actual.stderr).equals(expected.stderr.subarray(0, errorBytes)), String(errorBytes));
  }
});

test('core counts as typed, and counts beyond the memory', async () => {
  const program = 'x: id\ny: * x x\nz: sort y\n';
  const flags = { resolve: false, comments: false };
  const cases = ['', '0', '1', '5', '007', 'abc', '-5', '-n', '--help', '-h', '1000000000000',
                 '18446744073709551615', '18446744073709551616']
    .map((cores) => [`cores ${cores}`, { program, input: '', cores, ...flags }]);
  cases.push(['empty program', { program: '', input: '', cores: '', ...flags }]);
  cases.push(['no cores', { program: 'x: id\n', input: '', cores: '', ...flags }]);
  await compare(cases);
});

test('the fuzz corpora', async () => {
  const corpus = (target) => {
    const folder = join(root, 'fuzz', 'corpus', target);
    return readdirSync(folder).map((name) => [name, readFileSync(join(folder, name))]);
  };
  const cases = [];
  for (const [name, data] of corpus('fuzz_run')) {
    if (data.length < 2) continue;
    const cores = data[0] <= 64 ? String(data[0]) : data[0] >= 192 ? String(4032 + 2 * (data[0] - 192)) : '';
    const rest = data.subarray(2);
    const nul = rest.indexOf(0);
    const input = utf8(nul >= 0 ? rest.subarray(0, nul) : new Uint8Array());
    const program = utf8(nul >= 0 ? rest.subarray(nul + 1) : rest);
    if (input === null || program === null) continue;
    cases.push([`fuzz_run/${name}`, { program, input, cores, resolve: (data[1] & 1) !== 0, comments: (data[1] & 2) !== 0 }]);
  }
  for (const [name, data] of corpus('fuzz_parse')) {
    const program = utf8(data.subarray(1));
    if (program === null) continue;
    const rows = Array.from({ length: Math.min(data[0] ?? 0, 4) }, () => '1 2 3').join('\n');
    cases.push([`fuzz_parse/${name}`, { program, input: rows, cores: '', resolve: true, comments: true }]);
  }
  for (const [name, data] of corpus('fuzz_input')) {
    const input = utf8(data.subarray(1));
    if (input === null) continue;
    cases.push([`fuzz_input/${name}`, { program: 'x: input 1\ny: sort x\n', input, cores: '', resolve: false, comments: false }]);
    cases.push([`fuzz_input/${name} -n`, { program: 'x: id\n', input, cores: String(data[0] ?? 0), resolve: false, comments: false }]);
  }
  const compared = await compare(cases);
  assert.ok(compared > 60, `${compared} comparisons`);
});

test('generated programs and inputs', async () => {
  const count = Number(process.env.TREVALO_DIFFERENTIAL_CASES ?? 2000);
  const g = generator(20261216);
  const outcomes = new Map();
  const cases = [];
  for (let i = 0; i < count; i++) {
    const careful = g.next() < 0.5;
    const rows = g.below(4);
    const columns = 1 + g.below(6);
    const request = {
      program: generatedProgram(g, rows, careful),
      input: generatedInput(g, rows, columns, careful),
      cores: generatedCores(g, rows, columns, careful),
      resolve: g.next() < 0.3,
      comments: g.next() < 0.3,
    };
    cases.push([`generated #${i}`, request]);
    const status = run(module, requestOf(request, MODES[0])).status;
    outcomes.set(status, (outcomes.get(status) ?? 0) + 1);
  }
  await compare(cases);
  // The generator must reach successful runs and every kind of failure.
  console.log(`outcomes by status: ${[...outcomes].sort().join(' ')}`);
  for (const status of [0, 1, 2, 3]) assert.ok(outcomes.get(status) > count / 50, `status ${status}: ${[...outcomes]}`);
});

test('byte positions convert to the characters that hold them', () => {
  // Every byte of every line against a count of UTF-8 bytes character by
  // character: ASCII, two-, three- and four-byte characters, and lone
  // surrogates (the encoder writes U+FFFD for them, three bytes).
  const lines = ['', 'x: id', 'ž: 1: ř', 'a\u{1F600}b\u20ACc', '\uD800x\uDC00', 'y\uD83D'];
  const doc = Text.of(lines);
  const positions = new BytePositions(doc);
  const encoder = new TextEncoder();
  for (const [index, text] of lines.entries()) {
    const line = doc.line(index + 1);
    const total = encoder.encode(text).length;
    for (let byte = 0; byte <= total + 1; byte++) {
      // The expected offset: after every character that begins before `byte`.
      let bytes = 0;
      let at = 0;
      for (const character of text) {
        if (bytes >= byte) break;
        bytes += encoder.encode(character).length;
        at += character.length;
      }
      assert.equal(positions.offset(index + 1, byte), line.from + at, `${JSON.stringify(text)} byte ${byte}`);
    }
  }
  assert.deepEqual(positions.range(3, 3, 4), { from: doc.line(3).from + 2, to: doc.line(3).from + 3 });
});
