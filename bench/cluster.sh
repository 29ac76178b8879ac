#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The store on another host: rrdcached (Debian's, with its journal, -j) in one network
# namespace, the module in another, a bridge between them (scripts/netns.sh). Prints the
# figures, then one line "cluster: ...":
#   updates/s of 1, 4 and 16 processes through rrdcached from the other host, over the same
#   on the store host without the daemon (each process its own file, one value a call; the
#   best of 3 rounds);
#   a fetch of 600 rows x 4 from the other host, over the same on the store host;
#   updates the daemon acknowledged and lost to kill -9 (rows found after its restart on the
#   journal and a flush), in 3 trials;
#   the longest update call during a 10 s partition (the store's link down), with the
#   default bounds and with RRDCACHED_CONNECT_TIMEOUT=2 RRDCACHED_TIMEOUT=2.
#   bash bench/cluster.sh     (root; run by bench/run.sh)
set -euo pipefail
. "$(dirname "$0")/../scripts/common.sh"

if ! unshare --net true 2>/dev/null; then
    echo "cluster: not measured: network namespaces are not allowed here (unshare --net true failed)"
    exit 0
fi
need_packages "${module_packages[@]}" iproute2 rrdcached rrdtool
. "$root/scripts/netns.sh"
. "$root/tests/cluster/leg.sh"
if [ ! -f "$root/modules/rrd.so" ]; then
    log "building the module"
    build_module "$root" phpize php-config
fi
module=$root/modules/rrd.so
php=(php -n -d extension="$module")
address=$cluster_store:$cluster_port

work=$(mktemp -d)
trap 'cluster_daemon_stop; net_down; rm -rf "$work"' EXIT
net_down
net_up && net_host store 2 && net_host client 3

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# updates_per_second PROCESSES remote|local ROUND: the processes' updates (4000 each, a file
# each) over the time from the first start to the last end.
updates_per_second() {
    local procs=$1 where=$2 count=4000 dir i pids=()
    dir=$work/$where-$procs-$3
    mkdir -p "$dir"
    for i in $(seq "$procs"); do
        if [ "$where" = remote ]; then
            (cd "$dir" && RRDCACHED_ADDRESS=$address net_run client timeout -s KILL 120 "${php[@]}" \
                "$root/bench/cluster.php" updates "u-$procs-$3-$i.rrd" $count "$dir/go" >"$dir/$i.out") &
        else
            net_run store timeout -s KILL 120 "${php[@]}" "$root/bench/cluster.php" updates \
                "$work/base/l-$procs-$3-$i.rrd" $count "$dir/go" >"$dir/$i.out" &
        fi
        pids+=($!)
    done
    sleep 0.5
    touch "$dir/go"
    wait "${pids[@]}"
    # The daemon created the remote ones in its folder.
    [ "$where" = local ] || [ "$(ls "$work/base"/u-"$procs-$3"-*.rrd | wc -l)" -eq "$procs" ] ||
        { echo "the files of $procs remote process(es) are not on the store" >&2; return 1; }
    cat "$dir"/*.out | awk -v n=$((procs * count)) 'NR == 1 || $1 < s { s = $1 } NR == 1 || $2 > e { e = $2 }
        END { printf "%.0f", n / (e - s) }'
}

log "cluster: rrdcached $(/usr/bin/rrdcached -h 2>&1 | sed -n 's/^RRDCacheD //p') on $address, with its journal"
cluster_daemon /usr/bin/rrdcached "$work"
declare -A rate
# The best of 3 rounds each, remote and local taking turns, so that a machine whose load
# changes slows both.
best() { awk -v a="$1" -v b="${2:-0}" 'BEGIN { print (a > b ? a : b) }'; }
for procs in 1 4 16; do
    for round in 1 2 3; do
        rate[remote$procs]=$(best "$(updates_per_second $procs remote $round)" "${rate[remote$procs]:-}")
        rate[local$procs]=$(best "$(updates_per_second $procs local $round)" "${rate[local$procs]:-}")
    done
    echo "updates, $procs process(es): ${rate[remote$procs]}/s from the other host through rrdcached," \
        "${rate[local$procs]}/s on the store host without it: $(ratio "${rate[remote$procs]}" "${rate[local$procs]}")"
done

"${php[@]}" "$root/bench/cluster.php" fill "$work/base/fetch.rrd"
remote_fetch=$(RRDCACHED_ADDRESS=$address net_run client "${php[@]}" "$root/bench/cluster.php" fetch fetch.rrd 200)
local_fetch=$(net_run store "${php[@]}" "$root/bench/cluster.php" fetch "$work/base/fetch.rrd" 200)
echo "fetch of 600 rows x 4: $remote_fetch s from the other host through rrdcached, $local_fetch s on the store host" \
    "without it: $(ratio "$local_fetch" "$remote_fetch") (the median of 200)"
cluster_daemon_stop

# lost_after_kill TRIAL: "ACKNOWLEDGED FOUND" for one kill -9 of the daemon under a stream of
# updates as fast as they are acknowledged.
lost_after_kill() {
    local dir=$work/kill-$1 stream acked found
    mkdir -p "$dir/local"
    cluster_daemon /usr/bin/rrdcached "$dir"
    (cd "$dir/local" && cluster_php "$module" 90 stream.php s.rrd 200000 0 "$dir/stop" >"$dir/stream.out" 2>&1) &
    stream=$!
    cluster_lines "$dir/stream.out" ' ok$' 3000 60 >/dev/null
    kill -KILL "$cluster_daemon_pid"
    wait "$cluster_daemon_pid" 2>/dev/null || true
    cluster_daemon_pid=
    touch "$dir/stop"
    wait "$stream" || true
    acked=$(grep -c ' ok$' "$dir/stream.out")
    cluster_daemon /usr/bin/rrdcached "$dir"
    net_run client env -u RRDCACHED_ADDRESS rrdtool flushcached --daemon "$address" s.rrd
    found=$(rrdtool fetch "$dir/base/s.rrd" LAST --start 1700000000 --end $((1700000000 + acked)) |
        awk -F': ' -v last=$((1700000000 + acked)) '$1 + 0 > 1700000000 && $1 + 0 <= last && $2 !~ /nan/ { n++ } END { print n + 0 }')
    cluster_daemon_stop
    echo "$acked $found"
}
lost=()
for trial in 1 2 3; do
    read -r acked found < <(lost_after_kill $trial)
    lost+=($((acked - found)))
    echo "kill -9, trial $trial: $acked updates acknowledged, $found found after the restart and a flush: $((acked - found)) lost"
done

# The longest update during a 10 s partition, a sample every 20 ms: with the module's
# bounds as they are by default (a connection up to 5 s, a wait for an answer up to 30 s),
# and with both bounds 2 s. Prints "LONGEST FAILED".
partition_run() {
    local dir=$work/partition-$1 stream before
    mkdir -p "$dir/local"
    cluster_daemon /usr/bin/rrdcached "$dir"
    (cd "$dir/local" && RRDCACHED_CONNECT_TIMEOUT=$2 RRDCACHED_TIMEOUT=$2 cluster_php "$module" 120 stream.php s.rrd 100000 20 "$dir/stop" \
        >"$dir/stream.out" 2>&1) &
    stream=$!
    cluster_lines "$dir/stream.out" ' ok$' 20 30 >/dev/null
    net_cut store
    sleep 10
    net_mend store
    before=$(grep -c ' ok$' "$dir/stream.out")
    cluster_lines "$dir/stream.out" ' ok$' $((before + 20)) 60 >/dev/null || true
    touch "$dir/stop"
    wait "$stream" || true
    awk '{ if ($2 > m) m = $2 } / failed: / { f++ } END { printf "%.1f %d\n", m, f }' "$dir/stream.out"
    cluster_daemon_stop
}
read -r longest failed < <(partition_run default '')
echo "partition of 10 s: the longest update took $longest s; $failed calls failed"
read -r bounded bounded_failed < <(partition_run bounded 2)
echo "partition of 10 s, both bounds 2 s: the longest update took $bounded s; $bounded_failed calls failed"

lost_range=$(printf '%s\n' "${lost[@]}" | sort -n | sed -n '1p;$p' | paste -sd '-' | sed 's/^\([0-9]*\)-\1$/\1/')
echo "cluster: updates $(ratio "${rate[remote1]}" "${rate[local1]}") (1), $(ratio "${rate[remote4]}" "${rate[local4]}") (4)," \
    "$(ratio "${rate[remote16]}" "${rate[local16]}") (16 processes), fetch $(ratio "$local_fetch" "$remote_fetch")," \
    "lost after kill -9: $lost_range, longest call in a 10 s partition: $longest s ($bounded s with bounds of 2 s)"
