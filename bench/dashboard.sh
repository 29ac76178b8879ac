#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The dashboard's speed against a page that draws the same graphs by running the rrdtool
# program per graph (bench/dashboard_rrdtool.php: the same discovery and definitions).
# Both are served by PHP's built-in server with the same workers, over the same files,
# on loopback:
#   1. a host of 100 graphs in collectd's layout (25 interfaces, each with its four types,
#      a day of 10-second samples per file): the page, then all its graphs fetched 6 at a
#      time as a browser does; the best of ROUNDS rounds;
#   2. the demonstration data's traffic graph, REQUESTS times, CONCURRENCY at a time (ab):
#      graphs per second.
# Both again with the dashboard behind Debian's nginx and php-fpm, from the site and pool it
# ships (tests/dashboard/fpm.sh; the pool's workers as shipped).
# Both images of a graph are the same bytes before anything is timed.
#   bash bench/dashboard.sh [REQUESTS] [CONCURRENCY] [ROUNDS]
set -euo pipefail
. "$(dirname "$0")/../scripts/common.sh"
. "$root/tests/dashboard/fpm.sh"

requests=${1:-2000}
concurrency=${2:-8}
rounds=${3:-3}
export PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4}
need_packages "${module_packages[@]}" rrdtool rrdcached apache2-utils curl
fpm_packages
if [ ! -f "$root/modules/rrd.so" ]; then
    log "building the module"
    build_module "$root" phpize php-config
fi
work=$(mktemp -d)
free_port() { php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'; }
pids=()
stop() {
    local pid
    fpm_stop
    for pid in "${pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT
up() { # up PORT: waits until the port answers
    for _ in $(seq 300); do
        curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
        sleep 0.1
    done
    return 1
}
# serve_rrdtool PORT DATA [ENV...]: the page that runs the rrdtool program
serve_rrdtool() {
    local port=$1 data=$2
    shift 2
    set -m
    (cd "$root/bench" && env DASHBOARD_DATA="$data" "$@" php -n -d extension="$root/modules/rrd.so" \
        -S "127.0.0.1:$port" dashboard_rrdtool.php >"$work/rrdtool-$port.log" 2>&1) &
    pids+=($!)
    set +m
    up "$port"
}
same_image() { # same_image URL URL
    curl -sf -o "$work/a.png" "$1" && curl -sf -o "$work/b.png" "$2" && cmp -s "$work/a.png" "$work/b.png" ||
        { echo "the two pages drew different images of $1" >&2; return 1; }
}
ms() { echo $(($(date +%s%N) / 1000000)); }

# 1. A host of 100 graphs.
tree=$work/tree
template=$work/if.rrd
now=$(date +%s)
rrdtool create "$template" --start $((now - 86400 - 10)) --step 10 DS:rx:DERIVE:20:0:U DS:tx:DERIVE:20:0:U \
    RRA:AVERAGE:0.1:1:1200 RRA:MIN:0.1:1:1200 RRA:MAX:0.1:1:1200 RRA:AVERAGE:0.1:7:1200 RRA:MAX:0.1:7:1200 \
    RRA:AVERAGE:0.1:50:1200 RRA:AVERAGE:0.1:223:1200 RRA:AVERAGE:0.1:2635:1200
mapfile -t updates < <(awk -v now="$now" 'BEGIN { rx = tx = 0
    for (t = now - 86400; t <= now; t += 10) { rx += int(2e6 + 1e6 * sin(t / 3000)); tx += int(8e5 + 4e5 * cos(t / 2000)); printf "%d:%.0f:%.0f\n", t, rx, tx } }')
rrdtool update "$template" "${updates[@]}"
for i in $(seq 0 24); do
    mkdir -p "$tree/bench/interface-eth$i"
    for type in if_octets if_packets if_errors if_dropped; do
        cp "$template" "$tree/bench/interface-eth$i/$type.rrd"
    done
done
port=$(free_port)
set -m
PORT=$port RRD_MODULE=$root/modules/rrd.so bash "$root/scripts/dashboard.sh" "$tree" >"$work/dashboard.log" 2>&1 &
pids+=($!)
set +m
up "$port"
other=$(free_port)
serve_rrdtool "$other" "$tree"
curl -sf "http://127.0.0.1:$port/?host=bench&span=1d" >"$work/page.html"
grep -o 'data-src="[^"]*"' "$work/page.html" | sed 's/^data-src="//; s/"$//; s/&amp;/\&/g' >"$work/graphs"
count=$(wc -l <"$work/graphs")
[ "$count" -eq 100 ] || { echo "the page has $count graphs, not 100" >&2; exit 1; }
same_image "http://127.0.0.1:$port$(head -1 "$work/graphs")" "http://127.0.0.1:$other$(head -1 "$work/graphs")"
# fetch_all PORT: every graph, 6 at a time (a browser's connections to one server), one
# curl each (curl's own --parallel waits on the built-in server's closing connections);
# fails unless each answers 200.
fetch_all() {
    [ "$(xargs -P 6 -I{} curl -s -o /dev/null -w '%{http_code}\n' "http://127.0.0.1:$1{}" <"$work/graphs" | grep -c '^200$')" -eq 100 ]
}
best() { sort -n | head -1; }
page_times=() module_times=() rrdtool_times=()
for _ in $(seq "$rounds"); do
    t=$(ms); curl -sf -o /dev/null "http://127.0.0.1:$port/?host=bench&span=1d"; page_times+=($(($(ms) - t)))
    t=$(ms); fetch_all "$port"; module_times+=($(($(ms) - t)))
    t=$(ms); fetch_all "$other"; rrdtool_times+=($(($(ms) - t)))
done
page_ms=$(printf '%s\n' "${page_times[@]}" | best)
module_ms=$(printf '%s\n' "${module_times[@]}" | best)
rrdtool_ms=$(printf '%s\n' "${rrdtool_times[@]}" | best)
# The same page and graphs behind nginx and php-fpm, in the time zone scripts/dashboard.sh
# takes (the images are compared).
zone=${TZ:-$(cat /etc/timezone 2>/dev/null || readlink /etc/localtime 2>/dev/null | sed 's|.*/zoneinfo/||')}
zone=${zone:-UTC}
fpm_workers=$(sed -n 's/^pm.max_children = //p' "$root/examples/dashboard/fpm-pool.conf")
fpm_port=$(free_port)
fpm_start "$work/fpm-tree" "$root/modules/rrd.so" "$tree" "$fpm_port" TZ="$zone" || exit 1
same_image "http://127.0.0.1:$port$(head -1 "$work/graphs")" "http://127.0.0.1:$fpm_port$(head -1 "$work/graphs")"
fpm_page_times=() fpm_times=()
for _ in $(seq "$rounds"); do
    t=$(ms); curl -sf -o /dev/null "http://127.0.0.1:$fpm_port/?host=bench&span=1d"; fpm_page_times+=($(($(ms) - t)))
    t=$(ms); fetch_all "$fpm_port"; fpm_times+=($(($(ms) - t)))
done
fpm_stop
fpm_tree_crashes=$(fpm_crashes)
fpm_page_ms=$(printf '%s\n' "${fpm_page_times[@]}" | best)
fpm_ms=$(printf '%s\n' "${fpm_times[@]}" | best)

# 2. One graph, many times: the demonstration data.
demo_port=$(free_port)
set -m
PORT=$demo_port RRD_MODULE=$root/modules/rrd.so DASHBOARD_DATA=$work/data DASHBOARD_FOLLOW=0 \
    bash "$root/scripts/dashboard.sh" >"$work/demo.log" 2>&1 &
pids+=($!)
set +m
for _ in $(seq 300); do
    curl -sf -o /dev/null "http://127.0.0.1:$demo_port/current" && break
    sleep 0.1
done
demo_other=$(free_port)
serve_rrdtool "$demo_other" "$work/data" RRDCACHED_ADDRESS="unix:$work/data/rrdcached.sock"
query='graph=file%3Atraffic.rrd&span=1d&width=640&height=260'
same_image "http://127.0.0.1:$demo_port/graph?$query" "http://127.0.0.1:$demo_other/graph?$query"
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
module_rate=$(rate "http://127.0.0.1:$demo_port/graph?$query")
rrdtool_rate=$(rate "http://127.0.0.1:$demo_other/graph?$query")
fpm_port=$(free_port)
fpm_start "$work/fpm-demo" "$root/modules/rrd.so" "$work/data" "$fpm_port" TZ="$zone" RRDCACHED_ADDRESS="unix:$work/data/rrdcached.sock" || exit 1
same_image "http://127.0.0.1:$demo_port/graph?$query" "http://127.0.0.1:$fpm_port/graph?$query"
fpm_rate=$(rate "http://127.0.0.1:$fpm_port/graph?$query")
fpm_stop
fpm_demo_crashes=$(fpm_crashes)

echo "host of 100 graphs (400 files), $PHP_CLI_SERVER_WORKERS workers, graphs 6 at a time, best of $rounds rounds:"
printf '  %-44s %6s ms\n' 'the page (discovery, rrd_info of each file)' "$page_ms" \
    'its 100 graphs, module in memory' "$module_ms" 'its 100 graphs, rrdtool program per graph' "$rrdtool_ms"
awk -v a="$module_ms" -v b="$rrdtool_ms" 'BEGIN { printf "  ratio rrdtool program / module: %.2f\n", b / a }'
echo "one graph, $requests requests, $concurrency at a time:"
printf '  %-44s %10s\n' 'dashboard (module, in memory)' "$module_rate/s" 'rrdtool program per request' "$rrdtool_rate/s"
awk -v a="$module_rate" -v b="$rrdtool_rate" 'BEGIN { printf "  ratio module / rrdtool program: %.2f\n", a / b }'
echo "behind nginx and php-fpm ($fpm_workers workers, the pool as shipped), the same files:"
printf '  %-44s %6s ms\n' 'the page of 100 graphs' "$fpm_page_ms" 'its 100 graphs, 6 at a time' "$fpm_ms"
printf '  %-44s %10s\n' "one graph, $requests requests, $concurrency at a time" "$fpm_rate/s"
echo "  failed requests: 0 of $((requests + 100 * rounds)); workers ended by a signal: $((fpm_tree_crashes + fpm_demo_crashes))"
