// The analysis the page's worker takes from the module (src/engine.js), under
// node: a long program that runs hands over records of its results, not a
// JSON entry apiece, and they hold the values the run computes, the moves of
// lefts, rights and sorts and their texts.
//   node --test web/tests/analysis.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { INPUT_FILE, PROGRAM_FILE, wordsOf } from '../src/command.js';
import { analyze, linePlaces, movesText, run, valuesText } from '../src/engine.js';
import {
  REFERENCE, labelledInstruction, operandOf, reference, referencesOn, resultOf, resultValues,
  rowValues,
} from '../src/sites.js';
import { site } from './support.mjs';

const module = new WebAssembly.Module(readFileSync(join(site, 'trevalo.wasm')));
const INPUT = '1 2 3 4\n5 6 7 8\n';

function requestOf(program, input = INPUT) {
  const args = wordsOf({ cores: '', mode: 'plain', resolve: false, comments: false });
  return { args, files: [[PROGRAM_FILE, program], [INPUT_FILE, input]], styles: false };
}

// The JSON texts trevalo_analyze and trevalo_analysis_run leave (their
// bytes together), and the analysis as the page reads it.
function analysed(program) {
  let json = 0;
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = class extends Instance {
    get exports() {
      const exports = super.exports;
      const measured = (name) => () => {
        const address = exports[name]();
        json += exports.trevalo_json_size();
        return address;
      };
      return {
        ...exports,
        trevalo_analyze: measured('trevalo_analyze'),
        trevalo_analysis_run: measured('trevalo_analysis_run'),
      };
    }
  };
  try {
    return { analysis: analyze(module, requestOf(program)), json };
  } finally {
    WebAssembly.Instance = Instance;
  }
}

test('a long program that runs hands over its results as records, the JSON stays small', () => {
  // 20,000 results, each read by the next; labels, so that no line has a hint.
  const lines = ['r0: input 1', 'r1: input 2'];
  for (let i = 2; i < 20_000; i++) lines.push(i % 2 ? `r${i}: copy r${i - 1}` : `r${i}: + r${i - 1} r${i - 2}`);
  const program = `${lines.join('\n')}\n`;
  const { analysis, json } = analysed(program);
  assert.equal(analysis.errors.length, 0);
  assert.equal(analysis.run, 'ran');
  assert.equal(analysis.results, 20_000);
  assert.ok(json < 4_000, `JSON of ${json} bytes for 20,000 results`);
  // The last result is what the run prints.
  const printed = new TextDecoder().decode(run(module, requestOf(program)).stdout).trim();
  assert.equal(rowValues(analysis, analysis.inputs + analysis.results - 1).join(' '), printed);
  assert.equal(valuesText(module, resultValues(analysis, analysis.results - 1), analysis.cores), printed);
  assert.equal(resultValues(analysis, analysis.results), null);
});

test('past the cap, the editor counts what is left out, the list of errors only the errors', () => {
  // Notes only: 1,200 references by number, each a note, and no error.
  const notes = ['x: input 1', ...Array.from({ length: 1_200 }, () => 'copy 1')].join('\n');
  const { analysis: quiet } = analysed(notes);
  assert.equal(quiet.errors.length, 0);
  assert.equal(quiet.leftOut.message, 'a 200 dalších poznámek (ukazuje se prvních 1000)');
  assert.equal(quiet.leftOut.error, false);
  assert.equal(quiet.leftOut.errorsMessage, undefined);
  // Errors past the cap: the list names only them.
  const faulty = Array.from({ length: 1_500 }, (_, i) => `r${i}: + x${i} 1`).join('\n');
  const { analysis: loud } = analysed(faulty);
  assert.equal(loud.errors.length, 1_000);
  assert.equal(loud.leftOut.error, true);
  assert.equal(loud.leftOut.errorsMessage, 'a 500 dalších chyb (ukazuje se prvních 1000)');
  assert.match(loud.leftOut.message, /^a 500 dalších chyb/);
});

test('the moves of lefts, rights and sorts come with each result, the others move nothing', () => {
  const program = 'a: input 1\nb: input 2\nc: + a b\nd: left c\ne: right a\nf: sort e\n';
  const { analysis } = analysed(program);
  assert.deepEqual([analysis.inputs, analysis.results, analysis.width, analysis.moved, analysis.cores], [2, 6, 4, 3, 4]);
  assert.deepEqual(rowValues(analysis, 1), ['5', '6', '7', '8']);
  const results = Array.from({ length: analysis.results }, (_, index) => resultOf(analysis, index));
  assert.deepEqual(results.map(({ first }) => first.join(' ')),
                   ['1 2 3 4', '5 6 7 8', '6 8 10 12', '12 6 8 10', '2 3 4 1', '2 3 4 1']);
  assert.deepEqual(results.map(({ sources }) => sources.join(' ')), ['', '', '', '3 0 1 2', '1 2 3 0', '']);
  assert.deepEqual(results.map(({ order }) => order.join(' ')), ['', '', '', '', '', '3 0 1 2']);
  const said = results.map((result) => movesText(module, result, analysis.cores));
  assert.equal(said[2], 'instrukce hodnoty mezi jádry nepřesouvá');
  assert.equal(said[3], 'hodnoty se posunuly o 1 jádro doprava; jádro 0 dostalo hodnotu jádra 3');
  assert.match(said[4], /^hodnoty se posunuly o 1 jádro doleva/);
  assert.equal(said[5], 'hodnoty zůstaly na svých jádrech, pořadí jader je teď 3 0 1 2');
});

test('values beyond 2^53 keep every digit, and a run too large has none', () => {
  const { analysis } = analysed('a: input 1\nb: + a a\n');
  assert.deepEqual(rowValues(analysis, 3), ['2', '4', '6', '8']);
  const big = analyze(module, requestOf('a: input 1\n', '9007199254740993 -9223372036854775808\n'));
  assert.deepEqual(rowValues(big, big.inputs), ['9007199254740993', '-9223372036854775808']);
  const wide = `${Array.from({ length: 2_000_000 }, () => '1').join(' ')}\n`;
  const large = analyze(module, requestOf('a: input 1\nb: + a a\n', wide));
  assert.equal(large.run, 'too_large');
  assert.equal(large.results, 0);
  assert.equal(resultValues(large, 0), null);
});

test('a label names the first instruction on its line or below; a line\'s references, their operands and instructions\' lines', () => {
  const program = 'a:\n# note\nb: c: input 1\n\nd: copy a\ncopy 2\n+ c 1\ne:\n';
  const { analysis } = analysed(program);
  const lines = program.split('\n');
  const named = lines.flatMap((text, i) =>
    linePlaces(module, text).labels.map(() => labelledInstruction(analysis.instructions, i + 1)));
  assert.deepEqual(named, [0, 0, 0, 1, -1]);
  // The references of each line, found from the instruction on it, with the
  // word each is written as.
  const references = [];
  for (let line = 1; line <= 8; line++) {
    const { words } = linePlaces(module, lines[line - 1]);
    const [from, end] = referencesOn(analysis, line);
    for (let i = from; i < end; i++) {
      const fields = reference(analysis, i);
      const [begin, to] = words[1 + fields.operand];
      references.push([line, lines[line - 1].slice(begin, to), fields.index, fields.input, fields.byLabel, fields.targetLine]);
    }
  }
  assert.equal(references.length, analysis.references.length / REFERENCE.size);
  assert.deepEqual(references, [
    [3, '1', 0, true, false, 0], [5, 'a', 0, false, true, 3], [6, '2', 1, false, false, 5],
    [7, 'c', 0, false, true, 3], [7, '1', 0, false, false, 3],
  ]);
});

test('a line\'s places are read as the library splits it: valid labels, then the words', () => {
  const places = (text) => linePlaces(module, text);
  assert.deepEqual(places('b: c: input 1  # x: y'), { labels: [[0, 1], [3, 4]], words: [[6, 11], [12, 13]] });
  assert.deepEqual(places('1: x :copy\ta'), { labels: [[3, 4]], words: [[6, 10], [11, 12]] });
  assert.deepEqual(places('# only a comment'), { labels: [], words: [] });
  // Byte ranges of the UTF-8.
  assert.deepEqual(places('čas: copy čas'), { labels: [[0, 4]], words: [[6, 10], [11, 15]] });
});

test('records are read from the memory as it stands after the call that wrote them', () => {
  // Every call for records grows the memory first, as a call that needs room
  // for its piece does: a view of the memory taken before it would be of a
  // buffer let go.
  const Instance = WebAssembly.Instance;
  WebAssembly.Instance = class extends Instance {
    get exports() {
      const exports = super.exports;
      return {
        ...exports,
        trevalo_records(kind, count) {
          exports.memory.grow(1);
          return exports.trevalo_records(kind, count);
        },
      };
    }
  };
  let analysis;
  try {
    analysis = analyze(module, requestOf('a: input 1\nb: + a 1\nc: left b\n'));
  } finally {
    WebAssembly.Instance = Instance;
  }
  assert.deepEqual([...analysis.referenceFlags], [2, 1, 4, 1]);
  assert.deepEqual([0, 1, 2, 3].map((i) => operandOf(analysis, i)), [0, 0, 1, 0]);
  assert.deepEqual(rowValues(analysis, 3), ['2', '4', '6', '8']);
  assert.deepEqual(resultOf(analysis, 2).sources, [3, 0, 1, 2]);
});
