// The state of the page in a share link (the URL's fragment, so any static
// host serves it) and in local storage, restored on the next visit.

const STORAGE_KEY = 'trevalo-hriste';

async function transform(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

function bytesToBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

function base64UrlToBytes(encoded) {
  return Uint8Array.from(atob(encoded.replaceAll('-', '+').replaceAll('_', '/')), (c) => c.charCodeAt(0));
}

const fromBase64Url = (encoded) => new TextDecoder().decode(base64UrlToBytes(encoded));

// Links longer than this may be cut by some browsers, mail and chat programs.
export const LONG_LINK = 8000;

// state: { program, input, cores, mode ('plain'|'table'|'csv'), resolve,
// comments, order }. The link's fragment is `z=` and the state's JSON
// compressed (raw deflate) in base64url; older links held each field in base64
// (`p=`, `v=`, …) and still open.
export async function shareLink(state, base) {
  const fields = {
    program: state.program, input: state.input, cores: state.cores, mode: state.mode,
    resolve: state.resolve, comments: state.comments, order: state.order,
  };
  const packed = await transform(new TextEncoder().encode(JSON.stringify(fields)),
                                 new CompressionStream('deflate-raw'));
  return `${base.split('#')[0]}#z=${bytesToBase64Url(packed)}`;
}

const text = (value) => (typeof value === 'string' ? value : '');

function stateOf(fields) {
  const mode = fields.mode;
  return {
    program: text(fields.program),
    input: text(fields.input),
    cores: text(fields.cores),
    mode: mode === 'table' || mode === 'csv' ? mode : 'plain',
    resolve: fields.resolve === true,
    comments: fields.comments === true,
    order: fields.order === true,
  };
}

// The state in a link's fragment, or null when it holds none.
export async function stateFromFragment(fragment) {
  const fields = new URLSearchParams(fragment.replace(/^#/, ''));
  try {
    if (fields.has('z')) {
      const unpacked = await transform(base64UrlToBytes(fields.get('z')),
                                       new DecompressionStream('deflate-raw'));
      const saved = JSON.parse(new TextDecoder().decode(unpacked));
      return saved && typeof saved.program === 'string' ? stateOf(saved) : null;
    }
    if (!fields.has('p')) return null;
    return stateOf({
      program: fromBase64Url(fields.get('p')),
      input: fields.has('v') ? fromBase64Url(fields.get('v')) : '',
      cores: fields.get('n') ?? '',
      mode: fields.get('m'),
      resolve: fields.get('r') === '1',
      comments: fields.get('i') === '1',
      order: fields.get('o') === '1',
    });
  } catch {
    return null;
  }
}

// The student's own work that a link replaced, kept for the way back.
export const REPLACED_KEY = 'trevalo-hriste-pred-odkazem';

export function saveState(state, key = STORAGE_KEY) {
  try {
    localStorage.setItem(key, JSON.stringify(state));
  } catch {
    // Storage full (an input of megabytes): the program at least, so that a
    // reload does not bring back an older one; refused: the page works without.
    try {
      localStorage.setItem(key, JSON.stringify({ ...state, input: '' }));
    } catch {
      // Nothing to be done.
    }
  }
}

export function loadState(key = STORAGE_KEY) {
  try {
    const saved = JSON.parse(localStorage.getItem(key));
    return saved && typeof saved.program === 'string' ? saved : null;
  } catch {
    return null;
  }
}
