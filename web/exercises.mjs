// The shipped exercises for the page: the public bundle of every
// exercises/NAME/ukol.toml, written by the native `trevalo-ukol balicek`
// (which reads only the public file: hidden tests and the reference program
// never reach the page), into OUT/ukoly/ID.json, and their list in
// OUT/ukoly.json ([{ id, title, file }]). The tool is build/dev's, or the one
// TREVALO_UKOL names.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export function writeExerciseBundles(root, out) {
  const tool = process.env.TREVALO_UKOL ?? join(root, 'build', 'dev', 'trevalo-ukol', 'trevalo-ukol');
  if (!existsSync(tool)) {
    throw new Error(`${tool} is missing: build it first (cmake --build --preset dev --target trevalo-ukol)`);
  }
  const exercises = join(root, 'exercises');
  const folder = join(out, 'ukoly');
  mkdirSync(folder, { recursive: true });
  const list = readdirSync(exercises).sort()
    .filter((name) => existsSync(join(exercises, name, 'ukol.toml')))
    .map((name) => {
      const text = execFileSync(tool, ['balicek', join(exercises, name, 'ukol.toml')], { encoding: 'utf8' });
      const bundle = JSON.parse(text);
      writeFileSync(join(folder, `${bundle.id}.json`), text);
      return { id: bundle.id, title: bundle.nazev, file: `ukoly/${bundle.id}.json` };
    });
  writeFileSync(join(out, 'ukoly.json'), JSON.stringify(list));
}
