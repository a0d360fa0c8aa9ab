#!/usr/bin/env bash
# Drives the "Start Multiplayer Game" dialog of a program run by kxrun on a virtual X screen,
# with xdotool, against a game hosted on loopback by a second kxrun: picks TCP/IP and joins the
# listed game by double-click (outcome 1), creates a new game after being asked for a name
# (outcome 2), and cancels (outcome 0). Screenshots of each state stay in OUTPUT_DIR.
#   tests/multiplayer/dialog_check.sh [BUILD_DIR] [OUTPUT_DIR]
# Needs xvfb-run, xdotool and ImageMagick (setup.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
out=$(mkdir -p "${2:-$build/dialog-shots}" && cd "${2:-$build/dialog-shots}" && pwd)

if [ -z "${KX_IN_XVFB:-}" ]; then
  export KX_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$build" "$out"
fi
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
# Every search of the local network stays on loopback, on ports of this run's own.
export KESTRIX_NET_BROADCAST=127.255.255.255
export KESTRIX_NET_PORT=$((61000 + ($$ % 250) * 16))  # outside the ephemeral range
export NO_AT_BRIDGE=1
kxrun="$build/bin/kxrun"
modules="$build/modules"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Waits until a file holds a line matching a pattern, up to about 20 seconds.
wait_log() {
  for _ in $(seq 200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Waits for a visible window with this exact title and prints its id.
wait_window() {
  for _ in $(seq 200); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

shot() {  # name
  sleep 0.4
  import -window root "$out/$1.png"
}

# Clicks at a point of the dialog given in dialog units (the template is 190 x 199).
click_at() {  # window x y [repeat]
  local geo w h x y
  geo=$(xdotool getwindowgeometry --shell "$1")
  w=$(echo "$geo" | sed -n 's/^WIDTH=//p')
  h=$(echo "$geo" | sed -n 's/^HEIGHT=//p')
  x=$(($2 * w / 190))
  y=$(($3 * h / 199))
  xdotool mousemove --window "$1" "$x" "$y"
  sleep 0.2
  xdotool click --repeat "${4:-1}" --delay 120 1
}

# Starts the program that opens the dialog; leaves the dialog's window id in $dlg and the
# program's pid in $prog.
open_dialog() {  # case
  local dir="$out/$1"
  mkdir -p "$dir"
  (cd "$dir" && exec "$kxrun" "$modules/dialog_start.kxm" >run.log 2>&1) &
  prog=$!
  dlg=$(wait_window "Start Multiplayer Game") || { fail "$1: no dialog"; return 1; }
}

# Picks TCP/IP and answers the address prompt (empty: the local network), taking a screenshot
# of the prompt as NAME.
pick_tcpip() {  # name [address]
  click_at "$dlg" 95 28          # the connection box opens its list
  sleep 0.5
  xdotool key Down Return        # "TCP/IP", below "<no connection>"
  local prompt
  prompt=$(wait_window "TCP/IP Address") || { fail "$1: no address prompt"; return 1; }
  xdotool mousemove --window "$prompt" 20 20
  if [ -n "${2:-}" ]; then xdotool type --delay 40 "$2"; fi
  shot "$1"
  xdotool key Return
  sleep 1.5                      # the first listing and a refresh
}

open_and_pick() {  # case
  open_dialog "$1" || return 1
  shot "$1-1-opened"
  pick_tcpip "$1-2-address"
}

# Dismisses the message box with this caption after a screenshot of it.
message_box() {  # caption shot
  local box
  box=$(wait_window "$1") || { fail "no message box \"$1\""; return 1; }
  shot "$2"
  xdotool mousemove --window "$box" 10 10
  xdotool key Return
  sleep 0.5
}

outcome_of() {  # case expected
  if wait_log "$out/$1/run.log" "outcome "; then
    local got
    got=$(sed -n 's/.*outcome \([0-9-]*\).*/\1/p' "$out/$1/run.log" | head -1)
    [ "$got" = "$2" ] || fail "$1: outcome $got, expected $2"
  else
    fail "$1: the program gave no outcome"
  fi
  wait "$prog" || true
}

# The game hosted on this machine.
mkdir -p "$out/host"
(cd "$out/host" && exec "$kxrun" "$modules/dialog_host.kxm" >run.log 2>&1) &
host=$!
trap 'kill "$host" 2>/dev/null && wait "$host" 2>/dev/null || true' EXIT
wait_log "$out/host/run.log" "ready" || { cat "$out/host/run.log"; fail "host did not start"; exit 1; }

# Join: the hosted game is listed and a double-click joins it.
if open_and_pick join; then
  shot join-3-listed
  click_at "$dlg" 40 58 2        # double-click on the first line of the games list
  outcome_of join 1
  wait_log "$out/host/run.log" "joined by dialog" || fail "join: the host never heard of the player"
fi

# Create: asked for a name first, then the game is created under the name typed.
if open_and_pick create; then
  click_at "$dlg" 43 185         # "Create new game" with an empty name
  message_box "DirectPlay Request" create-3-name-request
  click_at "$dlg" 95 161         # the name field
  xdotool type --delay 40 "Created Game"
  shot create-4-named
  click_at "$dlg" 43 185
  outcome_of create 2
fi

# Cancel: an address that cannot be opened is reported and resets the dialog; then, with the
# game listed again, "Cancel" ends the dialog with 0 and no game.
if open_dialog cancel; then
  pick_tcpip cancel-1-bad-address "no such host!"
  message_box "DirPlay Error" cancel-2-unable-to-open
  shot cancel-3-reset
  pick_tcpip cancel-4-address
  shot cancel-5-listed
  click_at "$dlg" 157 185        # "Cancel"
  outcome_of cancel 0
fi

# Escape closes the dialog as "Cancel" does.
if open_dialog close; then
  xdotool mousemove --window "$dlg" 20 20
  xdotool key Escape
  outcome_of close 0
fi

echo "screenshots in $out"
if [ "$failures" -ne 0 ]; then
  for f in "$out"/*/run.log; do echo "== $f"; cat "$f"; done
  exit 1
fi
echo "dialog check passed"
