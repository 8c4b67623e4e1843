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

// What one link may hold once unpacked (a share link's state, an exercise in
// `#ukol=`): a few hundred kilobytes of link can inflate to gigabytes.
export const MAX_LINK_BYTES = 4 << 20;

// The bytes of `stream`, or null as soon as they pass `limit` (the rest is
// not read).
export async function readBounded(stream, limit) {
  const reader = stream.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      await reader.cancel();
      return null;
    }
    chunks.push(value);
  }
  return new Uint8Array(await new Blob(chunks).arrayBuffer());
}

export class LinkTooLarge extends Error {}

// The bytes packed (raw deflate, base64url) in a link's `encoded` field;
// throws LinkTooLarge past MAX_LINK_BYTES unpacked, another Error when it is
// not packed bytes.
export async function unpackLink(encoded) {
  const unpacked = await readBounded(
    new Blob([base64UrlToBytes(encoded)]).stream().pipeThrough(new DecompressionStream('deflate-raw')),
    MAX_LINK_BYTES);
  if (unpacked === null) throw new LinkTooLarge();
  return unpacked;
}

// What the page says of a link too large to open.
export const linkTooLarge = (what) =>
  `${what} je příliš velký: rozbalený by měl víc než ${MAX_LINK_BYTES / (1 << 20)} MiB.`;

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
      saved = JSON.parse(strictUtf8.decode(await unpackLink(fields.get('z'))));
    } catch (error) {
      if (error instanceof LinkTooLarge) return { state: null, note: linkTooLarge('Odkaz') };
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

// The student's own work that a link, an example or an exercise replaced,
// kept for the way back.
export const REPLACED_KEY = 'trevalo-hriste-pred-odkazem';
// The program (and run) an exercise kept for the student that a link's
// program replaced, with the exercise ({ ...work, exercise: { id, verze } }).
export const REPLACED_OF_EXERCISE_KEY = 'trevalo-hriste-ukol-pred-odkazem';

// Each tab keeps its own work (session storage lives as long as the tab and
// survives its reloads); the last work of any tab is also kept for a tab
// opened later (local storage).
const storages = () => {
  const found = [];
  for (const name of ['sessionStorage', 'localStorage']) {
    try {
      found.push({ storage: window[name], tab: name === 'sessionStorage' });
    } catch {
      // Storage refused: the page works without.
    }
  }
  return found;
};

export function saveState(state, key = STORAGE_KEY) {
  for (const { storage } of storages()) {
    try {
      storage.setItem(key, JSON.stringify(state));
    } catch {
      // Storage full (an input of megabytes): the program at least, so that a
      // reload does not bring back an older one; refused: the page works without.
      try {
        storage.setItem(key, JSON.stringify({ ...state, input: '' }));
      } catch {
        // Nothing to be done.
      }
    }
  }
}

export function forgetState(key) {
  for (const { storage } of storages()) {
    try {
      storage.removeItem(key);
    } catch {
      // Refused: nothing was kept.
    }
  }
}

// The state saved under `key` ({ state, note, tab, exercise } as above, `tab`
// when it is this tab's own, `exercise` as it was saved), this tab's first (only this tab's with `tabOnly`), or
// null when none is saved.
export function loadState(key = STORAGE_KEY, tabOnly = false) {
  let saved = null;
  let tab = false;
  for (const candidate of storages()) {
    const { storage } = candidate;
    tab = candidate.tab;
    if (tabOnly && !tab) break;
    try {
      saved = storage.getItem(key);
    } catch {
      saved = null;
    }
    if (saved !== null) break;
  }
  if (saved === null) return null;
  let fields;
  try {
    fields = JSON.parse(saved);
  } catch {
    fields = null;
  }
  // The open exercise beside the state, checked by exercise.js.
  return { ...(checkedObject(fields, 'Uložený stav') ??
              { state: null, note: 'Uložený stav stránky nešel přečíst.' }), tab, exercise: fields?.exercise };
}
