// The guide's Markdown as the HTML of its page; raw HTML in it stays text.
// Headings get the anchors the guide's own table of contents links to; a
// numbered section's is the library's (`sections`, [{ number, title, anchor
// }] from the module), where the page's texts link "oddíl N" to. A numbered
// section the library does not know, or one it knows that the guide lacks,
// is an error: the build stops rather than ship a link to nowhere.
import MarkdownIt from 'markdown-it';

const slug = (text) => text.toLowerCase().replace(/[^\p{L}\p{N}\s-]/gu, '').trim().replace(/\s/g, '-');

export function renderGuide(text, sections) {
  const numbered = new Map(sections.map((section) => [`${section.number}. ${section.title}`, section.anchor]));
  const headed = new Set();
  const markdown = new MarkdownIt({ html: false, linkify: false });
  markdown.core.ruler.push('anchors', (state) => {
    state.tokens.forEach((token, index) => {
      if (token.type !== 'heading_open') return;
      const title = state.tokens[index + 1].content;
      if (token.tag === 'h2' && /^\d+\. /.test(title)) {
        if (!numbered.has(title)) throw new Error(`the guide's section "${title}" is not in the library's table of them`);
        headed.add(title);
        token.attrSet('id', numbered.get(title));
      } else {
        token.attrSet('id', slug(title));
      }
    });
  });
  // Code blocks and tables scroll sideways: they take the focus, so a
  // keyboard scrolls them too (raw HTML is off, so every one is the
  // renderer's).
  const html = markdown.render(text).replaceAll('<pre>', '<pre tabindex="0">')
    .replaceAll('<table>', '<table tabindex="0">');
  for (const title of numbered.keys()) {
    if (!headed.has(title)) throw new Error(`the guide lost its section "${title}"`);
  }
  return html;
}
