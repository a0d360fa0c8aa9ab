#!/usr/bin/env bash
# Sets up, builds and starts the game Gorvelle, in a window on the desktop (Alt+Enter: full
# screen). Options are passed on to the game (see build/bin/gorvelle --help).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh Release build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built. There is no display here to play on: start build/bin/gorvelle on a desktop." >&2
  exit 0
fi
exec build/bin/gorvelle --window "$@"
