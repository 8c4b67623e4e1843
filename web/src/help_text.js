// The library's teaching texts mark code with `backquotes` and emphasis with
// **double stars**; the page shows them as code and strong text, never the
// marks themselves. A mention of "oddíl N" links to that section of the guide.

let sections = {};
// The guide's anchors by section number (guide.json, from the guide itself).
export function setGuideSections(anchors) {
  sections = anchors ?? {};
}

// `text` with each "oddíl N" of the guide as a link.
function linked(text) {
  return text.split(/(oddíl \d+)/).filter(Boolean).map((part) => {
    const anchor = /^oddíl (\d+)$/.exec(part) && sections[part.slice(6)];
    if (!anchor) return part;
    const link = document.createElement('a');
    link.href = `jazyk.html#${anchor}`;
    link.target = '_blank';
    link.rel = 'noopener';
    link.textContent = part;
    return link;
  });
}

// The nodes of `text`: strings, <code> and <strong> elements, and links to
// the guide unless `links` is false (inside a link of its own).
export function marked(text, { links = true } = {}) {
  return text.split(/(`[^`]*`|\*\*[^*]*\*\*)/).filter(Boolean).map((part) => {
    if (part.startsWith('`')) {
      const code = document.createElement('code');
      code.textContent = part.slice(1, -1);
      return code;
    }
    if (part.startsWith('**')) {
      const strong = document.createElement('strong');
      strong.textContent = part.slice(2, -2);
      return strong;
    }
    return links ? linked(part) : part;
  }).flat();
}

// `text` without its marks (for a title or a label).
export const unmarked = (text) => text.replaceAll('`', '').replaceAll('**', '');
