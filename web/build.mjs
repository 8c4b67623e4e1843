// Assembles the static playground in one folder (default build/web): the page,
// the bundled scripts, the WebAssembly module built by the `wasm` preset,
// examples.json made from the files in examples/, and licenses.txt (trevalo's
// license and those of the bundled packages, whose notices must go with every
// copy). The folder can be served by any static host as it is.
//   node web/build.mjs [output folder]
import { build } from 'esbuild';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, existsSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeExerciseBundles } from './exercises.mjs';
import { notices, readLock, refused } from './licenses.mjs';

const web = dirname(fileURLToPath(import.meta.url));
const root = resolve(web, '..');
const out = resolve(process.argv[2] ?? join(root, 'build', 'web'));
const wasm = join(root, 'build', 'wasm', 'web', 'trevalo.wasm');

const lock = readLock(web);
for (const entry of refused(lock)) {
  throw new Error(`${entry.name}: license "${entry.license}" does not allow redistribution (licenses.mjs)`);
}

mkdirSync(out, { recursive: true });
await build({
  entryPoints: {
    app: join(web, 'src', 'main.js'),
    worker: join(web, 'src', 'worker.js'),
    exercise_worker: join(web, 'src', 'exercise_worker.js'),
  },
  outdir: out,
  bundle: true,
  minify: true,
  format: 'esm',
  target: ['chrome110', 'firefox115', 'safari16'],
  legalComments: 'none',
  logLevel: 'warning',
});
for (const file of ['index.html', 'style.css']) copyFileSync(join(web, 'static', file), join(out, file));
copyFileSync(wasm, join(out, 'trevalo.wasm'));
// The bundle keeps no comments, so the notices travel in a file of their own.
writeFileSync(
  join(out, 'licenses.txt'),
  `trevalo\n\n${readFileSync(join(root, 'LICENSE'), 'utf8').trim()}\n\n${'='.repeat(72)}\n` +
    `Bundled into app.js and worker.js:\n\n${notices(lock, web)}`,
);

// The examples: every examples/NAME.txt with NAME.in and NAME.args beside it
// if present; the title is the program's first comment line.
const examples = join(root, 'examples');
const read = (name) => (existsSync(join(examples, name)) ? readFileSync(join(examples, name), 'utf8') : '');
const list = readdirSync(examples).filter((name) => name.endsWith('.txt')).sort().map((file) => {
  const name = file.slice(0, -'.txt'.length);
  const program = read(file);
  const comment = program.split('\n').find((line) => line.startsWith('#'));
  // The first comment up to its colon or full stop names the example.
  const title = comment ? comment.replace(/^#\s*/, '').split(/[:.]/)[0].trim() : name;
  return {
    name,
    title,
    program,
    input: read(`${name}.in`),
    args: read(`${name}.args`).split('\n').map((line) => line.trim()).filter(Boolean),
    expected: read(`${name}.out`),
  };
});
writeFileSync(join(out, 'examples.json'), JSON.stringify(list));
copyFileSync(join(web, 'static', 'task.css'), join(out, 'task.css'));
writeExerciseBundles(root, out);
console.log(`playground in ${out}`);
