#!/usr/bin/env bash
# Builds everything and runs every test. Ends with CTest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${WORDVANE_BUILD_DIR:-build}
jobs=${WORDVANE_JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORDVANE_BENCH=ON >/dev/null
cmake --build "$build_dir" -j "$jobs"
# The fuzzers build with clang in a tree of their own; building them here keeps them compiling.
WORDVANE_JOBS=$jobs bash scripts/fuzz.sh --build-only
cd "$build_dir"
# The journeys share one small course, built once by the test JourneyCourse.Build.
export WORDVANE_TEST_COURSE="$PWD/test-course"
ctest --output-on-failure --timeout 600 -j "$jobs"
