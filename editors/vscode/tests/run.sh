#!/usr/bin/env bash
# The extension's checks for the test suite. Skipped (77) when node, or the npm packages a check
# needs (npm ci here, from the lock file), are not installed.
# Usage: run.sh grammar | configuration | package OUT_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
command -v node >/dev/null || { echo "node is not installed: skipped"; exit 77; }
case "$1" in
  configuration)
    node tests/language_configuration.test.js ;;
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
