// The command line the page hands the module: the words after the tool's
// name, built from the page's switches or typed as a line of text. What the
// words mean is the module's to say (it reads them as the command line does);
// here they are only put together and taken apart.

// The names under which the module finds the two editors' texts.
export const PROGRAM_FILE = 'program.txt';
export const INPUT_FILE = 'vstup.txt';

// The word each switch stands for.
const MODE_WORDS = { plain: [], table: ['-t'], csv: ['-c'] };

// The words for the switches { cores (as typed, '' = not given), mode
// ('plain', 'table' or 'csv'), resolve, comments }, then the two files.
export function wordsOf(switches) {
  const words = [...MODE_WORDS[switches.mode]];
  if (switches.resolve) words.push('-r');
  if (switches.comments) words.push('-i');
  if (switches.cores !== '') words.push('-n', switches.cores);
  return [...words, PROGRAM_FILE, INPUT_FILE];
}

const PLAIN_WORD = /^[\p{L}\p{N}_./:=+,@%-]+$/u;
const BLANK = /[ \t\n\r]/;

// The words as a line a shell would split back into them: a word with
// anything but letters, digits and a few marks goes between single quotes.
export function joinWords(words) {
  return words.map((word) => (PLAIN_WORD.test(word) ? word : `'${word.replaceAll("'", "'\\''")}'`))
    .join(' ');
}

// The words of a typed line, split as a shell splits them: at blanks (space,
// tab, line break) outside quotes; '…' keeps everything, "…" too but for \"
// and \\ standing for " and \; a backslash outside quotes keeps the next
// character. A quote left open runs to the end of the line.
export function splitWords(line) {
  const words = [];
  let word = null;  // null between words
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (BLANK.test(c)) {
      if (word !== null) words.push(word);
      word = null;
      continue;
    }
    word ??= '';
    if (c === "'") {
      const end = line.indexOf("'", i + 1);
      const stop = end < 0 ? line.length : end;
      word += line.slice(i + 1, stop);
      i = stop;
    } else if (c === '"') {
      for (i++; i < line.length && line[i] !== '"'; i++) {
        if (line[i] === '\\' && (line[i + 1] === '"' || line[i + 1] === '\\')) i++;
        word += line[i];
      }
    } else if (c === '\\' && i + 1 < line.length) {
      word += line[++i];
    } else {
      word += c;
    }
  }
  if (word !== null) words.push(word);
  return words;
}

// The line of the switches' words.
export function commandOf(switches) {
  return joinWords(wordsOf(switches));
}

// The line the page starts with: both files, no switch.
export const DEFAULT_COMMAND = commandOf({ cores: '', mode: 'plain', resolve: false, comments: false });
