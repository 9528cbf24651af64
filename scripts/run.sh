#!/usr/bin/env bash
# Builds what it runs (the app, the service and the course builder; not the tests and
# benchmarks), builds the demo course when it is missing (only what changed otherwise),
# starts the local service on a free loopback port and opens the app against it. The service
# stops when the app exits. Extra arguments go to the app.
#
# WORDVANE_DEMO_DIR chooses where the demo course and the demo account live
# (default: ~/.local/share/wordvane-demo); WORDVANE_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${WORDVANE_JOBS:-$(nproc)}" --target wordvane wordvane-service wordvane-course

demo_dir="${WORDVANE_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/wordvane-demo}"
service_dir="$demo_dir/service"
mkdir -p "$service_dir"

# Incremental: an up-to-date course is checked in a moment. On a terminal its progress is one
# line rewritten in place; otherwise (a log) one line per level.
if [ -t 2 ]; then
  build/bin/wordvane-course --data "$service_dir" 2>&1 >/dev/null | while IFS= read -r line; do
    printf '\r\033[K%s' "$line" >&2
  done
  printf '\n' >&2
else
  build/bin/wordvane-course --data "$service_dir"
fi

# The demo account is created once; its password is shown then and never stored in the clear.
bash scripts/demo-account.sh "$service_dir" build/bin/wordvane-service

service_output="$(mktemp)"
service_pid=""
stop_service() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -f "$service_output"
}
trap stop_service EXIT
trap 'exit 130' INT TERM

build/bin/wordvane-service --data "$service_dir" --port 0 >"$service_output" &
service_pid=$!

# The first line the service prints is the URL it serves, ending in "/".
url=""
for _ in $(seq 1 100); do
  url="$(grep -m1 -E '^https?://.*/$' "$service_output" || true)"
  [ -n "$url" ] && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "wordvane-service did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "wordvane-service did not report its URL" >&2
  exit 1
fi
echo "Service running at $url"

# The app puts its own paths ("wordvanemulti/", "dictionary/") below the service's root.
app_args=(--site-url "$url")
status=0
build/bin/wordvane "${app_args[@]}" "$@" || status=$?
exit "$status"
