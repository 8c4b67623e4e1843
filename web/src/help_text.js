// The library's teaching texts mark code with `backquotes` and emphasis with
// **double stars**; the page shows them as code and strong text, never the
// marks themselves.

// The nodes of `text`: strings, <code> and <strong> elements.
export function marked(text) {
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
    return part;
  });
}

// `text` without its marks (for a title or a label).
export const unmarked = (text) => text.replaceAll('`', '').replaceAll('**', '');
