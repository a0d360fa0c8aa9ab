#!/usr/bin/env bash
# Shows the display demo's still picture in a window and in full screen on a virtual X screen,
# photographs the screen each time and checks that the window shows the canvas exactly and that
# full screen shows it scaled to fit with its aspect kept.
#   demo/display_check.sh [BUILD_DIR] [OUTPUT_DIR]
# Needs xvfb-run and ImageMagick (setup.sh installs both). Screenshots stay in OUTPUT_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=$(mkdir -p "${2:-$build/display-shots}" && cd "${2:-$build/display-shots}" && pwd)
screen_w=1024
screen_h=768

if [ -z "${KX_IN_XVFB:-}" ]; then
  export KX_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" "$0" "$build" "$out"
fi
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
export SDL_AUDIODRIVER=dummy

status=0
shoot() {  # name module mode
  local name=$1 module=$2 mode=$3 dir="$out/$1"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && exec "$build/bin/kxrun" --debug "$build/modules/$module.kxm" 2>run.log) &
  local pid=$!
  for _ in $(seq 100); do
    grep -q "onLog: ready" "$dir/run.log" 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.7  # let the window system settle
  import -window root "$dir/screen.png"
  wait "$pid" || true
  convert "$dir/screen.png" -depth 8 "rgb:$dir/screen.rgb"
  if ! "$build/bin/display_shot_check" "$dir/canvas.bmp" "$dir/screen.rgb" "$screen_w" \
      "$screen_h" "$mode"; then
    status=1
    cat "$dir/run.log"
  fi
  rm -f "$dir/screen.rgb"
}

shoot window_640x480 display_shot_window window
shoot fullscreen_640x480 display_shot_full fullscreen
shoot fullscreen_640x400 display_shot_wide fullscreen
exit $status
