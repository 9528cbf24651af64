#!/usr/bin/env bash
# Pictures of every screen, menu and message of the app, in portrait (540x960) and landscape
# (960x540), light and dark, for review. Builds the headless tour and runs it against a small
# course on a loopback service.
#   bash scripts/screenshots.sh [DIR]      (default: screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshots}
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target wordvane-screenshot-tour
mkdir -p "$out"
WORDVANE_RESOURCES="$PWD/app/resources" build/bin/wordvane-screenshot-tour "$out"
echo "pictures in $out/{portrait,landscape}-{light,dark}/"
