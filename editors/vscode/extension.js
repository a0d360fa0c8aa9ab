// The editor's side: starts kxc --lsp as the language server for .kx files (the path from the
// kestrix.kxcPath setting, by default kxc from PATH) and offers "Run program", which saves the
// open file and runs it with kxc FILE --run in a terminal.
'use strict';

const path = require('path');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function kxcPath() {
  return vscode.workspace.getConfiguration('kestrix').get('kxcPath') || 'kxc';
}

function quote(text) {
  return "'" + text.replace(/'/g, "'\\''") + "'";
}

async function startClient(context) {
  const serverOptions = { command: kxcPath(), args: ['--lsp'] };
  const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
  const mainFiles = (vscode.workspace.getConfiguration('kestrix').get('mainFiles') || []).map(
    (file) => (path.isAbsolute(file) || !folder ? file : path.join(folder.uri.fsPath, file)));
  const clientOptions = {
    documentSelector: [{ scheme: 'file', language: 'kx' }],
    outputChannelName: 'Kestrix Basic',
    initializationOptions: { mainFiles },
  };
  client = new LanguageClient('kestrix', 'Kestrix Basic', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (error) {
    vscode.window.showErrorMessage(
      `Kestrix Basic: cannot start ${kxcPath()} --lsp (${error.message}). ` +
        'Set kestrix.kxcPath to the kxc compiler.');
  }
}

async function runProgram() {
  const editor = vscode.window.activeTextEditor;
  if (!editor || editor.document.languageId !== 'kx') {
    vscode.window.showWarningMessage('Run program: open a .kx file first.');
    return;
  }
  const document = editor.document;
  if (document.isUntitled) {
    vscode.window.showWarningMessage('Run program: save the program to a file first.');
    return;
  }
  if (document.isDirty && !(await document.save())) return;
  const args = vscode.workspace.getConfiguration('kestrix').get('runArguments') || [];
  const terminal = vscode.window.createTerminal({ name: 'Kestrix: run' });
  terminal.show();
  terminal.sendText([kxcPath(), document.fileName, '--run', ...args].map(quote).join(' '));
}

function activate(context) {
  context.subscriptions.push(vscode.commands.registerCommand('kestrix.runProgram', runProgram));
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration('kestrix.kxcPath') &&
          !event.affectsConfiguration('kestrix.mainFiles')) return;
      if (client) await client.stop();
      await startClient(context);
    }));
  return startClient(context);
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
