// The state of the page in a share link (the URL's fragment, so any static
// host serves it) and in local storage, restored on the next visit. Both come
// from outside the page (an older version of it, a hand-edited link), so every
// field is checked: one that cannot be used gives way to its default, and the
// page says so.
import { DEFAULT_COMMAND, commandOf } from './command.js';

const STORAGE_KEY = 'trevalo-hriste';
const MODES = ['plain', 'table', 'csv'];
// How a note names each field.
const LABELS = {
  program: 'program', input: 'vstup', command: 'příkazová řádka', cores: 'počet jader',
  mode: 'výstup', resolve: '-r', comments: '-i',
};

function toBase64Url(text) {
  let binary = '';
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

function fromBase64Url(encoded) {
  const binary = atob(encoded.replaceAll('-', '+').replaceAll('_', '/'));
  return strictUtf8.decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

// state: { program, input, command (the words after the tool's name, as a line) }
export function shareLink(state, base) {
  const fields = new URLSearchParams();
  fields.set('p', toBase64Url(state.program));
  if (state.input !== '') fields.set('v', toBase64Url(state.input));
  if (state.command !== DEFAULT_COMMAND) fields.set('a', state.command);
  return `${base.split('#')[0]}#${fields}`;
}

// A state from fields read from outside: { program, input, command } as
// texts, or, from before the command line was one field, { cores (text),
// mode, resolve, comments }; `undefined` for a field that is absent. Returns
// { state, note }: the state with defaults for the fields that cannot be used
// and a note that names them (empty when all could), or { state: null, note }
// when not even the program can be used.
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
  if (program === null) {
    return { state: null, note: `${source} nelze použít: neobsahuje platný program.` };
  }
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
  const note = unusable.length === 0 ? ''
    : `${source} obsahoval neplatné údaje (${unusable.join(', ')}); místo nich platí výchozí.`;
  return { state: { program, input, command }, note };
}

// The state in a link's fragment ({ state, note } as above), or null when it
// holds none.
export function stateFromFragment(fragment) {
  const fields = new URLSearchParams(fragment.replace(/^#/, ''));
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
  }, 'Odkaz');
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

// The saved state ({ state, note } as above), or null when none is saved.
export function loadState() {
  let saved;
  try {
    saved = localStorage.getItem(STORAGE_KEY);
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
  if (fields === null || typeof fields !== 'object' || Array.isArray(fields)) {
    return { state: null, note: 'Uložený stav stránky nešel přečíst.' };
  }
  const own = (key) => (Object.hasOwn(fields, key) ? fields[key] : undefined);
  return checked({
    program: own('program'),
    input: own('input'),
    command: own('command'),
    cores: own('cores'),
    mode: own('mode'),
    resolve: own('resolve'),
    comments: own('comments'),
  }, 'Uložený stav');
}
