#!/usr/bin/env bash
# Plays the stand-alone game on a virtual X screen with xdotool: a game started, the left Alt
# held with Enter (full screen) and let go there, the right Alt held with Enter (the window
# again) and let go there; Escape must then end the game. The window's size is checked at each
# step, and the game's log stays in OUTPUT_DIR.
#   tests/game/alt_enter_check.sh BUILD_DIR [OUTPUT_DIR]
# Needs xvfb-run and xdotool; skips (status 77) where either is missing.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mkdir -p "${2:-$build/alt-enter-check}" && cd "${2:-$build/alt-enter-check}" && pwd)

if [ -z "${KX_IN_XVFB:-}" ]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
  done
  export KX_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$out"
fi
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
log="$out/run.log"
rm -f "$log"
# Under the leak checker: the session bus library SDL opens on a real X display keeps a buffer
# to the end, which is no leak of the game's.
printf 'leak:libdbus-1.so\n' >"$out/lsan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$out/lsan.supp"

"$build/bin/gorvelle" --window 2>"$log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
xdotool search --sync --onlyvisible --name "Gorvelle" >/dev/null
sleep 1
win=$(xdotool search --onlyvisible --name "Gorvelle" | tail -1)
xdotool windowfocus --sync "$win"
sleep 0.5

status=0
size() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p'; }
expect_size() {
  local now
  now=$(size)
  if [ "$now" = "$1" ]; then echo "ok: $2 at $now"; else echo "WRONG: $2 at $now, not $1"; status=1; fi
}

# Space leaves the title screen for a game, which reads Escape every frame.
xdotool key --delay 200 space
sleep 1
expect_size 640x480 "the window"
xdotool keydown Alt_L
sleep 0.3
xdotool key Return
sleep 1.5
expect_size 1280x1024 "full screen"
# Let go in full screen, where the game's key queries read the keyboard.
xdotool keyup Alt_L
sleep 0.5
# The right Alt by its key code (108 in the virtual screen's keymap): by its name xdotool would
# press a left Alt with it.
xdotool keydown 108
sleep 0.3
xdotool key Return
sleep 1.5
xdotool keyup 108
sleep 0.5
expect_size 640x480 "the window again"
# Held as a player holds it: the game reads Escape once a frame.
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "WRONG: the game did not end on Escape"
  status=1
else
  code=0
  wait "$pid" || code=$?
  if [ "$code" -eq 0 ]; then echo "ok: ended on Escape"; else echo "WRONG: ended with $code"; status=1; fi
fi
if [ $status -ne 0 ]; then cat "$log"; fi
exit $status
