#!/usr/bin/env bash
# The service as several nodes: a throwaway PostgreSQL cluster, N wordvane-service nodes on it,
# nginx serving the level packs as static files and HAProxy in front of all of them, everything on
# loopback. Prints the front door's URL, opens the app against it (unless --no-app) and stops
# everything it started on exit.
#
#   bash scripts/scale-demo.sh [--no-app] [--nodes N] [--sqlite] [--pin] [--no-build]
#
#   --no-app    serve until interrupted instead of opening the app
#   --nodes N   number of service nodes (default 3)
#   --sqlite    one node on its own SQLite file, no PostgreSQL (for comparisons)
#   --pin       pin each node to its own two cores and the database and front door to others
#   --no-build  use the binaries in build/ as they are
#   --course DIR  serve the course already built in DIR instead of the demo course
#
# WORDVANE_DEMO_DIR chooses where the demo course lives (default: ~/.local/share/wordvane-demo);
# WORDVANE_NODE_ARGS adds options to every node; WORDVANE_FRONT_PER_ADDRESS is the front door's
# bound on one client address's open connections (default 32, 0 for none: the load benchmark's
# generator is one address);
# WORDVANE_BIN_DIR names the folder of the programs (default build/bin, a test passes its own).
# The line "Front door: URL" is printed once everything answers; scripts may wait for it.
set -euo pipefail
cd "$(dirname "$0")/.."

open_app=1
nodes=3
database=postgresql
pin=0
build=1
course_arg=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-app) open_app=0 ;;
    --nodes) nodes="$2"; shift ;;
    --sqlite) database=sqlite; nodes=1 ;;
    --pin) pin=1 ;;
    --no-build) build=0 ;;
    --course) course_arg="$2"; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
case "$nodes" in ''|*[!0-9]*) echo "--nodes takes a number" >&2; exit 2 ;; esac
per_address=${WORDVANE_FRONT_PER_ADDRESS:-32}
case "$per_address" in ''|*[!0-9]*) echo "WORDVANE_FRONT_PER_ADDRESS takes a number" >&2; exit 2 ;; esac

if [ "$build" = 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "${WORDVANE_JOBS:-$(nproc)}"
fi

pg_bin=/usr/lib/postgresql/15/bin
bin="${WORDVANE_BIN_DIR:-build/bin}"
if [ -n "$course_arg" ]; then
  if [ ! -f "$course_arg/catalog.db" ]; then
    echo "no course in $course_arg (catalog.db is missing)" >&2
    exit 2
  fi
  course_dir="$(cd "$course_arg" && pwd)"
else
  demo_dir="${WORDVANE_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/wordvane-demo}"
  course_dir="$demo_dir/service"
  mkdir -p "$course_dir"
  "$bin/wordvane-course" --data "$course_dir"
fi

run_dir="$(mktemp -d /tmp/wordvane-scale-XXXXXX)"
# Other users (the database's and nginx's) must enter it; nothing secret lies directly in it.
chmod 755 "$run_dir"
pids=()
pg_started=0
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(runuser -u nobody --)
fi

stop_all() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ "$pg_started" = 1 ]; then
    "${as_user[@]}" "$pg_bin/pg_ctl" -D "$run_dir/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$run_dir"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Cores: node k gets cores 2k and 2k+1; after them the database four, the front door three and
# nginx one (WORDVANE_DB_CORES and WORDVANE_FRONT_CORES change the first two). Measured with three
# nodes, the database and the front door each need about as many cores as the nodes use, so fewer
# would measure them instead of the nodes. The load benchmark puts its generator on the last cores.
cores=$(nproc)
pin_to() {
  if [ "$pin" = 1 ]; then
    local first=$1 count=$2 last
    last=$((first + count - 1))
    if [ "$last" -lt "$cores" ]; then
      echo "taskset -c $first-$last"
      return
    fi
  fi
  echo ""
}
others_first=$((2 * nodes))
db_cores=${WORDVANE_DB_CORES:-4}
front_cores=${WORDVANE_FRONT_CORES:-3}

# --- The database ---
database_url=""
if [ "$database" = postgresql ]; then
  mkdir -p "$run_dir/pg"
  if [ "${#as_user[@]}" -gt 0 ]; then
    chown nobody "$run_dir/pg"
  fi
  (cd "$run_dir/pg" && "${as_user[@]}" "$pg_bin/initdb" -D "$run_dir/pg/data" -U wordvane --auth=trust \
    -E UTF8 --no-instructions >"$run_dir/pg-init.log" 2>&1)
  # Unix socket only, in the run folder; sized for every node's 64 connections and the tools.
  # shellcheck disable=SC2046
  (cd "$run_dir/pg" && $(pin_to "$others_first" "$db_cores") "${as_user[@]}" "$pg_bin/pg_ctl" -D "$run_dir/pg/data" \
    -o "-c listen_addresses='' -c unix_socket_directories=$run_dir/pg -c max_connections=$((64 * nodes + 20))" \
    -l "$run_dir/pg/log" -w -t 30 start >/dev/null)
  pg_started=1
  "$pg_bin/createdb" -h "$run_dir/pg" -U wordvane wordvane
  database_url="postgresql://wordvane@/wordvane?host=$run_dir/pg"
fi
database_args=()
if [ -n "$database_url" ]; then
  database_args=(--database "$database_url")
else
  mkdir -m 700 "$run_dir/sqlite"
  # The nodes read the course from the course folder; the accounts live apart from it.
  database_args=(--database "$run_dir/sqlite/accounts.db")
fi

# A demo account, made once per run: its password is shown now and never stored in the clear.
# 12 letters and digits (62 bits): within the app's 15-character password field.
password="$(LC_ALL=C tr -dc 'a-z0-9' </dev/urandom 2>/dev/null | head -c 12 || true)"
if [ "${#password}" -ne 12 ]; then
  echo "could not make a demo password" >&2
  exit 1
fi
printf '%s\n' "$password" | "$bin/wordvane-service" account add demo --data "$course_dir" "${database_args[@]}"
echo "Demo account: login \"demo\", password \"$password\" (shown only this once)."
unset password

# --- The service nodes ---
node_ports=()
for node in $(seq 1 "$nodes"); do
  port=$(free_port)
  # shellcheck disable=SC2046
  $(pin_to $((2 * (node - 1))) 2) "$bin/wordvane-service" --data "$course_dir" "${database_args[@]}" \
    --port "$port" --trusted-proxy 127.0.0.1 --connections-per-address 0 ${WORDVANE_NODE_ARGS:-} >"$run_dir/node$node.log" 2>&1 &
  pids+=($!)
  node_ports+=("$port")
done

# --- The packs as static files under the paths the app asks for ---
static="$run_dir/static"
app_id=$(grep -m1 -oE 'kDefaultApplicationId *\{?=? *"[^"]+"' app/platform/product_settings.h | grep -oE '"[^"]+"' | tr -d '"')
mkdir -p "$static/wordvanemulti/base/$app_id"
python3 - "$course_dir" "$static/wordvanemulti/base/$app_id" <<'EOF'
import os, shutil, sqlite3, sys
course, target = sys.argv[1], sys.argv[2]
db = sqlite3.connect("file:" + os.path.join(course, "catalog.db") + "?mode=ro", uri=True)
for pack_id, name in db.execute("SELECT id, file FROM packs"):
    # Only plain names inside the packs folder, as the service itself insists.
    if not name or "/" in name or "\\" in name or ".." in name:
        continue
    source = os.path.join(course, "packs", name)
    if os.path.isfile(source):
        shutil.copyfile(source, os.path.join(target, str(int(pack_id))))
EOF
chmod -R a+rX "$static"
nginx_port=$(free_port)
mkdir -p "$run_dir/nginx"
cat >"$run_dir/nginx/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $run_dir/nginx/nginx.pid;
error_log $run_dir/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $run_dir/nginx/body;
  proxy_temp_path $run_dir/nginx/proxy;
  fastcgi_temp_path $run_dir/nginx/fastcgi;
  uwsgi_temp_path $run_dir/nginx/uwsgi;
  scgi_temp_path $run_dir/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $static;
    location /wordvanemulti/base/ { default_type application/octet-stream; }
  }
}
EOF
# shellcheck disable=SC2046
$(pin_to $((others_first + db_cores + front_cores)) 1) nginx -e "$run_dir/nginx/error.log" -c "$run_dir/nginx/nginx.conf" &
pids+=($!)

# --- The front door ---
front_port=$(free_port)
{
  cat <<EOF
global
  maxconn 8192
  # A thread per core it is given; it would otherwise take one per core of the machine.
  nbthread $front_cores
defaults
  mode http
  timeout connect 5s
  timeout client 30s
  timeout server 30s
  option forwardfor
  # A request that met a node as it died goes to another one: one that never reached it (refused,
  # or a kept connection found closed) is sent again elsewhere; one the node had taken is not.
  retries 2
  option redispatch
  retry-on conn-failure empty-response
frontend front
  bind 127.0.0.1:$front_port
EOF
  # The nodes see only the front door's address, so the bound on one client's open connections is
  # kept here, where the client's own address is known.
  if [ "$per_address" != 0 ]; then
    cat <<EOF
  stick-table type ip size 100k expire 60s store conn_cur
  tcp-request connection track-sc0 src
  tcp-request connection reject if { sc0_conn_cur gt $per_address }
EOF
  fi
  cat <<EOF
  acl packs path_beg /wordvanemulti/base/
  # The app posts for a pack; the static server answers the same path to GET.
  http-request set-method GET if packs
  use_backend packs if packs
  default_backend nodes
backend packs
  server nginx 127.0.0.1:$nginx_port
backend nodes
  balance roundrobin
  # A client's connection keeps one connection to one node for as long as both stay open, instead
  # of taking a pooled one for each request: the pool's bookkeeping cost the front door about a
  # tenth of its work. New client connections are still spread over the nodes in turn.
  http-reuse never
  option prefer-last-server
  option httpchk GET /health
  http-check expect status 200
EOF
  # At most as many requests at a time as a node has workers; more wait here for a free one.
  for index in "${!node_ports[@]}"; do
    echo "  server node$((index + 1)) 127.0.0.1:${node_ports[$index]} check inter 500ms fall 2 rise 1 maxconn 64 observe layer4 error-limit 1 on-error mark-down"
  done
} >"$run_dir/haproxy.cfg"
# shellcheck disable=SC2046
$(pin_to $((others_first + db_cores)) "$front_cores") haproxy -db -f "$run_dir/haproxy.cfg" >"$run_dir/haproxy.log" 2>&1 &
pids+=($!)

url="http://127.0.0.1:$front_port/"
ready=0
for _ in $(seq 1 100); do
  if curl -sf -o /dev/null -d '' "${url}wordvanemulti/info/0"; then
    healthy=1
    for port in "${node_ports[@]}"; do
      curl -sf -o /dev/null "http://127.0.0.1:$port/health" || healthy=0
    done
    if [ "$healthy" = 1 ]; then
      ready=1
      break
    fi
  fi
  sleep 0.1
done
if [ "$ready" != 1 ]; then
  echo "the front door did not come up; logs in $run_dir" >&2
  tail -n 5 "$run_dir"/*.log >&2 || true
  exit 1
fi
if [ -n "$database_url" ]; then
  echo "Database: $database_url"
else
  echo "Database: $run_dir/sqlite/accounts.db"
fi
echo "Nodes: ${node_ports[*]}"
echo "Node pids: ${pids[*]:0:$nodes}"
echo "Front door: $url"

if [ "$open_app" = 1 ]; then
  status=0
  "$bin/wordvane" --site-url "$url" || status=$?
  exit "$status"
fi
# Serve until interrupted.
while true; do
  sleep 1
done
