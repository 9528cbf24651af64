#!/usr/bin/env bash
# Pictures of every screen, menu and message of the app, in portrait (540x960) and landscape
# (960x540), light and dark, plus sets at the largest scale step, in Russian and on an English
# device (the Spanish course in English), for review. Builds
# the headless tour and runs it against a small course on a loopback service, then puts each set on
# one contact sheet (DIR/<set>.png) so that a whole set can be seen at a glance.
#   bash scripts/screenshots.sh [DIR]      (default: screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshots}
bash scripts/install-deps.sh
# ImageMagick's montage lays out the contact sheets; only this command needs it.
WORDVANE_EXTRA_PACKAGES=imagemagick bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target wordvane-screenshot-tour
mkdir -p "$out"
status=0
WORDVANE_RESOURCES="$PWD/app/resources" build/bin/wordvane-screenshot-tour "$out" || status=$?
for set in "$out"/*/; do
  set=${set%/}
  name=$(basename "$set")
  shopt -s nullglob
  pictures=("$set"/*.png)
  shopt -u nullglob
  [ ${#pictures[@]} -gt 0 ] || continue
  case "$name" in
    landscape*) tile=320x180 columns=6 ;;
    *) tile=180x320 columns=10 ;;
  esac
  montage -label '%t' -pointsize 11 "${pictures[@]}" -tile "${columns}x" -geometry "${tile}+6+6" \
    -background '#808080' "$out/$name.png"
  echo "contact sheet $out/$name.png"
done
echo "pictures in $out/<set>/, one contact sheet per set in $out/<set>.png"
exit "$status"
