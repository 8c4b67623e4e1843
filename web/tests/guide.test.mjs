// Links into the guide: which "oddíl N" of a text the page links and where
// (the library's rule, through the module and the page's glue), and the
// guide page's headings, whose anchors those links and the guide's own table
// of contents lead to.
//   node --test web/tests/guide.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { renderGuide } from '../guide.mjs';
import { guideSections, sectionMentions } from '../src/engine.js';
import { root, site } from './support.mjs';

const module = new WebAssembly.Module(readFileSync(join(site, 'trevalo.wasm')));
const sections = guideSections(module);
const anchor = (number) => sections.find((section) => section.number === number).anchor;
const guide = readFileSync(join(root, 'docs', 'jazyk.md'), 'utf8');

test('the mentions of the guide\'s sections, at the text\'s own offsets', () => {
  // [text, the mentions as [what they cover, section]]; characters of two,
  // three and four UTF-8 bytes and a lone surrogate before them move the
  // offsets apart from the bytes.
  const cases = [
    ['kopie `X`; navíc seřadí pořadí jader podle hodnot `X` (viz oddíl 5)', [['oddíl 5', 5]]],
    ['ž€\u{1F600} oddíl 2, oddíl 13.', [['oddíl 2', 2], ['oddíl 13', 13]]],
    ['\uD800 oddíl 1 \u{1F600}', [['oddíl 1', 1]]],
    ['**oddíl 12**', [['oddíl 12', 12]]],
    // Code quotes a program; no section 14; a longer word is not a mention.
    ['`oddíl 5` oddíl 14 oddíl 5a pododdíl 5 oddíl', []],
    ['', []],
  ];
  for (const [text, expected] of cases) {
    const found = sectionMentions(module, text);
    assert.deepEqual(found.map((mention) => [text.slice(mention.from, mention.to), mention.anchor]),
                     expected.map(([covered, number]) => [covered, anchor(number)]), JSON.stringify(text));
  }
});

test('the guide page\'s headings carry the library\'s anchors, and every link of the guide to itself has its heading', () => {
  const html = renderGuide(guide, sections);
  assert.equal(sections.length, [...guide.matchAll(/^## \d+\. /gm)].length);
  for (const section of sections) {
    assert.ok(html.includes(`<h2 id="${section.anchor}">${section.number}. `), section.anchor);
  }
  const ids = new Set([...html.matchAll(/ id="([^"]+)"/g)].map(([, id]) => id));
  const links = [...guide.matchAll(/\]\(#([^)]+)\)/g)].map(([, id]) => id);
  assert.ok(links.length >= sections.length);
  for (const id of links) assert.ok(ids.has(id), `#${id}`);
});

test('a numbered section that the library and the guide do not share stops the build', () => {
  assert.throws(() => renderGuide(`${guide}\n## 14. Nový oddíl\n`, sections), /14\. Nový oddíl/);
  const five = sections.find((section) => section.number === 5);
  assert.throws(() => renderGuide(guide.replace(`## 5. ${five.title}`, '## 5. Jinak'), sections), /5\. Jinak/);
  assert.throws(() => renderGuide(guide, [...sections, { number: 14, title: 'Nový', anchor: '14-nový' }]),
                /14\. Nový/);
});
