#!/usr/bin/env bash
# Drives a real window on a virtual X screen with xdotool, as a player would: types keys and
# clicks at window positions, and checks that the codes, characters and canvas positions the
# program reads are the ones sent.
#   demo/input_check.sh [BUILD_DIR] [OUTPUT_DIR]
# Needs xvfb-run and xdotool (setup.sh installs both). The program's log stays in OUTPUT_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=$(mkdir -p "${2:-$build/input-check}" && cd "${2:-$build/input-check}" && pwd)

if [ -z "${KX_IN_XVFB:-}" ]; then
  export KX_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$out"
fi
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
log="$out/run.log"
rm -f "$log"

"$build/bin/kxrun" "$build/modules/input_echo.kxm" 2>"$log" &
pid=$!
for _ in $(seq 100); do
  grep -q "onLog: ready" "$log" 2>/dev/null && break
  sleep 0.1
done
xdotool search --sync --onlyvisible --name "Kestrix Runtime Window" >/dev/null
# Without a window manager the window takes the focus only when asked; the keys and clicks
# below are then real input events (XTEST) that go to the focused window.
sleep 0.5
win=$(xdotool search --onlyvisible --name "Kestrix Runtime Window" | tail -1)
xdotool windowfocus --sync "$win"
sleep 0.3
xdotool key a
# Characters are translated when the program reads them, with the Shift state of that moment,
# so the program is given time to read the a before Shift goes down (a sanitizer build reads
# slowly), and Shift is held the way a player holds it, across the program's next read.
sleep 0.3
xdotool keydown shift
sleep 0.2
xdotool key z
sleep 0.2
xdotool keyup shift
xdotool key --delay 60 space
xdotool key --delay 60 Left Up
xdotool mousemove --window "$win" 100 50 click 1
sleep 0.2
xdotool mousemove --window "$win" 320 240 click 3
sleep 0.2
xdotool key Escape
wait "$pid" || true

status=0
expect() {
  if grep -qx "onLog: $1" "$log"; then echo "ok: $1"; else echo "MISSING: $1"; status=1; fi
}
expect "char 97"        # a
expect "char 90"        # Z, typed with Shift
expect "down 42"        # left Shift held for it
expect "char 32"        # Space
expect "hit 57 1"
expect "hit 30 1"
expect "char 31"        # Left arrow
expect "char 28"        # Up arrow
expect "hit 203 1"
expect "hit 200 1"
expect "click 1 100 50"
expect "click 2 320 240"
expect "char 27"        # Escape ends the program
if [ $status -ne 0 ]; then cat "$log"; fi
exit $status
