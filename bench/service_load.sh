#!/usr/bin/env bash
# Load benchmark of the service (a benchmark, never a test). wrk drives, at 1, 16, 64 and 256
# connections:
#   1. each content and sync route of one node (SQLite) beside a minimal server on the same HTTP
#      library answering the same bytes, both pinned to the same two cores, the two interleaved,
#      three runs a cell and their medians; the state route for accounts of 3, 186 (one learner
#      with every level) and 1000 items;
#   2. the realistic mix (info, translations, pack downloads, state, load, save over 10 000
#      accounts) against (a) one node on SQLite, (b) one node on PostgreSQL, (c) three nodes behind
#      HAProxy on PostgreSQL, each node pinned to its own two cores, the database, the front door
#      and wrk to others; then the sync mix (its state, load and save requests alone) the same way;
#   3. (c) again with the sync mix at 64 connections, one node killed half way;
#   4. one node under abuse: 16 connections sending wrong tokens, then 30 slow clients and 256
#      kept-alive connections, while a fresh client's valid requests are measured.
# Every run must have all its requests answered correctly before its figures are printed.
#
#   bash bench/service_load.sh [--seconds N] [--accounts N] [--only compare|mix|kill|abuse]
#
# WORDVANE_LOAD_ROUTES narrows compare's routes (info dictionary load state),
# WORDVANE_LOAD_CONNECTIONS the connection counts of compare and mix, WORDVANE_LOAD_RUNS the runs a
# compare cell (3), WORDVANE_LOAD_SETUPS the setups of mix ("a", "b", "c").
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=10
accounts=10000
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift ;;
    --accounts) accounts="$2"; shift ;;
    --only) only="$2"; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORDVANE_BENCH=ON >/dev/null
cmake --build build -j "${WORDVANE_JOBS:-$(nproc)}" --target wordvane-service wordvane-course service_load_helper

cores=$(nproc)
if [ "$cores" -lt 15 ]; then
  echo "note: $cores cores; pinning needs 15, so processes share cores and figures mix" >&2
fi
# The route comparison and the abuse runs: one node on cores 0-1, wrk on the last three.
wrk_first=12
[ "$wrk_first" -ge "$cores" ] && wrk_first=$((cores - 1))
wrk_cores="$wrk_first-$((cores - 1))"
wrk_threads=$((cores - wrk_first))
# The mixes: three nodes (0-5), the database (6-9), HAProxy (10-12) and nginx (13), as scale-demo.sh
# pins them; wrk takes the last two cores, the first shared with nginx, which the sync mix leaves idle.
mix_first=13
[ "$mix_first" -ge "$cores" ] && mix_first=$((cores - 1))
mix_wrk_cores="$mix_first-$((cores - 1))"
mix_wrk_threads=$((cores - mix_first))

demo_dir="${WORDVANE_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/wordvane-demo}"
course_dir="$demo_dir/service"
mkdir -p "$course_dir"
build/bin/wordvane-course --data "$course_dir" >/dev/null

export WORDVANE_LOAD_TOKEN
WORDVANE_LOAD_TOKEN=$(printf '%s' "bench password" | md5sum | cut -d' ' -f1)
export WORDVANE_LOAD_ACCOUNTS="$accounts"
# Real packs and phrases of the course, for the requests that name them.
read -r WORDVANE_LOAD_PACKS WORDVANE_LOAD_LANGUAGES WORDVANE_LOAD_PHRASES < <(python3 - "$course_dir" <<'EOF'
import sqlite3, sys, urllib.parse
db = sqlite3.connect("file:" + sys.argv[1] + "/catalog.db?mode=ro", uri=True)
packs = ",".join(str(row[0]) for row in db.execute("SELECT id FROM packs ORDER BY id LIMIT 20"))
pair = db.execute("SELECT learned, native FROM translations LIMIT 1").fetchone() or ("en", "es")
phrases = [row[0] for row in db.execute(
    "SELECT phrase FROM translations WHERE learned = ? AND native = ? LIMIT 30", pair)]
print(packs or "-", pair[0] + "/" + pair[1], urllib.parse.quote(",".join(phrases) or "Hello"))
EOF
)
export WORDVANE_LOAD_PACKS WORDVANE_LOAD_LANGUAGES WORDVANE_LOAD_PHRASES
[ "$WORDVANE_LOAD_PACKS" = "-" ] && WORDVANE_LOAD_PACKS=""

stack_pid=""
stack_out=""
stop_stack() {
  if [ -n "$stack_pid" ]; then
    kill "$stack_pid" 2>/dev/null || true
    wait "$stack_pid" 2>/dev/null || true
    stack_pid=""
  fi
  [ -n "$stack_out" ] && rm -f "$stack_out"
  stack_out=""
}
baseline_pid=""
stop_all() {
  stop_stack
  if [ -n "$baseline_pid" ]; then
    kill "$baseline_pid" 2>/dev/null || true
    wait "$baseline_pid" 2>/dev/null || true
  fi
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Starts scale-demo.sh with the given options and waits for its front door.
start_stack() {
  stack_out=$(mktemp)
  WORDVANE_FRONT_PER_ADDRESS=0 bash scripts/scale-demo.sh --no-app --no-build --pin "$@" \
    >"$stack_out" 2>&1 &
  stack_pid=$!
  for _ in $(seq 1 600); do
    grep -q '^Front door: ' "$stack_out" && break
    if ! kill -0 "$stack_pid" 2>/dev/null; then
      cat "$stack_out" >&2
      exit 1
    fi
    sleep 0.1
  done
  front=$(grep -m1 '^Front door: ' "$stack_out" | cut -d' ' -f3)
  database=$(grep -m1 '^Database: ' "$stack_out" | cut -d' ' -f2)
  read -r -a node_ports <<<"$(grep -m1 '^Nodes: ' "$stack_out" | cut -d' ' -f2-)"
  read -r -a node_pids <<<"$(grep -m1 '^Node pids: ' "$stack_out" | cut -d' ' -f3-)"
  build/bin/service_load_helper seed "$database" "$accounts" >/dev/null
  # A database in service has its statistics, which autovacuum would gather a minute or so after
  # the seeding; gathered now, no run measures plans made for empty tables or changing half way.
  case "$database" in
    postgresql://*) psql -q "$database" -c "VACUUM ANALYZE" ;;
    *) python3 -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("ANALYZE")' "$database" ;;
  esac
  local port
  for port in "${node_ports[@]}"; do
    build/bin/service_load_helper warm "http://127.0.0.1:$port/" "$accounts"
  done
}

# One wrk run; prints "connections requests/s p50 p99 errors" and fails on any error.
results=()
run_wrk() {
  local label=$1 url=$2 connections=$3 route=$4 output threads
  threads=$wrk_threads
  [ "$threads" -gt "$connections" ] && threads=$connections
  output=$(WORDVANE_LOAD_ROUTE=$route taskset -c "$wrk_cores" wrk -t "$threads" -c "$connections" \
    -d "${seconds}s" --timeout 10s -s bench/service_load.lua "$url")
  local rate p50 p99 bad socket total
  rate=$(awk '/^Requests\/sec:/ {print $2}' <<<"$output")
  p50=$(awk '/^p50 ms:/ {print $3}' <<<"$output")
  p99=$(awk '/^p99 ms:/ {print $3}' <<<"$output")
  bad=$(awk '/^bad answers:/ {print $3}' <<<"$output")
  socket=$(awk '/Socket errors/ {gsub(",", ""); print $4 + $6 + $8 + $10}' <<<"$output")
  total=$(( ${bad:-0} + ${socket:-0} ))
  printf '%-28s %5s conns %10s req/s  p50 %7s ms  p99 %7s ms  errors %s\n' \
    "$label" "$connections" "$rate" "$p50" "$p99" "$total"
  if [ "$total" != 0 ]; then
    grep -E 'Socket errors|Non-2xx|bad answers' <<<"$output" | sed 's/^/    /'
  fi
  results+=("$label|$connections|$rate|$p50|$p99|$total")
  last_rate=$rate
  last_errors=$total
}

require_clean() {
  if [ "$last_errors" != 0 ]; then
    echo "FAILED: $1 had $last_errors failed requests" >&2
    exit 1
  fi
}

echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Starts the minimal server answering what the node answers for the accounts of login prefix $1.
start_baseline() {
  local out
  out=$(mktemp)
  WORDVANE_LOAD_LOGIN=$1 taskset -c 0-1 build/bin/service_load_helper baseline "$node_url" >"$out" &
  baseline_pid=$!
  for _ in $(seq 1 50); do grep -q '^http' "$out" && break; sleep 0.1; done
  baseline_url=$(head -n1 "$out")
  rm -f "$out"
  if [ -z "$baseline_url" ]; then
    echo "FAILED: the minimal server did not start" >&2
    exit 1
  fi
}

stop_baseline() {
  kill "$baseline_pid"
  wait "$baseline_pid" 2>/dev/null || true
  baseline_pid=""
}

if [ -z "$only" ] || [ "$only" = compare ]; then
  echo "== one node (SQLite) beside a minimal server on the same library, both on cores 0-1;"
  echo "   the two interleaved, ${WORDVANE_LOAD_RUNS:-3} runs a cell, medians"
  start_stack --sqlite
  node_url="http://127.0.0.1:${node_ports[0]}/"
  # Besides the 3-item accounts: one learner with every level (186 items) and a larger account.
  for size in "186 100" "1000 20"; do
    read -r items count <<<"$size"
    WORDVANE_LOAD_LOGIN="items${items}_" build/bin/service_load_helper seed "$database" "$count" "$items" >/dev/null
  done
  python3 -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("ANALYZE")' "$database"
  WORDVANE_LOAD_LOGIN=items186_ build/bin/service_load_helper warm "$node_url" 100
  WORDVANE_LOAD_LOGIN=items1000_ build/bin/service_load_helper warm "$node_url" 20
  for cell in "info|user|3|$accounts" "dictionary|user|3|$accounts" "load|user|3|$accounts" \
    "state|user|3|$accounts" "state|items186_|186|100" "state|items1000_|1000|20"; do
    IFS='|' read -r route login items count <<<"$cell"
    case " ${WORDVANE_LOAD_ROUTES:-info dictionary load state} " in *" $route "*) ;; *) continue ;; esac
    label=$route
    [ "$route" = state ] && label="state $items"
    start_baseline "$login"
    for connections in ${WORDVANE_LOAD_CONNECTIONS:-1 16 64 256}; do
      service_rates=()
      baseline_rates=()
      for _ in $(seq 1 "${WORDVANE_LOAD_RUNS:-3}"); do
        WORDVANE_LOAD_LOGIN=$login WORDVANE_LOAD_ACCOUNTS=$count \
          run_wrk "service $label" "$node_url" "$connections" "$route"
        require_clean "service $label"
        service_rates+=("$last_rate")
        WORDVANE_LOAD_LOGIN=$login WORDVANE_LOAD_ACCOUNTS=$count \
          run_wrk "baseline $label" "$baseline_url" "$connections" "$route"
        require_clean "baseline $label"
        baseline_rates+=("$last_rate")
      done
      service_rate=$(median "${service_rates[@]}")
      baseline_rate=$(median "${baseline_rates[@]}")
      awk -v s="$service_rate" -v b="$baseline_rate" -v r="$label" -v c="$connections" \
        'BEGIN { printf "median %-11s at %3d: service %10.0f req/s  baseline %10.0f req/s  ratio %.2f\n", r, c, s, b, s / b }'
    done
    stop_baseline
  done
  stop_stack
fi

if [ -z "$only" ] || [ "$only" = mix ] || [ "$only" = kill ]; then
  wrk_cores=$mix_wrk_cores
  wrk_threads=$mix_wrk_threads
fi

if [ -z "$only" ] || [ "$only" = mix ]; then
  for setup in "a one node SQLite|--sqlite|node" "b one node PostgreSQL|--nodes 1|node" \
    "c three nodes HAProxy|--nodes 3|front"; do
    IFS='|' read -r label options target <<<"$setup"
    if [ -n "${WORDVANE_LOAD_SETUPS:-}" ] && [[ " $WORDVANE_LOAD_SETUPS " != *" ${label%% *} "* ]]; then
      continue
    fi
    echo "== mix: $label"
    # shellcheck disable=SC2086
    start_stack $options
    url=$front
    [ "$target" = node ] && url="http://127.0.0.1:${node_ports[0]}/"
    for mix in mix sync; do
      for connections in ${WORDVANE_LOAD_CONNECTIONS:-1 16 64 256}; do
        run_wrk "$mix ($label)" "$url" "$connections" "$mix"
        require_clean "$mix ($label)"
      done
    done
    stop_stack
  done
fi

if [ -z "$only" ] || [ "$only" = kill ]; then
  echo "== mix: three nodes behind HAProxy, node 2 killed half way (64 connections)"
  start_stack --nodes 3
  ( sleep "$((seconds / 2))"; kill -9 "${node_pids[1]}" ) &
  killer=$!
  run_wrk "sync (c, one node killed)" "$front" 64 sync
  wait "$killer" || true
  echo "failed requests with one node killed: $last_errors (only the killed node's in-flight requests may fail)"
  stop_stack
fi

if [ -z "$only" ] || [ "$only" = abuse ]; then
  echo "== one node (SQLite) under abuse"
  start_stack --sqlite
  node_url="http://127.0.0.1:${node_ports[0]}/"
  # Load beside the measured client, running a little longer than it.
  background_load() {
    WORDVANE_LOAD_ROUTE=$1 taskset -c "$wrk_cores" wrk -t 2 -c "$2" -d "$((seconds + 2))s" \
      -s bench/service_load.lua "$node_url" >/dev/null &
    background_pid=$!
    sleep 1
  }
  background_load wrong 16
  attacker=$background_pid
  run_wrk "valid, 16 wrong-token conns" "$node_url" 4 state
  wait "$attacker" || true
  require_clean "valid requests beside wrong tokens"

  # 30 clients sending one byte of a request head every 2 s, reconnecting when cut off.
  python3 - "${node_ports[0]}" "$((seconds + 4))" <<'EOF' &
import socket, sys, time
port, duration = int(sys.argv[1]), float(sys.argv[2])
head = b"POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"
clients = [None] * 30
sent = [0] * 30
end = time.time() + duration
while time.time() < end:
    for i in range(30):
        try:
            if clients[i] is None:
                clients[i] = socket.create_connection(("127.0.0.1", port))
                sent[i] = 0
            clients[i].send(head[sent[i] % (len(head) - 4):][:1])
            sent[i] += 1
        except OSError:
            clients[i] = None
    time.sleep(2)
EOF
  slow=$!
  background_load info 256
  crowd=$background_pid
  run_wrk "fresh client, 30 slow + 256" "$node_url" 2 state
  wait "$crowd" || true
  wait "$slow" || true
  require_clean "a fresh client beside slow and kept-alive ones"
  stop_stack
fi
