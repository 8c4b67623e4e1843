// Assembles the static playground in one folder (default build/web): the page,
// the bundled scripts, the WebAssembly module built by the `wasm` preset,
// examples.json made from the files in examples/, and licenses.txt (trevalo's
// license and those of the bundled packages, whose notices must go with every
// copy). The folder can be served by any static host as it is.
//   node web/build.mjs [output folder]
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, existsSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeExerciseBundles } from './exercises.mjs';
import { renderGuide } from './guide.mjs';
import { guideSections } from './src/engine.js';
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
const bundled = {
  bundle: true,
  minify: true,
  format: 'esm',
  target: ['chrome110', 'firefox115', 'safari16'],
  legalComments: 'none',
  logLevel: 'warning',
};
// The page in pieces that load apart (the editors as one), so that none of
// them is one long task on a slow machine. The pieces are named by their
// hash: the folder is emptied first, or the offline copy would keep old ones.
rmSync(join(out, 'parts'), { recursive: true, force: true });
await build({
  ...bundled,
  entryPoints: { app: join(web, 'src', 'main.js') },
  outdir: out,
  splitting: true,
  chunkNames: 'parts/[name]-[hash]',
});
// The workers are classic scripts, each one file.
await build({
  ...bundled,
  entryPoints: {
    worker: join(web, 'src', 'worker.js'),
    exercise_worker: join(web, 'src', 'exercise_worker.js'),
  },
  outdir: out,
});
for (const file of ['index.html', 'style.css', 'guide.css', 'favicon.svg', 'manifest.webmanifest']) copyFileSync(join(web, 'static', file), join(out, file));
copyFileSync(wasm, join(out, 'trevalo.wasm'));
// The bundle keeps no comments, so the notices travel in a file of their own.
writeFileSync(
  join(out, 'licenses.txt'),
  `trevalo\n\n${readFileSync(join(root, 'LICENSE'), 'utf8').trim()}\n\n${'='.repeat(72)}\n` +
    `Bundled into the page's scripts (app.js, parts/) and worker.js:\n\n${notices(lock, web)}`,
);

// The examples: every examples/NAME.trv with NAME.in and NAME.args beside it
// if present; the title is the program's first comment line.
const examples = join(root, 'examples');
const read = (name) => (existsSync(join(examples, name)) ? readFileSync(join(examples, name), 'utf8') : '');
const list = readdirSync(examples).filter((name) => name.endsWith('.trv')).sort().map((file) => {
  const name = file.slice(0, -'.trv'.length);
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
// The guide (docs/jazyk.md) as a page of its own (guide.mjs).
const guide = readFileSync(join(root, 'docs', 'jazyk.md'), 'utf8');
const guideHtml = renderGuide(guide, guideSections(new WebAssembly.Module(readFileSync(wasm))));
writeFileSync(join(out, 'jazyk.html'), `<!doctype html>
<html lang="cs">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'">
  <title>trevalo – průvodce jazykem</title>
  <link rel="icon" href="favicon.svg" type="image/svg+xml">
  <link rel="stylesheet" href="guide.css">
</head>
<body>
  <nav class="back"><a href="./">← zpět na hřiště</a></nav>
  <main class="guide">
${guideHtml}
  </main>
</body>
</html>
`);

// What each exit status means, from the guide's table of them (the page says
// it on the status badge): { "0": "úspěch (i po -h)", … }.
const statusSection = guide.split(/^## /m).find((section) => section.startsWith('8. '));
const statuses = Object.fromEntries([...(statusSection ?? '').matchAll(/^\| (\d+) \| ([^|]+) \|/gm)]
  .map(([, code, meaning]) => [code, meaning.replaceAll('`', '').trim()]));
if (!statuses['0'] || !statuses['1']) throw new Error('the guide lost its table of exit statuses');
writeFileSync(join(out, 'guide.json'), JSON.stringify({ statuses }));
copyFileSync(join(web, 'static', 'task.css'), join(out, 'task.css'));
writeExerciseBundles(root, out);

// The service worker last: it caches every file above, and its version is
// their hash, so any change to the page makes a new worker.
const files = [];
const walk = (folder) => {
  for (const entry of readdirSync(folder, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) walk(path);
    else if (entry.name !== 'sw.js') files.push(relative(out, path).split('\\').join('/'));
  }
};
walk(out);
const hash = createHash('sha256');
for (const file of files) hash.update(file).update(readFileSync(join(out, file)));
await build({
  entryPoints: { sw: join(web, 'src', 'service_worker.js') },
  outdir: out,
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['chrome110', 'firefox115', 'safari16'],
  legalComments: 'none',
  logLevel: 'warning',
  // The page itself as "./", as it is asked for.
  define: {
    PRECACHE: JSON.stringify(['./', ...files.filter((file) => file !== 'index.html')]),
    VERSION: JSON.stringify(hash.digest('hex').slice(0, 16)),
  },
});
console.log(`playground in ${out}`);
