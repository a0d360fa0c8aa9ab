#!/usr/bin/env bash
# Plays the shipped game for real on a virtual X screen, as a player would, with xdotool: the
# title screen, Space, a walk up and right through the bonus item and back left into the coat
# stand, the grave and the game-over screen, Space to play again, then Alt+Enter to full screen
# and back, and Escape. A photograph of the screen is taken at each step and kept in OUTPUT_DIR.
# With MODULE (gorvelle_c, say), kxrun plays build/modules/MODULE.kxm in a window instead.
#   demo/gorvelle_play.sh [BUILD_DIR] [OUTPUT_DIR] [MODULE]
# Needs xvfb-run, xdotool and ImageMagick (setup.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=$(mkdir -p "${2:-$build/gorvelle-play}" && cd "${2:-$build/gorvelle-play}" && pwd)

if [ -z "${KX_IN_XVFB:-}" ]; then
  export KX_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$out" "${3:-}"
fi
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
rm -f "$out"/*.png

shot() { import -window root "$out/$1.png"; echo "shot: $out/$1.png"; }

if [ -n "${3:-}" ]; then
  (cd "$build/bin" && exec ./kxrun "../modules/$3.kxm") 2>"$out/run.log" &
else
  "$build/bin/gorvelle" --window 2>"$out/run.log" &
fi
pid=$!
xdotool search --sync --onlyvisible --name "Gorvelle" >/dev/null
sleep 1
win=$(xdotool search --onlyvisible --name "Gorvelle" | tail -1)
xdotool windowfocus --sync "$win"
sleep 0.5
shot 1-title
# The route of tests/game/fixtures/killed_by_a_coat_stand.txt, at the pace of the real clock.
xdotool key --delay 200 space
sleep 0.3
xdotool keydown Right keydown Up
sleep 0.5
xdotool keyup Up
sleep 2
shot 2-playing
sleep 3.5
xdotool keyup Right keydown Left
sleep 3
shot 3-grave
sleep 4
xdotool keyup Left
sleep 1
shot 4-game-over
xdotool key --delay 200 space
sleep 1
shot 5-playing-again
xdotool key alt+Return
sleep 1.5
shot 6-full-screen
xdotool key alt+Return
sleep 1.5
shot 7-window-again
sleep 0.5
shot 8-window-later
if cmp -s "$out/7-window-again.png" "$out/8-window-later.png"; then
  echo "the picture stands still after Alt+Enter twice"
fi
# Held as a player holds it: the game reads Escape once a frame.
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "the game did not end on Escape"
  kill "$pid"
fi
wait "$pid" && echo "the game ended with status 0" || echo "the game ended with status $?"
