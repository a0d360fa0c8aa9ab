#!/usr/bin/env bash
# Checks that kxrun starts an empty program without loading the libraries that only some
# features need (dialogs, songs, CD audio, image decoding, ASF streams, text, the network, the
# X keyboard extension) or that are linked in (the C++ runtime, zlib): they must be neither
# linked into kxrun as shared libraries nor pulled in at start by anything else.
#   tests/runtime/start_libraries_check.sh KXRUN MODULE static|shared
# The third word says how kxrun has the C++ runtime: linked in (static), or as the shared
# libraries (shared, in sanitizer builds), which are then expected.
set -euo pipefail
kxrun=$1
module=$2
cxx_runtime=${3:-static}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Every library the dynamic loader initialises, one file name a line.
loaded=$(LD_DEBUG=libs "$kxrun" "$module" 2>&1 >/dev/null | sed -n 's/.*calling init: //p' |
  xargs -r -n1 basename)
# The list is read at all: the window library is always among them.
if ! grep -q '^libSDL2' <<<"$loaded"; then
  echo "FAIL: no library list from the dynamic loader"
  exit 1
fi

failures=0
refused="libgtk-3 libgdk-3 libfluidsynth libopenmpt libcdio libcdio_cdda libcdio_paranoia
  libfreeimage libavformat libavcodec libfreetype libfontconfig libpng16 libbrotlidec
  libenet libxkbcommon-x11 libxcb-xkb libz"
if [[ $cxx_runtime == static ]]; then refused="$refused libstdc++ libgcc_s"; fi
for lib in $refused; do
  if grep -q "^$lib\.so" <<<"$loaded"; then
    echo "FAIL: $lib is loaded at start"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
