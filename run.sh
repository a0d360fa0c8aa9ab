#!/usr/bin/env bash
# Sets up, builds and starts the program. Without a display, SDL's headless drivers are used.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh Release build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
fi
exec build/bin/kxrun build/modules/hello.kxm "$@"
