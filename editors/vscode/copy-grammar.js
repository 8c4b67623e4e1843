// The extension carries the repository's one TextMate grammar: copied here
// before packaging, never edited here.
const fs = require('fs');
const path = require('path');

const source = path.join(__dirname, '..', 'textmate', 'trevalo.tmLanguage.json');
const target = path.join(__dirname, 'syntaxes', 'trevalo.tmLanguage.json');
fs.mkdirSync(path.dirname(target), { recursive: true });
fs.copyFileSync(source, target);
