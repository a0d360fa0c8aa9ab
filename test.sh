#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (headless). Optional argument: build type.
# KX_SANITIZE=1 builds into build-asan with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${KX_SANITIZE:-0}" = 1 ]; then
  ./setup.sh Debug build-asan -DKX_SANITIZE=ON -DKX_BENCHMARKS=OFF
  dir=build-asan
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:allow_user_segv_handler=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
else
  ./setup.sh "${1:-Release}" build
  dir=build
fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300
