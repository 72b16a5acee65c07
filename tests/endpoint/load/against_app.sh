#!/usr/bin/env bash
# The endpoint's speed figures against the real application, run by hand (not by ctest):
# `larkspan` headless with 20 saved messages and a 5,000-item vault, and nginx serving the same
# "/presets" bytes with the same headers, each pinned to the server cores, driven by
# bench_endpoint_load pinned to the client cores. nginx is not among the packages
# scripts/install-deps installs: where its binary is present, this script starts it itself from a
# private configuration on a free loopback port and stops it at the end; elsewhere the comparison
# is skipped. On a shared machine, keep the two sets apart
# from each other and compare figures taken in the same minute.
#
#   tests/endpoint/load/against_app.sh [BUILD_DIR]
#   SERVER_CPUS=4,5 CLIENT_CPUS=6,7 REQUESTS=10000 ROUNDS=5 (the defaults)
#   LARKSPAN_BINARIES="A B" measures several builds of the application in turns
#   PERF_OUT=FILE records where the (first) application spends its time (perf record -g)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
server_cpus=${SERVER_CPUS:-4,5}
client_cpus=${CLIENT_CPUS:-6,7}
requests=${REQUESTS:-10000}
rounds=${ROUNDS:-5}
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
bench="$build/bin/bench_endpoint_load"
# Several builds side by side (LARKSPAN_BINARIES="old/larkspan new/larkspan") are measured in
# the same minute, in turns.
read -r -a binaries <<<"${LARKSPAN_BINARIES:-$build/bin/larkspan}"

home=$(mktemp -d "${TMPDIR:-/tmp}/endpoint-load.XXXXXX")
app_pids=()
nginx_pid=""
perf_pid=""
cleanup() {
    for pid in "${app_pids[@]}" $nginx_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Each application in a HOME of its own on a free port, pinned to the server cores.
app_ports=()
for binary in "${binaries[@]}"; do
    dir="$home/app${#app_ports[@]}"
    mkdir -p "$dir/share/Larkspan" "$dir/config" "$dir/cache" "$dir/runtime"
    chmod 700 "$dir/runtime"
    "$bench" --write-presets "$dir/share/Larkspan/presets.json"
    port=$(free_port)
    (
        cd "$dir"
        unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
        export HOME="$dir" XDG_DATA_HOME="$dir/share" XDG_CONFIG_HOME="$dir/config"
        export XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime"
        export LARKSPAN_DESKTOP="sim:$source_dir/resources/scenarios/demo-zoom.json"
        export LARKSPAN_ENDPOINT_PORT="$port"
        exec taskset -c "$server_cpus" "$binary" >"$dir/app.out" 2>&1
    ) &
    app_pids+=($!)
    app_ports+=("$port")
    for _ in $(seq 1 200); do
        curl -s --max-time 1 "http://127.0.0.1:$port/presets" -o "$home/presets.json" && break
        sleep 0.1
    done
    [ -s "$home/presets.json" ] || { echo "$binary did not answer" >&2; exit 1; }
    echo "$binary on port $port"
done
mkdir -p "$home/www"
cp "$home/presets.json" "$home/www/presets.json"

ports=$(IFS=,; echo "${app_ports[*]}")
pids=$(IFS=,; echo "${app_pids[*]}")
if command -v nginx >/dev/null 2>&1; then
    nginx_port=$(free_port)
    workers=$(taskset -c "$server_cpus" nproc)
    user_line=""
    [ "$(id -u)" -eq 0 ] && user_line="user root;"
    cat >"$home/nginx.conf" <<EOF
$user_line
worker_processes $workers;
daemon off;
pid $home/nginx.pid;
error_log $home/nginx.log;
events { worker_connections 4096; }
http {
    access_log off;
    keepalive_timeout 0;
    server {
        listen 127.0.0.1:$nginx_port backlog=1024;
        location = /presets {
            alias $home/www/presets.json;
            default_type "application/json; charset=utf-8";
            add_header Access-Control-Allow-Origin "*";
            add_header Cache-Control "no-store";
        }
    }
}
EOF
    taskset -c "$server_cpus" nginx -p "$home" -c "$home/nginx.conf" &
    nginx_pid=$!
    for _ in $(seq 1 100); do
        curl -s --max-time 1 "http://127.0.0.1:$nginx_port/presets" >/dev/null && break
        sleep 0.05
    done
    ports="$ports,$nginx_port"
    pids="$pids,$(pgrep -P "$nginx_pid" | paste -sd+)"
    echo "nginx ($workers workers) on port $nginx_port; server cores $server_cpus, client cores $client_cpus"
else
    echo "nginx is not installed: the comparison with nginx is skipped, larkspan alone"
fi

if [ -n "${PERF_OUT:-}" ]; then
    perf record -q -g -p "${app_pids[0]}" -o "$PERF_OUT" 2>/dev/null &
    perf_pid=$!
fi
for port in "${app_ports[@]}"; do
    echo "== port $port"
    taskset -c "$client_cpus" "$bench" --port "$port" --requests "$requests"
done
taskset -c "$client_cpus" "$bench" --rate "$ports" --pids "$pids" --path /presets --requests "$requests" --rounds "$rounds"
if [ -n "$perf_pid" ]; then
    kill -INT "$perf_pid"
    wait "$perf_pid" || true
fi
