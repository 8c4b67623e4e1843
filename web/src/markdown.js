// An exercise's task and hints: Markdown with raw HTML left as text, only
// http(s) links, and images shown as links. A piece of its own, loaded apart
// from the page's start (most visits open no exercise).
import MarkdownIt from 'markdown-it';

const markdown = new MarkdownIt({ html: false, linkify: false });
const WEB_LINK = /^https?:\/\//i;
markdown.validateLink = (url) => WEB_LINK.test(url.trim());
const renderToken = (tokens, index, options, env, renderer) => renderer.renderToken(tokens, index, options);
const linkOpen = markdown.renderer.rules.link_open ?? renderToken;
markdown.renderer.rules.link_open = (tokens, index, options, env, renderer) => {
  tokens[index].attrSet('target', '_blank');
  tokens[index].attrSet('rel', 'noopener noreferrer');
  return linkOpen(tokens, index, options, env, renderer);
};

// An image is shown as a link to it, never loaded: its server would learn who
// opened the task.
markdown.renderer.rules.image = (tokens, index) => {
  const token = tokens[index];
  const source = token.attrGet('src') ?? '';
  const alt = markdown.utils.escapeHtml(token.content || source);
  if (!WEB_LINK.test(source)) return `[obrázek: ${alt}]`;
  return `<a class="image-link" href="${markdown.utils.escapeHtml(source)}" target="_blank" rel="noopener noreferrer">` +
    `obrázek: ${alt}</a>`;
};

// The task's headings sit below the panel's own ("Úkol: …" is an h2): "#"
// becomes an h3, and so on down to h6.
markdown.core.ruler.push('task_headings', (state) => {
  for (const token of state.tokens) {
    if (token.type === 'heading_open' || token.type === 'heading_close') {
      token.tag = `h${Math.min(6, Number(token.tag.slice(1)) + 2)}`;
    }
  }
});

// The task's Markdown as HTML.
export function renderTask(text) {
  return markdown.render(text);
}

