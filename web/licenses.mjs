// The licenses of the playground's npm packages, read from the committed lock
// file. The page ships the packages it depends on (bundled into its scripts);
// the build and test tools (devDependencies) never reach it. Run as a program,
// lists every package and fails (status 1) when a shipped one names no license
// or one that does not let anyone put it into a static page and pass that on.
//   node web/licenses.mjs        (or, in web/: npm run licenses)
// build.mjs writes the shipped packages' license texts beside the page.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// Permissive licenses (SPDX identifiers): redistribution, also bundled and
// minified, asks only that the notice go with the copy.
export const PERMISSIVE = new Set([
  '0BSD', 'Apache-2.0', 'BlueOak-1.0.0', 'BSD-2-Clause', 'BSD-3-Clause', 'CC0-1.0', 'ISC', 'MIT',
  'MIT-0', 'PSF-2.0', 'Unlicense', 'Zlib',
]);

// Whether an SPDX expression lets the page be redistributed: every part of an
// AND, one alternative of an OR (a WITH exception only adds permissions).
// Anything unknown (a copyleft license, a custom text, "SEE LICENSE IN …",
// "UNLICENSED", a malformed expression) is refused until reviewed.
export function allowsRedistribution(expression) {
  if (typeof expression !== 'string') return false;
  const tokens = expression.match(/\(|\)|[^\s()]+/g) ?? [];
  let next = 0;
  // expression := conjunction ("OR" conjunction)*; conjunction := operand ("AND" operand)*
  const disjunction = () => {
    let allowed = conjunction();
    while (tokens[next] === 'OR') {
      next += 1;
      allowed = conjunction() || allowed;
    }
    return allowed;
  };
  const conjunction = () => {
    let allowed = operand();
    while (tokens[next] === 'AND') {
      next += 1;
      allowed = operand() && allowed;
    }
    return allowed;
  };
  const operand = () => {
    const token = tokens[next++];
    if (token === '(') {
      const allowed = disjunction();
      if (tokens[next++] !== ')') throw new SyntaxError('unbalanced parentheses');
      return allowed;
    }
    if (token === undefined || ['AND', 'OR', 'WITH', ')'].includes(token)) {
      throw new SyntaxError(`unexpected ${token ?? 'end'}`);
    }
    if (tokens[next] === 'WITH') next += 2;
    return PERMISSIVE.has(token);
  };
  try {
    const allowed = disjunction();
    return next === tokens.length && allowed;
  } catch {
    return false;
  }
}

// Every package of a lock file (version 2 or 3): its name, version, license
// and whether the page ships it, in the lock file's order.
export function packages(lock) {
  return Object.entries(lock.packages ?? {})
    .filter(([path]) => path !== '')
    .map(([path, entry]) => ({
      path,
      name: entry.name ?? path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length),
      version: entry.version ?? '',
      license: entry.license ?? '',
      shipped: entry.dev !== true,
    }));
}

// The shipped packages whose license does not allow redistribution.
export function refused(lock) {
  return packages(lock).filter((entry) => entry.shipped && !allowsRedistribution(entry.license));
}

// The license texts of the shipped packages, as one text to publish with the
// page; throws when a shipped package has no license file in node_modules.
export function notices(lock, web) {
  return packages(lock)
    .filter((entry) => entry.shipped)
    .map((entry) => {
      const folder = join(web, entry.path);
      const file = existsSync(folder)
        ? readdirSync(folder).find((name) => /^(licen[cs]e|copying)(-[a-z0-9.]+)?(\.(md|txt))?$/i.test(name))
        : undefined;
      if (file === undefined) throw new Error(`${entry.name}: no license file in ${folder}`);
      const text = readFileSync(join(folder, file), 'utf8').trim();
      return `${entry.name} ${entry.version} (${entry.license})\n\n${text}\n`;
    })
    .join(`\n${'-'.repeat(72)}\n\n`);
}

export function readLock(web) {
  return JSON.parse(readFileSync(join(web, 'package-lock.json'), 'utf8'));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const web = dirname(fileURLToPath(import.meta.url));
  const lock = readLock(web);
  for (const entry of packages(lock)) {
    const use = entry.shipped ? 'shipped' : 'build only';
    console.log(`${entry.name}@${entry.version}\t${entry.license || '(none)'}\t${use}`);
  }
  const bad = refused(lock);
  for (const entry of bad) {
    console.error(
      `${entry.name}@${entry.version}: license "${entry.license || '(none)'}" does not allow ` +
        'redistribution in the static page',
    );
  }
  process.exit(bad.length === 0 ? 0 : 1);
}
