#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=${WORDVANE_JOBS:-$(nproc)}
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWORDVANE_SANITIZE=ON -DWORDVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
cd build-asan
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The real-window tests drive X11 through SDL; its libraries (libX11, libdbus, Mesa) keep
# allocations past exit and are unloaded before LeakSanitizer could name them, so those tests
# run with leak detection off and every other check on.
window_tests='^(RealWindow|NoDisplay|QuietStart|WindowPlacement)\.'
ctest --output-on-failure --timeout 900 -j "$jobs" -E "$window_tests"
ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" \
  ctest --output-on-failure --timeout 900 -j "$jobs" -R "$window_tests"
