// The VS Code side of trevalo-lsp: starts the server for trevalo documents
// and passes it the "trevalo" settings; "trevalo: Restartovat server" and a
// change of trevalo.serverPath start it anew. Everything else is the server's.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function start() {
  const settings = vscode.workspace.getConfiguration('trevalo');
  const command = settings.get('serverPath') || 'trevalo-lsp';
  // The client id 'trevalo' makes the setting trevalo.trace.server its trace level.
  client = new LanguageClient('trevalo', 'trevalo', { command }, {
    documentSelector: [{ language: 'trevalo' }],
    synchronize: { configurationSection: 'trevalo' },
    initializationOptions: { cores: settings.get('cores'), guide: settings.get('guide') },
  });
  return client.start().catch((error) => {
    vscode.window.showErrorMessage(
      `trevalo: server „${command}“ nejde spustit (${error.message}); ` +
      'nastavte trevalo.serverPath na celou cestu k trevalo-lsp');
  });
}

async function restart() {
  const running = client;
  client = undefined;
  if (running) {
    // A server that never started cannot be stopped; it is replaced all the same.
    await running.stop().catch(() => {});
  }
  await start();
}

function activate(context) {
  context.subscriptions.push(
    vscode.commands.registerCommand('trevalo.restartovatServer', restart),
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (event.affectsConfiguration('trevalo.serverPath')) restart();
    }),
  );
  return start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
