// The state of the page in a share link (the URL's fragment, so any static
// host serves it) and in local storage, restored on the next visit.

const STORAGE_KEY = 'trevalo-hriste';

function toBase64Url(text) {
  let binary = '';
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

function fromBase64Url(encoded) {
  const binary = atob(encoded.replaceAll('-', '+').replaceAll('_', '/'));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

// state: { program, input, cores, mode ('plain'|'table'|'csv'), resolve, comments }
export function shareLink(state, base) {
  const fields = new URLSearchParams();
  fields.set('p', toBase64Url(state.program));
  if (state.input !== '') fields.set('v', toBase64Url(state.input));
  if (state.cores !== '') fields.set('n', state.cores);
  if (state.mode !== 'plain') fields.set('m', state.mode);
  if (state.resolve) fields.set('r', '1');
  if (state.comments) fields.set('i', '1');
  return `${base.split('#')[0]}#${fields}`;
}

// The state in a link's fragment, or null when it holds none.
export function stateFromFragment(fragment) {
  const fields = new URLSearchParams(fragment.replace(/^#/, ''));
  if (!fields.has('p')) return null;
  try {
    const mode = fields.get('m');
    return {
      program: fromBase64Url(fields.get('p')),
      input: fields.has('v') ? fromBase64Url(fields.get('v')) : '',
      cores: fields.get('n') ?? '',
      mode: mode === 'table' || mode === 'csv' ? mode : 'plain',
      resolve: fields.get('r') === '1',
      comments: fields.get('i') === '1',
    };
  } catch {
    return null;
  }
}

export function saveState(state) {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(state));
  } catch {
    // Storage full (an input of megabytes): the program at least, so that a
    // reload does not bring back an older one; refused: the page works without.
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify({ ...state, input: '' }));
    } catch {
      // Nothing to be done.
    }
  }
}

export function loadState() {
  try {
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEY));
    return saved && typeof saved.program === 'string' ? saved : null;
  } catch {
    return null;
  }
}
