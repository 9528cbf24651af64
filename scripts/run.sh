#!/usr/bin/env bash
# Builds what it runs (the app, the service and the course builder; not the tests and
# benchmarks), then opens the app against the local demo service through the demo launcher
# (scripts/wordvane-demo: builds the demo course when it is missing, starts the service on a free
# loopback port unless one already serves the demo folder, and reuses that one). A service the
# launcher started stops when the app exits. Extra arguments go to the app.
#
# WORDVANE_DEMO_DIR chooses where the demo course and the demo account live
# (default: ~/.local/share/wordvane-demo); WORDVANE_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${WORDVANE_JOBS:-$(nproc)}" --target wordvane wordvane-service wordvane-course

WORDVANE_BIN_DIR="$PWD/build/bin" exec scripts/wordvane-demo "$@"
