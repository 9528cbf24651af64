#!/usr/bin/env bash
# The service's cost per request beside a minimal epoll server (a benchmark, never a test). One node
# (SQLite) and `service_load_helper epoll` (the same answers, one thread and epoll set per core, no
# library) are both pinned to cores 0-1; wrk on the last cores sends one route over kept-alive
# connections; perf counts each server's system calls, context switches and CPU time during the
# run. Runs alternate between the two; the medians are printed with the ratio.
#
#   bash bench/service_epoll.sh [--seconds N] [--connections N] [--route info|dictionary|state|load] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=5
connections=64
route=info
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift ;;
    --connections) connections="$2"; shift ;;
    --route) route="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORDVANE_BENCH=ON >/dev/null
cmake --build build -j "${WORDVANE_JOBS:-$(nproc)}" --target wordvane-service wordvane-course service_load_helper >/dev/null

cores=$(nproc)
wrk_first=$((cores > 5 ? cores - 3 : cores - 1))
wrk_cores="$wrk_first-$((cores - 1))"
wrk_threads=$((cores - wrk_first))

data=$(mktemp -d)
node_pid=""
epoll_pid=""
cleanup() {
  [ -n "$node_pid" ] && kill "$node_pid" 2>/dev/null && wait "$node_pid" 2>/dev/null
  [ -n "$epoll_pid" ] && kill "$epoll_pid" 2>/dev/null && wait "$epoll_pid" 2>/dev/null
  rm -rf "$data"
}
trap cleanup EXIT

build/bin/wordvane-course --data "$data" >/dev/null 2>&1
export WORDVANE_LOAD_TOKEN
WORDVANE_LOAD_TOKEN=$(printf '%s' "bench password" | md5sum | cut -d' ' -f1)
export WORDVANE_LOAD_ACCOUNTS=100
build/bin/service_load_helper seed "$data/accounts.db" "$WORDVANE_LOAD_ACCOUNTS" >/dev/null

# Starts a server pinned to cores 0-1; sets started_pid and started_url.
start_server() {
  local out
  out=$(mktemp)
  taskset -c 0-1 "$@" >"$out" 2>/dev/null &
  started_pid=$!
  for _ in $(seq 1 100); do grep -q '^http' "$out" && break; sleep 0.1; done
  started_url=$(head -n1 "$out")
  rm -f "$out"
  [ -n "$started_url" ] || { echo "FAILED: $1 did not start" >&2; exit 1; }
}

# Every connection comes from one address, as from a front door.
start_server build/bin/wordvane-service --data "$data" --connections-per-address 0
node_pid=$started_pid
node_url=$started_url
build/bin/service_load_helper warm "$node_url" "$WORDVANE_LOAD_ACCOUNTS"
start_server build/bin/service_load_helper epoll "$node_url"
epoll_pid=$started_pid
epoll_url=$started_url

# One run against a server: prints "requests/s syscalls/request switches/request cpu_us/request".
measure() {
  local pid=$1 url=$2 counts output rate requests syscalls switches cpu_ms bad
  counts=$(mktemp)
  perf stat -x, -e raw_syscalls:sys_enter,context-switches,task-clock -p "$pid" -o "$counts" -- sleep "$seconds" &
  local perf_pid=$!
  output=$(WORDVANE_LOAD_ROUTE=$route taskset -c "$wrk_cores" wrk -t "$wrk_threads" -c "$connections" \
    -d "${seconds}s" --timeout 10s -s bench/service_load.lua "$url")
  wait "$perf_pid"
  bad=$(awk '/^bad answers:/ {print $3}' <<<"$output")
  if [ "${bad:-1}" != 0 ] || grep -q 'Socket errors' <<<"$output"; then
    echo "FAILED: bad answers from $url" >&2
    echo "$output" >&2
    exit 1
  fi
  rate=$(awk '/^Requests\/sec:/ {print $2}' <<<"$output")
  requests=$(awk -v r="$rate" -v s="$seconds" 'BEGIN { print r * s }')
  syscalls=$(awk -F, '/raw_syscalls:sys_enter/ {print $1}' "$counts")
  switches=$(awk -F, '/context-switches/ {print $1}' "$counts")
  cpu_ms=$(awk -F, '/task-clock/ {print $1}' "$counts")
  rm -f "$counts"
  awk -v r="$rate" -v n="$requests" -v s="$syscalls" -v c="$switches" -v t="$cpu_ms" \
    'BEGIN { printf "%.0f %.2f %.3f %.2f\n", r, s / n, c / n, t * 1000 / n }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

service_runs=()
epoll_runs=()
for run in $(seq 1 "$runs"); do
  service_runs+=("$(measure "$node_pid" "$node_url")")
  epoll_runs+=("$(measure "$epoll_pid" "$epoll_url")")
  echo "run $run: service ${service_runs[-1]}   epoll ${epoll_runs[-1]}"
done

column_median() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }' | median; }
echo "route $route, $connections connections, both servers on cores 0-1, medians of $runs runs:"
printf '%-8s %10s req/s %7s syscalls/req %7s switches/req %7s cpu us/req\n' service \
  "$(column_median 1 "${service_runs[@]}")" "$(column_median 2 "${service_runs[@]}")" \
  "$(column_median 3 "${service_runs[@]}")" "$(column_median 4 "${service_runs[@]}")"
printf '%-8s %10s req/s %7s syscalls/req %7s switches/req %7s cpu us/req\n' epoll \
  "$(column_median 1 "${epoll_runs[@]}")" "$(column_median 2 "${epoll_runs[@]}")" \
  "$(column_median 3 "${epoll_runs[@]}")" "$(column_median 4 "${epoll_runs[@]}")"
awk -v s="$(column_median 1 "${service_runs[@]}")" -v e="$(column_median 1 "${epoll_runs[@]}")" \
  'BEGIN { printf "ratio service/epoll (req/s): %.2f\n", s / e }'
