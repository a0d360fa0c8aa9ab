#!/usr/bin/env bash
# Neovim, headless, as the language server's client (see neovim_client.lua). Skipped (77) when
# Neovim is not installed.
# Usage: neovim_test.sh KXC WORK_DIR
set -euo pipefail
kxc="$1"
work="$2"
command -v nvim >/dev/null || { echo "nvim is not installed: skipped"; exit 77; }
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work" && mkdir -p "$work/xdg"
cat >"$work/broken.kx" <<'PROGRAM'
Global lives% = 3
Print "lives: " +
Draw
PROGRAM
export XDG_CONFIG_HOME="$work/xdg/config" XDG_DATA_HOME="$work/xdg/data"
export XDG_STATE_HOME="$work/xdg/state" XDG_CACHE_HOME="$work/xdg/cache"
export KX_KXC="$kxc" KX_LSP_RESULT="$work/result.txt"
cd "$work"
timeout 120 nvim --headless --clean -n -c "luafile $here/neovim_client.lua" broken.kx </dev/null >"$work/nvim.log" 2>&1 || {
  echo "nvim failed:"; cat "$work/nvim.log"; exit 1; }
cat "$work/result.txt"
# The error on the second line, at the end of the expression that is missing its right side.
grep -q "^diagnostic 1:17 expected an expression after '+'" "$work/result.txt" ||
  { echo "FAIL: the diagnostic Neovim received is not the error at 2:18"; exit 1; }
grep -q "^completion DrawImage DrawImage(image, x, y, frame=0)$" "$work/result.txt" ||
  { echo "FAIL: no DrawImage with its parameters among the completion items"; exit 1; }
if grep "^completion " "$work/result.txt" | grep -vqi "^completion draw"; then
  echo "FAIL: an item that does not start with the typed Draw"; exit 1
fi
echo "ok"
