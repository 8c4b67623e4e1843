// The licenses of the playground's npm packages: the rule that decides which
// may be shipped in the static page, the committed lock file against it, and
// the notices that the build publishes beside the page.
//   node --test web/tests/licenses.test.mjs   (after scripts/build-web.sh)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { allowsRedistribution, packages, readLock, refused } from '../licenses.mjs';
import { root, site } from './support.mjs';

const web = join(root, 'web');

test('SPDX expressions: permissive ones pass, anything else waits for review', () => {
  const cases = [
    ['MIT', true],
    ['ISC', true],
    ['PSF-2.0', true],
    ['(MIT OR GPL-3.0-only)', true],
    ['Apache-2.0 WITH LLVM-exception', true],
    ['MIT AND (ISC OR GPL-2.0-only)', true],
    ['MIT AND GPL-2.0-only', false],
    ['GPL-3.0-or-later', false],
    ['AGPL-3.0-only', false],
    ['UNLICENSED', false],
    ['SEE LICENSE IN LICENSE.txt', false],
    ['', false],
    [undefined, false],
    ['(MIT', false],
    ['MIT OR', false],
  ];
  for (const [expression, allowed] of cases) {
    assert.equal(allowsRedistribution(expression), allowed, String(expression));
  }
});

test('a shipped package under a license that forbids redistribution is refused, a build tool is not', () => {
  const lock = {
    packages: {
      '': { name: 'page' },
      'node_modules/viewer': { version: '1.0.0', license: 'GPL-3.0-only' },
      'node_modules/nameless': { version: '2.0.0' },
      'node_modules/bundler': { version: '3.0.0', license: 'GPL-3.0-only', dev: true },
      'node_modules/editor': { version: '4.0.0', license: 'MIT' },
    },
  };
  assert.deepEqual(refused(lock).map((entry) => entry.name), ['viewer', 'nameless']);
});

test('the committed lock file ships only packages that allow redistribution', () => {
  const lock = readLock(web);
  const shipped = packages(lock).filter((entry) => entry.shipped).map((entry) => entry.name);
  assert.ok(shipped.includes('@codemirror/view'), shipped.join(' '));
  assert.ok(!shipped.includes('esbuild'));
  assert.deepEqual(refused(lock), []);
  // The command lists every package and succeeds.
  const listed = spawnSync(process.execPath, [join(web, 'licenses.mjs')], { encoding: 'utf8' });
  assert.equal(listed.status, 0, listed.stderr);
  assert.equal(listed.stdout.trim().split('\n').length, packages(lock).length);
  assert.match(listed.stdout, /^@codemirror\/view@[\d.]+\tMIT\tshipped$/m);
  assert.match(listed.stdout, /^esbuild@[\d.]+\tMIT\tbuild only$/m);
});

test('the built page carries the license texts of trevalo and of every shipped package', () => {
  const text = readFileSync(join(site, 'licenses.txt'), 'utf8');
  assert.ok(text.includes(readFileSync(join(root, 'LICENSE'), 'utf8').trim()));
  for (const entry of packages(readLock(web)).filter((each) => each.shipped)) {
    assert.ok(text.includes(`${entry.name} ${entry.version} (${entry.license})\n\n`), entry.name);
  }
  assert.ok(!text.includes('esbuild'));
});
