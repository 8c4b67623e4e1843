// The extension carries the repository's one TextMate grammar and its
// license: copied here before packaging, never edited here.
const fs = require('fs');
const path = require('path');

const copies = [
  [path.join('..', 'textmate', 'trevalo.tmLanguage.json'), path.join('syntaxes', 'trevalo.tmLanguage.json')],
  [path.join('..', '..', 'LICENSE'), 'LICENSE'],
];
for (const [from, to] of copies) {
  const target = path.join(__dirname, to);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.copyFileSync(path.join(__dirname, from), target);
}
