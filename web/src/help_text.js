// The library's teaching texts mark code with `backquotes` and emphasis with
// **double stars**; the page shows them as code and strong text, never the
// marks themselves. Where the library finds a mention of a section of the
// guide ("oddíl 5"), the page links it to that section.

// The mentions of sections in a text: [{ from, to, anchor }] (the module's
// answer, engine.js); none until the module is there.
let mentionsOf = () => [];
export function setSectionMentions(find) {
  mentionsOf = find;
}

// `part` of a text, which begins at offset `from` of it, with the mentions
// within it as links.
function linked(part, from, mentions) {
  const nodes = [];
  let at = 0;
  for (const mention of mentions) {
    const begin = mention.from - from;
    const end = mention.to - from;
    if (begin < at || end > part.length) continue;
    if (begin > at) nodes.push(part.slice(at, begin));
    const link = document.createElement('a');
    link.href = `jazyk.html#${mention.anchor}`;
    link.target = '_blank';
    link.rel = 'noopener';
    link.textContent = part.slice(begin, end);
    nodes.push(link);
    at = end;
  }
  if (at < part.length) nodes.push(part.slice(at));
  return nodes;
}

// The nodes of `text`: strings, <code> and <strong> elements, and links to
// the guide unless `links` is false (inside a link of its own).
export function marked(text, { links = true } = {}) {
  const mentions = links ? mentionsOf(text) : [];
  let at = 0;
  return text.split(/(`[^`]*`|\*\*[^*]*\*\*)/).map((part) => {
    const from = at;
    at += part.length;
    if (part.startsWith('`')) {
      const code = document.createElement('code');
      code.textContent = part.slice(1, -1);
      return code;
    }
    if (part.startsWith('**')) {
      const strong = document.createElement('strong');
      strong.append(...linked(part.slice(2, -2), from + 2, mentions));
      return strong;
    }
    return linked(part, from, mentions);
  }).flat();
}

// `text` without its marks (for a title or a label).
export const unmarked = (text) => text.replaceAll('`', '').replaceAll('**', '');
