#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the module, fills the dashboard's databases with two days of samples through an
# rrdcached of its own and serves examples/dashboard on http://127.0.0.1:8080/ with PHP's
# built-in server until it is stopped (Ctrl-C); a collector adds a sample a minute
# meanwhile. Stops everything it started when it ends.
#
#   PORT=8080                 the port on 127.0.0.1
#   PHP_CLI_SERVER_WORKERS=4  the server's worker processes
#   DASHBOARD_DATA=folder     keep the databases there (default: a temporary folder, removed)
#   RRDCACHED=0               write the files directly, without rrdcached
#   DASHBOARD_FOLLOW=0        no sample a minute after the two days
#   RRD_MODULE=path/rrd.so    a module already built (default: build this checkout's)
set -euo pipefail
. "$(dirname "$0")/common.sh"

port=${PORT:-8080}
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "PORT must be a port number, not '$port'" >&2
    exit 2
fi
export PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4}

need_packages "${module_packages[@]}" rrdtool rrdcached
module=${RRD_MODULE:-}
if [ -z "$module" ]; then
    log "building the module"
    build_module "$root" phpize php-config
    module=$root/modules/rrd.so
fi
php=(php -n -d extension="$module" -d display_errors=0 -d log_errors=1)

data=${DASHBOARD_DATA:-}
own_data=
if [ -z "$data" ]; then
    data=$(mktemp -d)
    own_data=1
fi
mkdir -p "$data"
data=$(cd "$data" && pwd)
export DASHBOARD_DATA=$data

# Each background job leads a process group of its own, so that stopping one stops what
# it started too (the server's workers).
set -m
pids=()
stop() {
    local pid
    trap - EXIT INT TERM
    for pid in "${pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    [ -z "$own_data" ] || rm -rf "$data"
    log "dashboard stopped"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "${RRDCACHED:-1}" != 0 ]; then
    # Restricted to the data folder; flushes what it holds when it is stopped.
    socket=$data/rrdcached.sock
    rrdcached -g -l "unix:$socket" -b "$data" -B -p "$data/rrdcached.pid" -w 300 -z 60 -F >"$data/rrdcached.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -S "$socket" ] && break
        sleep 0.05
    done
    [ -S "$socket" ] || { cat "$data/rrdcached.log" >&2; exit 1; }
    export RRDCACHED_ADDRESS=unix:$socket
    log "rrdcached on $socket"
fi

log "filling the databases in $data"
"${php[@]}" "$root/examples/dashboard/collector.php"
if [ "${DASHBOARD_FOLLOW:-1}" != 0 ]; then
    "${php[@]}" "$root/examples/dashboard/collector.php" --follow &
    pids+=($!)
fi

log "serving http://127.0.0.1:$port/ with $PHP_CLI_SERVER_WORKERS workers (Ctrl-C stops)"
(cd "$root/examples/dashboard" && exec "${php[@]}" -S "127.0.0.1:$port" router.php) &
server=$!
pids+=("$server")
# Until the server ends or this script is stopped.
wait "$server"
