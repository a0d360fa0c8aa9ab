#!/usr/bin/env bash
# The extension's checks for the test suite. Skipped (77) when node, or the npm packages a check
# needs (npm ci here, from the lock file), are not installed.
# Usage: run.sh grammar | configuration | package OUT_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
command -v node >/dev/null || { echo "node is not installed: skipped"; exit 77; }
case "$1" in
  configuration)
    node tests/language_configuration.test.js
    node --check extension.js
    # Every file the manifest names is there, and the command it declares is the one registered.
    node -e '
      const fs = require("fs");
      const m = JSON.parse(fs.readFileSync("package.json", "utf8"));
      const files = [m.main, ...m.contributes.languages.map((l) => l.configuration),
                     ...m.contributes.grammars.map((g) => g.path)];
      for (const f of files) if (!fs.existsSync(f)) throw new Error("missing " + f);
      const source = fs.readFileSync(m.main, "utf8");
      for (const c of m.contributes.commands)
        if (!source.includes("registerCommand(\x27" + c.command + "\x27"))
          throw new Error("command not registered: " + c.command);
      if (!/\[\s*'"'"'--lsp'"'"'\s*\]/.test(source)) throw new Error("the server is not started with --lsp");
      console.log("ok: manifest");' ;;
  grammar)
    [ -x node_modules/.bin/vscode-tmgrammar-test ] ||
      { echo "vscode-tmgrammar-test is not installed (npm ci): skipped"; exit 77; }
    node_modules/.bin/vscode-tmgrammar-test -g syntaxes/kx.tmLanguage.json "tests/grammar/*.kx" ;;
  package)
    [ -x node_modules/.bin/vsce ] || { echo "vsce is not installed (npm ci): skipped"; exit 77; }
    out="$2"
    rm -rf "$out" && mkdir -p "$out"
    node_modules/.bin/vsce package --allow-missing-repository --skip-license \
      -o "$out/kestrix-basic.vsix" </dev/null
    listing="$(unzip -l "$out/kestrix-basic.vsix" 2>/dev/null || python3 -m zipfile -l "$out/kestrix-basic.vsix")"
    for f in extension/package.json extension/extension.js extension/language-configuration.json \
      extension/syntaxes/kx.tmLanguage.json extension/node_modules/vscode-languageclient/package.json; do
      grep -q "$f" <<<"$listing" || { echo "FAIL: $f is not in the package"; exit 1; }
    done
    if grep -q "extension/tests/\|@vscode/vsce" <<<"$listing"; then
      echo "FAIL: tests or build tools in the package"; exit 1
    fi
    echo "ok: $out/kestrix-basic.vsix" ;;
  *)
    echo "usage: run.sh grammar | configuration | package OUT_DIR" >&2; exit 2 ;;
esac
