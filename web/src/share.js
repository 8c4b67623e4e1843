// The state of the page in a share link (the URL's fragment, so any static
// host serves it) and in local storage, restored on the next visit. Both come
// from outside the page (an older version of it, a hand-edited link), so every
// field is checked: one that cannot be used gives way to its default, and the
// page says so.
import { commandOf } from './command.js';

const STORAGE_KEY = 'trevalo-hriste';
const MODES = ['plain', 'table', 'csv'];
// How a note names each field.
const LABELS = {
  program: 'program', input: 'vstup', command: 'příkazová řádka', cores: 'počet jader',
  mode: 'výstup', resolve: '-r', comments: '-i', order: 'pořadí jader',
};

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

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

function base64UrlToBytes(encoded) {
  return Uint8Array.from(atob(encoded.replaceAll('-', '+').replaceAll('_', '/')), (c) => c.charCodeAt(0));
}

const fromBase64Url = (encoded) => strictUtf8.decode(base64UrlToBytes(encoded));

// Links longer than this may be cut by some browsers, mail and chat programs.
export const LONG_LINK = 8000;

// state: { program, input, command (the words after the tool's name, as a
// line), order (the core-order switch) }. The link's fragment is `z=` and the
// state's JSON compressed (raw deflate) in base64url; older links held each
// field apart (`p=` and `v=` in base64, `a=`, or before it `n=`, `m=`, `r=`,
// `i=`; `o=`) and still open.
export async function shareLink(state, base) {
  const fields = {
    program: state.program, input: state.input, command: state.command, order: state.order,
  };
  const packed = await transform(new TextEncoder().encode(JSON.stringify(fields)),
                                 new CompressionStream('deflate-raw'));
  return `${base.split('#')[0]}#z=${bytesToBase64Url(packed)}`;
}

// A state from fields read from outside: { program, input, command } as
// texts and `order` a flag, or, from before the command line was one field,
// { cores (text), mode, resolve, comments }; `undefined` for a field that is
// absent. Returns { state, note }: the state with defaults for the fields that
// cannot be used and a note that names them (empty when all could), or
// { state: null, note } when not even the program can be used.
function checked(fields, source) {
  const unusable = [];
  const field = (name, valid, fallback) => {
    const value = fields[name];
    if (value === undefined) return fallback;
    if (valid(value)) return value;
    unusable.push(LABELS[name]);
    return fallback;
  };
  const isText = (value) => typeof value === 'string';
  const isFlag = (value) => typeof value === 'boolean';
  const program = field('program', isText, null);
  if (program === null) return unusableState(source);
  const input = field('input', isText, '');
  let command = field('command', isText, null);
  if (command === null) {
    command = commandOf({
      cores: field('cores', isText, ''),
      mode: field('mode', (mode) => MODES.includes(mode), 'plain'),
      resolve: field('resolve', isFlag, false),
      comments: field('comments', isFlag, false),
    });
  }
  const order = field('order', isFlag, false);
  const note = unusable.length === 0 ? ''
    : `${source} obsahoval neplatné údaje (${unusable.join(', ')}); místo nich platí výchozí.`;
  return { state: { program, input, command, order }, note };
}

function unusableState(source) {
  return { state: null, note: `${source} nelze použít: neobsahuje platný program.` };
}

// checked() over the own fields of a parsed JSON value (anything but an
// object holds no state).
function checkedObject(fields, source) {
  if (fields === null || typeof fields !== 'object' || Array.isArray(fields)) return null;
  const own = (key) => (Object.hasOwn(fields, key) ? fields[key] : undefined);
  return checked({
    program: own('program'),
    input: own('input'),
    command: own('command'),
    cores: own('cores'),
    mode: own('mode'),
    resolve: own('resolve'),
    comments: own('comments'),
    order: own('order'),
  }, source);
}

// The state in a link's fragment ({ state, note } as above), or null when it
// holds none.
export async function stateFromFragment(fragment) {
  const fields = new URLSearchParams(fragment.replace(/^#/, ''));
  if (fields.has('z')) {
    let saved = null;
    try {
      const unpacked = await transform(base64UrlToBytes(fields.get('z')),
                                       new DecompressionStream('deflate-raw'));
      saved = JSON.parse(strictUtf8.decode(unpacked));
    } catch {
      // Not a packed state: unusable.
    }
    return checkedObject(saved, 'Odkaz') ?? unusableState('Odkaz');
  }
  if (!fields.has('p')) return null;
  const given = (key) => (fields.has(key) ? fields.get(key) : undefined);
  const text = (key) => {
    if (!fields.has(key)) return undefined;
    try {
      return fromBase64Url(fields.get(key));
    } catch {
      return null;  // not a text: unusable
    }
  };
  const flag = (key) => {
    if (!fields.has(key)) return undefined;
    const value = fields.get(key);
    return value === '1' ? true : value === '0' ? false : null;
  };
  return checked({
    program: text('p'),
    input: text('v'),
    command: given('a'),
    cores: given('n'),
    mode: given('m'),
    resolve: flag('r'),
    comments: flag('i'),
    order: flag('o'),
  }, 'Odkaz');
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

// The state saved under `key` ({ state, note } as above), or null when none
// is saved.
export function loadState(key = STORAGE_KEY) {
  let saved;
  try {
    saved = localStorage.getItem(key);
  } catch {
    return null;  // storage refused: the page works without
  }
  if (saved === null) return null;
  let fields;
  try {
    fields = JSON.parse(saved);
  } catch {
    fields = null;
  }
  return checkedObject(fields, 'Uložený stav') ??
    { state: null, note: 'Uložený stav stránky nešel přečíst.' };
}
