// The extension's own logic in node, with VS Code and the language client
// stood in for (no VS Code runs here): it starts a client with the server
// from trevalo.serverPath, "trevalo: Restartovat server" and a change of
// trevalo.serverPath stop it and start one with the path then set, and a
// change of another setting starts nothing. Run by vscode_test.py.
const Module = require('module');
const assert = require('assert');

const settings = { serverPath: '/opt/a/trevalo-lsp', cores: 4, guide: 'https://example.org/jazyk.html' };
const commands = {};
const configurationListeners = [];
const clients = [];

class LanguageClient {
  constructor(id, name, server, options) {
    Object.assign(this, { id, server, options, running: false });
    clients.push(this);
  }
  start() { this.running = true; return Promise.resolve(); }
  stop() { this.running = false; return Promise.resolve(); }
}

const vscode = {
  workspace: {
    getConfiguration: (section) => {
      assert.strictEqual(section, 'trevalo');
      return { get: (key) => settings[key] };
    },
    onDidChangeConfiguration: (listener) => {
      configurationListeners.push(listener);
      return { dispose() {} };
    },
  },
  commands: {
    registerCommand: (name, callback) => {
      commands[name] = callback;
      return { dispose() {} };
    },
  },
  window: { showErrorMessage: (message) => { throw new Error(message); } },
};

const load = Module._load;
Module._load = function (request, ...rest) {
  if (request === 'vscode') return vscode;
  if (request === 'vscode-languageclient/node') return { LanguageClient };
  return load.call(this, request, ...rest);
};

const changed = (key) => ({ affectsConfiguration: (name) => name === key });
const settle = () => new Promise((resolve) => setTimeout(resolve, 10));

(async () => {
  const extension = require(process.argv[2]);
  const subscriptions = [];
  await extension.activate({ subscriptions });
  assert.strictEqual(clients.length, 1);
  assert.strictEqual(clients[0].id, 'trevalo');
  assert.deepStrictEqual(clients[0].server, { command: '/opt/a/trevalo-lsp' });
  assert.deepStrictEqual(clients[0].options.initializationOptions,
    { cores: 4, guide: 'https://example.org/jazyk.html' });
  assert.ok(clients[0].running);

  await commands['trevalo.restartovatServer']();
  assert.strictEqual(clients.length, 2);
  assert.ok(!clients[0].running && clients[1].running);

  settings.serverPath = '/opt/b/trevalo-lsp';
  configurationListeners.forEach((listener) => listener(changed('trevalo.serverPath')));
  await settle();
  assert.strictEqual(clients.length, 3);
  assert.ok(!clients[1].running && clients[2].running);
  assert.deepStrictEqual(clients[2].server, { command: '/opt/b/trevalo-lsp' });

  configurationListeners.forEach((listener) => listener(changed('trevalo.cores')));
  await settle();
  assert.strictEqual(clients.length, 3);

  await extension.deactivate();
  assert.ok(!clients[2].running);
  console.log('ok');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
