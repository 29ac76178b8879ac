#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Serves the dashboard on http://127.0.0.1:8080/ with PHP's built-in server until it is
# stopped (Ctrl-C or SIGTERM), and stops everything it started when it ends.
#
#   bash scripts/dashboard.sh DIR   the RRD files under DIR (collectd's or Munin's folder,
#                                   or any tree of .rrd files), read only: nothing is
#                                   written there and nothing outside it is opened
#   bash scripts/dashboard.sh       demonstration data: builds the module, fills four
#                                   databases with two days of samples through an rrdcached
#                                   of its own; a collector adds a sample a minute
#
#   PORT=8080                 the port on 127.0.0.1
#   PHP_CLI_SERVER_WORKERS=4  the server's worker processes, which draw graphs in parallel
#   TZ=zone                   the time zone of the graphs and the page (default: the
#                             machine's, /etc/timezone)
#   RRDCACHED_ADDRESS=...     with DIR: the rrdcached that writes there, so that graphs
#                             show what it holds (librrd has it write those files out)
#   PHP=php                   the PHP binary
#   RRD_MODULE=path/rrd.so    a module already built (default: build this checkout's)
#   Demonstration data only:
#   DASHBOARD_DATA=folder     keep the databases there (default: a temporary folder, removed)
#   RRDCACHED=0               write the files directly, without rrdcached
#   DASHBOARD_FOLLOW=0        no sample a minute after the two days
set -euo pipefail
. "$(dirname "$0")/common.sh"

port=${PORT:-8080}
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "PORT must be a port number, not '$port'" >&2
    exit 2
fi
export PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4}
if [ $# -gt 1 ]; then
    echo "usage: $0 [DIR]" >&2
    exit 2
fi
served=
if [ $# -eq 1 ]; then
    served=$(realpath -e -- "$1" 2>/dev/null) && [ -d "$served" ] && [ -r "$served" ] && [ -x "$served" ] || {
        echo "$1 is not a folder that can be read" >&2
        exit 2
    }
fi

need_packages "${module_packages[@]}" rrdtool rrdcached
module=${RRD_MODULE:-}
if [ -z "$module" ]; then
    log "building the module"
    build_module "$root" phpize php-config
    module=$root/modules/rrd.so
fi
php_binary=${PHP:-php}
php=("$php_binary" -n -d extension="$module" -d display_errors=0 -d log_errors=1)

# librrd draws in the process's time zone, and the page says which it is.
if [ -z "${TZ:-}" ]; then
    TZ=$(cat /etc/timezone 2>/dev/null || readlink /etc/localtime 2>/dev/null | sed 's|.*/zoneinfo/||')
    export TZ=${TZ:-UTC}
fi

own_data=
if [ -n "$served" ]; then
    data=$served
else
    data=${DASHBOARD_DATA:-}
    if [ -z "$data" ]; then
        data=$(mktemp -d)
        own_data=1
    fi
    mkdir -p "$data"
    data=$(cd "$data" && pwd -P)
fi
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

if [ -z "$served" ] && [ "${RRDCACHED:-1}" != 0 ]; then
    # Restricted to the data folder; flushes what it holds when it is stopped.
    socket=$data/rrdcached.sock
    rrdcached -g -l "unix:$socket" -b "$data" -B -p "$data/rrdcached.pid" -w 300 -z 60 -F >"$data/rrdcached.log" 2>&1 &
    pids+=($!)
    wait_socket "$socket" || { cat "$data/rrdcached.log" >&2; exit 1; }
    export RRDCACHED_ADDRESS=unix:$socket
    log "rrdcached on $socket"
fi

if [ -z "$served" ]; then
    log "filling the databases in $data"
    "${php[@]}" "$root/examples/dashboard/collector.php"
    if [ "${DASHBOARD_FOLLOW:-1}" != 0 ]; then
        "${php[@]}" "$root/examples/dashboard/collector.php" --follow &
        pids+=($!)
    fi
fi

# The server's scripts open nothing outside the folder and their own (open_basedir, which
# the module applies to the files that graphs name too); a folder whose path has a ":"
# cannot be listed in it.
fence=()
if [[ $data != *:* ]]; then
    fence=(-d open_basedir="$data:$root/examples/dashboard")
else
    log "the path of $data holds a ':', which open_basedir cannot list: served without it"
fi
log "serving $data on http://127.0.0.1:$port/ with $PHP_CLI_SERVER_WORKERS workers, times in $TZ (Ctrl-C stops)"
(cd "$root/examples/dashboard" && exec "${php[@]}" "${fence[@]}" -S "127.0.0.1:$port" router.php) &
server=$!
pids+=("$server")
# Until the server ends or this script is stopped.
wait "$server"
