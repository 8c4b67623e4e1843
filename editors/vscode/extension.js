// The VS Code side of trevalo-lsp: starts the server for trevalo documents
// and passes it the "trevalo" settings. Everything else is the server's.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate() {
  const settings = vscode.workspace.getConfiguration('trevalo');
  const command = settings.get('serverPath') || 'trevalo-lsp';
  client = new LanguageClient('trevalo', 'trevalo', { command }, {
    documentSelector: [{ language: 'trevalo' }],
    synchronize: { configurationSection: 'trevalo' },
    initializationOptions: { cores: settings.get('cores') },
  });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
