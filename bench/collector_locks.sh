#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Samples a collector loses while the dashboard is read. librrd locks each file it opens:
# a reader shares the lock, a writer needs it alone and, by default, gives up at once when
# it cannot have it, so collectd's sample for that file is gone ("rrd_update_r (FILE)
# failed: could not lock RRD" in its log). Each setup below runs Debian's collectd writing
# a sample a second (cpu, load, memory, interface lo, df, disk, processes) into a folder
# of its own while scripts/dashboard.sh serves that folder and CONCURRENCY clients fetch
# its host page and every graph on it, over and over, for SECONDS:
#   direct    collectd's rrdtool plugin writes the files; the dashboard reads them;
#   cached    collectd's rrdcached plugin writes through an rrdcached (-w 300), and the
#             dashboard reads through it (RRDCACHED_ADDRESS);
#   block     as direct, but collectd runs over librrd 1.9.0 (/opt/librrd-1.9.0, where
#             the test command builds it) with RRD_LOCKING=block: its updates wait for
#             the readers instead of giving up;
#   unlocked  as direct, but the dashboard runs over librrd 1.9.0 with RRD_LOCKING=none:
#             its reads take no lock at all.
# All four run the module built from this checkout. Per setup: the lock failures in collectd's (and rrdcached's) log, the updates collectd
# made (seconds x files), and the rows of unknown values in the host's load file.
#   bash bench/collector_locks.sh [SECONDS] [CONCURRENCY] [SETUP...]
set -euo pipefail
. "$(dirname "$0")/../scripts/common.sh"

seconds=${1:-120}
concurrency=${2:-8}
shift $(($# < 2 ? $# : 2))
setups=("$@")
[ ${#setups[@]} -gt 0 ] || setups=(direct cached block unlocked)
need_packages "${module_packages[@]}" rrdtool rrdcached collectd-core libmnl0 curl
if [ ! -f "$root/modules/rrd.so" ]; then
    log "building the module"
    build_module "$root" phpize php-config
fi
work=$(mktemp -d)
pids=()
stop() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}
trap 'stop; rm -rf "$work"' EXIT
free_port() { php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'; }

# run SETUP: one measurement; prints its line.
run() {
    local setup=$1 dir=$work/$1 tree plugin env=() port began ended
    tree=$dir/rrd
    mkdir -p "$tree"
    if [ "$setup" = cached ]; then
        set -m
        rrdcached -g -l "unix:$dir/rrdcached.sock" -b "$tree" -B -p "$dir/rrdcached.pid" -w 300 -z 60 -F \
            >"$dir/rrdcached.log" 2>&1 &
        pids+=($!)
        set +m
        wait_socket "$dir/rrdcached.sock"
        plugin="LoadPlugin rrdcached
<Plugin rrdcached>
  DaemonAddress \"unix:$dir/rrdcached.sock\"
  DataDir \"$tree\"
  CreateFiles true
</Plugin>"
    else
        plugin="LoadPlugin rrdtool
<Plugin rrdtool>
  DataDir \"$tree\"
</Plugin>"
    fi
    local readers=()
    if [ "$setup" = block ] || [ "$setup" = unlocked ]; then
        [ -f /opt/librrd-1.9.0/lib/librrd.so ] || { echo "$setup: no /opt/librrd-1.9.0 (bash scripts/test.sh releases builds it)"; return 0; }
    fi
    [ "$setup" != block ] || env=(LD_LIBRARY_PATH=/opt/librrd-1.9.0/lib RRD_LOCKING=block)
    [ "$setup" != unlocked ] || readers=(LD_LIBRARY_PATH=/opt/librrd-1.9.0/lib RRD_LOCKING=none)
    cat >"$dir/collectd.conf" <<EOF
Hostname "host"
FQDNLookup false
BaseDir "$dir"
PIDFile "$dir/collectd.pid"
PluginDir "/usr/lib/collectd"
TypesDB "/usr/share/collectd/types.db"
Interval 1
LoadPlugin logfile
<Plugin logfile>
  File "$dir/collectd.log"
</Plugin>
LoadPlugin cpu
LoadPlugin load
LoadPlugin memory
LoadPlugin interface
<Plugin interface>
  Interface "lo"
</Plugin>
LoadPlugin df
<Plugin df>
  MountPoint "/"
</Plugin>
LoadPlugin disk
LoadPlugin processes
$plugin
EOF
    set -m
    env "${env[@]}" /usr/sbin/collectd -f -C "$dir/collectd.conf" >"$dir/collectd.out" 2>&1 &
    pids+=($!)
    set +m
    # Ten seconds of samples, so that every file exists before the dashboard reads them.
    sleep 10
    port=$(free_port)
    set -m
    if [ "$setup" = cached ]; then
        RRDCACHED_ADDRESS=unix:$dir/rrdcached.sock PORT=$port RRD_MODULE=$root/modules/rrd.so \
            bash "$root/scripts/dashboard.sh" "$tree" >"$dir/dashboard.log" 2>&1 &
    else
        env "${readers[@]}" PORT=$port RRD_MODULE=$root/modules/rrd.so bash "$root/scripts/dashboard.sh" "$tree" >"$dir/dashboard.log" 2>&1 &
    fi
    pids+=($!)
    set +m
    for _ in $(seq 300); do
        curl -sf -o /dev/null "http://127.0.0.1:$port/?host=host&span=1h" && break
        sleep 0.1
    done
    curl -sf "http://127.0.0.1:$port/?host=host&span=1h" | grep -o 'data-src="[^"]*"' |
        sed 's/^data-src="//; s/"$//; s/&amp;/\&/g' >"$dir/graphs"
    echo "/?host=host&span=1h" >>"$dir/graphs"
    : >"$dir/codes"
    began=$(date +%s)
    ended=$((began + seconds))
    # CONCURRENCY clients, each through the page and its graphs until the time is up.
    for client in $(seq "$concurrency"); do
        (while [ "$(date +%s)" -lt "$ended" ]; do
            while read -r url; do
                curl -s -o /dev/null -w '%{http_code}\n' "http://127.0.0.1:$port$url"
            done <"$dir/graphs"
        done >>"$dir/codes.$client") &
    done
    wait $(jobs -p | tail -n "$concurrency")
    cat "$dir"/codes.* >"$dir/codes"
    sleep 2
    local files failures cached_failures requests errors unknown
    files=$(find "$tree" -name '*.rrd' | wc -l)
    failures=$(grep -c 'could not lock' "$dir/collectd.log" || true)
    cached_failures=0
    [ "$setup" != cached ] || cached_failures=$(grep -ci 'lock' "$dir/rrdcached.log" || true)
    requests=$(wc -l <"$dir/codes")
    errors=$(grep -vc '^200$' "$dir/codes" || true)
    # Rows of the load file with an unknown value over the loaded span (rrdcached writes
    # its samples out first).
    local fetch=(rrdtool fetch "$tree/host/load/load.rrd" AVERAGE -r 1 -s "$((began + 1))" -e "$((ended - 1))")
    [ "$setup" != cached ] || fetch+=(--daemon "unix:$dir/rrdcached.sock")
    unknown=$("${fetch[@]}" | awk -F': ' 'NF == 2 && /nan/ {n++} END {print n + 0}')
    stop
    printf '%-7s %4d s, %2d clients: %6d requests (%d not 200), %3d files: %5d lock failures in collectd'"'"'s log' \
        "$setup" "$seconds" "$concurrency" "$requests" "$errors" "$files" "$failures"
    [ "$setup" != cached ] || printf ', %d lines about locks in rrdcached'"'"'s' "$cached_failures"
    printf ' of %d updates; %d unknown rows of %d in load.rrd\n' "$((files * seconds))" "$unknown" "$((seconds - 2))"
}

for setup in "${setups[@]}"; do
    run "$setup"
done
