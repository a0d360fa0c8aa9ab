#!/usr/bin/env bash
# Shows the text demo's still picture in a window on a virtual X screen, photographs the screen
# and checks that the window shows the canvas exactly, pixel for pixel.
#   demo/text_check.sh [BUILD_DIR] [OUTPUT_DIR]
# Needs xvfb-run and ImageMagick (setup.sh installs both). The screenshot stays in OUTPUT_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=$(mkdir -p "${2:-$build/text-shots}" && cd "${2:-$build/text-shots}" && pwd)
screen_w=1024
screen_h=768

if [ -z "${KX_IN_XVFB:-}" ]; then
  export KX_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" "$0" "$build" "$out"
fi
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
export SDL_AUDIODRIVER=dummy

rm -f "$out"/screen.png "$out"/canvas.bmp "$out"/run.log
(cd "$out" && exec "$build/bin/kxrun" --debug "$build/modules/text_shot.kxm" 2>run.log) &
pid=$!
for _ in $(seq 100); do
  grep -q "onLog: ready" "$out/run.log" 2>/dev/null && break
  sleep 0.1
done
sleep 0.7  # let the window system settle
import -window root "$out/screen.png"
wait "$pid" || true
convert "$out/screen.png" -depth 8 "rgb:$out/screen.rgb"
status=0
if ! "$build/bin/display_shot_check" "$out/canvas.bmp" "$out/screen.rgb" "$screen_w" \
    "$screen_h" window; then
  status=1
  cat "$out/run.log"
fi
rm -f "$out/screen.rgb"
exit $status
