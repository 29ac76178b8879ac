#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The dashboard end to end: scripts/dashboard.sh serves it on a free port (rrdcached
# included), headless Chromium checks the page and the error answers (browser.mjs), the
# JSON series are compared with the rrdtool program's (compare.php), and stopping the
# command must stop everything it started. Keeps .build/dashboard.png.
#
#   bash tests/dashboard/browser.sh MODULE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/common.sh"
module=$1

# procps for ps, which tells when the command has ended.
need_packages chromium rrdtool rrdcached procps || exit 1
# Node.js may come from elsewhere than Debian, with its own npm.
command -v node >/dev/null || need_packages nodejs || exit 1
command -v npm >/dev/null || need_packages npm || exit 1
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) || { echo "npm ci failed"; exit 1; }

work=$(mktemp -d)
out=$root/.build/dashboard
rm -rf "$out"
mkdir -p "$out"
port=$(php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];')

# The command as a user runs it, in a process group of its own.
set -m
PORT=$port RRD_MODULE=$module DASHBOARD_DATA=$work/data DASHBOARD_FOLLOW=0 \
    bash "$root/scripts/dashboard.sh" >"$out/dashboard.log" 2>&1 &
dashboard=$!
set +m
# stop_dashboard: SIGTERM, then ten seconds at most for the command to end. (Not SIGINT,
# as Ctrl-C sends: a test command started in the background has SIGINT ignored, and a
# shell cannot trap a signal it was started with ignored. The command treats both alike.)
stop_dashboard() {
    local state
    kill -TERM "$dashboard" 2>/dev/null || return 0
    for _ in $(seq 100); do
        state=$(ps -o stat= -p "$dashboard")
        [ -z "$state" ] || [[ $state == Z* ]] && break
        sleep 0.1
    done
    if [ -n "$state" ] && [[ $state != Z* ]]; then
        echo "dashboard: still running 10 s after it was stopped"
        kill -KILL -- "-$dashboard" 2>/dev/null
        return 1
    fi
    wait "$dashboard" 2>/dev/null
    return 0
}
cleanup() {
    stop_dashboard >/dev/null
    [ -z "${daemon:-}" ] || kill "$daemon" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

base=http://127.0.0.1:$port
for _ in $(seq 300); do
    # A connection only: a request for data would have rrdcached write out the files.
    php -n -r "exit(@fsockopen('127.0.0.1', $port) ? 0 : 1);" && break
    kill -0 "$dashboard" 2>/dev/null || break
    sleep 0.1
done
status=0
node "$here/browser.mjs" "$base" "$work/data" "$out" || status=1
RRDCACHED_ADDRESS=unix:$work/data/rrdcached.sock DASHBOARD_DATA=$work/data php -n "$here/compare.php" "$out" || status=1
# The built-in server with its workers: one master and PHP_CLI_SERVER_WORKERS (4) more.
servers=$(grep -c 'Development Server (http://127.0.0.1:'"$port"') started' "$out/dashboard.log")
[ "$servers" -eq 5 ] || { echo "dashboard: $servers server processes started, expected 5"; status=1; }
[ -f "$out/dashboard.png" ] && cp "$out/dashboard.png" "$root/.build/dashboard.png"

# Stopped, the command leaves nothing running: no server on the port, no rrdcached.
daemon=$(cat "$work/data/rrdcached.pid" 2>/dev/null)
stop_dashboard || status=1
if [ -z "$daemon" ] || kill -0 "$daemon" 2>/dev/null || [ -S "$work/data/rrdcached.sock" ]; then
    echo "dashboard: rrdcached (pid ${daemon:-unknown}) still running after the stop"
    status=1
fi
if php -n -r "exit(@fsockopen('127.0.0.1', $port) ? 0 : 1);"; then
    echo "dashboard: port $port still answers after the stop"
    status=1
fi
[ $status -eq 0 ] || { echo "== the dashboard's log"; grep -vE 'Accepted|Closing|\[(200|304)\]' "$out/dashboard.log" | tail -30; }
exit $status
