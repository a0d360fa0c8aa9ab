#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and builds it.
# Usage: ./setup.sh [cmake build type, default Release] [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake pkg-config git clang-format nlohmann-json3-dev neovim
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libx11-dev libfreeimage-dev libenet-dev libfreetype-dev libfontconfig-dev
  fonts-liberation2
  zlib1g-dev
  xvfb xauth x11-apps imagemagick libgl1-mesa-dri
  libxkbcommon-dev libxkbcommon-x11-dev xdotool
  libgtk-3-dev
  libsndfile1-dev sox libsox-fmt-base sound-theme-freedesktop sound-icons
  libopenmpt-dev libfluidsynth-dev timgm6mb-soundfont libsox-fmt-mp3
  libcdio-dev libcdio-paranoia-dev
  libavformat-dev libavcodec-dev libavutil-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The editor extension's npm packages, pinned by its lock file; without them (no npm, no
# network) the tests that need them are skipped.
if command -v npm >/dev/null && [ ! -d editors/vscode/node_modules ]; then
  (cd editors/vscode && npm ci --no-audit --no-fund </dev/null) ||
    echo "setup: npm ci in editors/vscode failed; the extension's tests will be skipped" >&2
fi

build_type="${1:-Release}"
build_dir="${2:-build}"
shift $(( $# > 2 ? 2 : $# )) || true
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
