#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Graph requests per second through the dashboard (the module draws in memory) against the
# same graphs drawn by a page that runs the rrdtool program per request. Both are served by
# PHP's built-in server with the same workers, over the same databases and rrdcached, and
# loaded on loopback by ab with a fixed number of requests; prints both rates and the ratio.
#   bash bench/dashboard.sh [REQUESTS] [CONCURRENCY]
set -euo pipefail
. "$(dirname "$0")/../scripts/common.sh"

requests=${1:-2000}
concurrency=${2:-8}
export PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4}
need_packages "${module_packages[@]}" rrdtool rrdcached apache2-utils curl
if [ ! -f "$root/modules/rrd.so" ]; then
    log "building the module"
    build_module "$root" phpize php-config
fi
work=$(mktemp -d)
free_port() { php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'; }
port=$(free_port)

set -m
PORT=$port RRD_MODULE=$root/modules/rrd.so DASHBOARD_DATA=$work/data DASHBOARD_FOLLOW=0 \
    bash "$root/scripts/dashboard.sh" >"$work/dashboard.log" 2>&1 &
dashboard=$!
set +m
other=
stop() {
    [ -z "$other" ] || kill -TERM -- "-$other" 2>/dev/null || true
    kill -TERM "$dashboard" 2>/dev/null && wait "$dashboard" || true
    rm -rf "$work"
}
trap stop EXIT
for _ in $(seq 300); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/current" && break
    sleep 0.1
done

other_port=$(free_port)
set -m
(cd "$root/bench" && RRDCACHED_ADDRESS=unix:$work/data/rrdcached.sock DASHBOARD_DATA=$work/data \
    BENCH_END=$(rrdtool last "$work/data/traffic.rrd") exec php -n -S "127.0.0.1:$other_port" dashboard_rrdtool.php \
    >"$work/rrdtool.log" 2>&1) &
other=$!
set +m
for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$other_port/" && break
    sleep 0.1
done

query='range=1d&width=640&height=260'
# Both must answer with the same image before they are timed.
curl -sf -o "$work/module.png" "http://127.0.0.1:$port/graph/traffic.png?$query"
curl -sf -o "$work/rrdtool.png" "http://127.0.0.1:$other_port/graph/traffic.png?$query"
cmp -s "$work/module.png" "$work/rrdtool.png" || { echo "the two pages drew different images" >&2; exit 1; }

rate() { # rate URL: requests per second; any failed or non-200 answer fails the run
    local out
    out=$(ab -q -n "$requests" -c "$concurrency" "$1")
    if ! grep -q '^Failed requests: *0$' <<<"$out" || grep -q '^Non-2xx' <<<"$out"; then
        echo "$out" >&2
        return 1
    fi
    awk '/^Requests per second/ {print $4}' <<<"$out"
}
log "$requests graph requests, $concurrency at a time, $PHP_CLI_SERVER_WORKERS workers each"
module_rate=$(rate "http://127.0.0.1:$port/graph/traffic.png?$query")
rrdtool_rate=$(rate "http://127.0.0.1:$other_port/graph/traffic.png?$query")
printf '%-34s %10s\n' 'page' 'requests/s'
printf '%-34s %10s\n' 'dashboard (module, in memory)' "$module_rate" 'rrdtool program per request' "$rrdtool_rate"
awk -v a="$module_rate" -v b="$rrdtool_rate" 'BEGIN { printf "ratio module / rrdtool program: %.2f\n", a / b }'
