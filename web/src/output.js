// The output panels: the bytes the run wrote, with their SGR styles (bold,
// faint, underline, red) turned into styled spans, cut at a size the page can
// show at once; the whole output stays available for download.

// More than this many characters are not put into the page at once.
export const SHOWN_CHARACTERS = 200_000;
// The most bytes of an output that are decoded to show it: no more than this
// of standard error need be kept (a character takes at most four).
export const SHOWN_BYTES = 4 * SHOWN_CHARACTERS;

const decoder = new TextDecoder();

// [{ text, bold, faint, underline, red }] for a text with SGR sequences; any
// other escape sequence is dropped.
export function styledRuns(text) {
  const runs = [];
  const state = { bold: false, faint: false, underline: false, red: false };
  const pattern = /\x1b\[([0-9;]*)([@-~])/g;
  let last = 0;
  const push = (end) => {
    if (end > last) runs.push({ text: text.slice(last, end), ...state });
  };
  for (let match; (match = pattern.exec(text)) !== null;) {
    push(match.index);
    last = pattern.lastIndex;
    if (match[2] !== 'm') continue;
    for (const code of (match[1] === '' ? ['0'] : match[1].split(';'))) {
      switch (Number(code)) {
        case 0: Object.assign(state, { bold: false, faint: false, underline: false, red: false }); break;
        case 1: state.bold = true; break;
        case 2: state.faint = true; break;
        case 4: state.underline = true; break;
        case 22: state.bold = false; state.faint = false; break;
        case 24: state.underline = false; break;
        case 31: state.red = true; break;
        case 39: state.red = false; break;
        default: break;
      }
    }
  }
  push(text.length);
  return runs;
}

// How many UTF-16 units the UTF-8 `bytes` decode to.
function utf16Length(bytes) {
  let units = 0;
  for (let i = 0; i < bytes.length; i++) {
    if ((bytes[i] & 0xc0) !== 0x80) units += bytes[i] >= 0xf0 ? 2 : 1;
  }
  return units;
}

// Fills `element` with the styled text of `bytes`; returns how many
// characters were left out.
export function showStyled(element, bytes) {
  // Only the head is decoded: a whole output of some hundred million values
  // is longer than a string can be. The cut falls between characters.
  let cut = Math.min(bytes.length, SHOWN_BYTES);
  while (cut < bytes.length && (bytes[cut] & 0xc0) === 0x80) cut--;
  let text = decoder.decode(bytes.subarray(0, cut));
  let omitted = utf16Length(bytes.subarray(cut));
  if (text.length > SHOWN_CHARACTERS) {
    omitted += text.length - SHOWN_CHARACTERS;
    text = text.slice(0, SHOWN_CHARACTERS);
  }
  const fragment = document.createDocumentFragment();
  for (const run of styledRuns(text)) {
    const classes = ['bold', 'faint', 'underline', 'red'].filter((name) => run[name]);
    if (classes.length === 0) {
      fragment.append(run.text);
    } else {
      const span = document.createElement('span');
      span.className = classes.map((name) => `sgr-${name}`).join(' ');
      span.textContent = run.text;
      fragment.append(span);
    }
  }
  element.replaceChildren(fragment);
  return omitted;
}

// Offers `bytes` as a file download.
export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}
