# SPDX-License-Identifier: MIT
# The cluster leg of the test command: the module on one host, rrdcached on another (the
# "store"), between them a bridge of network namespaces (scripts/netns.sh). Sourced by
# scripts/test.sh, which gives check, log and root.
#
# Every wait is bounded: each PHP process runs under timeout -s KILL, each daemon is waited
# for five seconds at most, and the namespaces (with whatever runs in them) are deleted on
# every exit of the leg.

cluster_port=42217
cluster_store=10.213.0.2
cluster_daemon_pid=

# cluster_daemon BIN WORK: rrdcached BIN in the store, with its journal; files written out
# only when a client asks (or at the end), so that a read that does not ask the daemon
# finds the file without what it holds.
cluster_daemon() {
    local bin=$1 work=$2
    mkdir -p "$work/base" "$work/journal"
    net_spawn store "$work/rrdcached.log" "$bin" -g -l "$cluster_store:$cluster_port" -j "$work/journal" \
        -b "$work/base" -B -R -p "$work/rrdcached.pid" -w 3600 -f 7200 -z 1
    cluster_daemon_pid=$net_pid
    net_wait_port client "$cluster_store" "$cluster_port" || { cat "$work/rrdcached.log" >&2; return 1; }
}

cluster_daemon_stop() {
    [ -n "$cluster_daemon_pid" ] || return 0
    kill -TERM "$cluster_daemon_pid" 2>/dev/null
    # Five seconds to write out what it holds, then killed.
    timeout 5 tail --pid="$cluster_daemon_pid" -f /dev/null 2>/dev/null || kill -KILL "$cluster_daemon_pid" 2>/dev/null
    wait "$cluster_daemon_pid" 2>/dev/null
    cluster_daemon_pid=
}

# cluster_php MODULE SECONDS SCRIPT ARGUMENT...: a script of tests/cluster on the client
# host, in the current folder, killed after SECONDS.
cluster_php() {
    local module=$1 seconds=$2 script=$3
    shift 3
    RRD_CLUSTER_DAEMON="$cluster_store:$cluster_port" net_run client timeout -s KILL "$seconds" \
        php -n -d extension="$module" -d error_reporting=-1 -d display_errors=stderr "$root/tests/cluster/$script" "$@"
}

# cluster_calls MODULE DAEMON-BIN DAEMON-VERSION [--record]: every call, its outcome against
# the one written down for this client and daemon.
cluster_calls() {
    local module=$1 bin=$2 version=$3 work status
    shift 3
    work=$(mktemp -d)
    mkdir "$work/local"
    cluster_daemon "$bin" "$work" || { rm -rf "$work"; return 1; }
    (cd "$work/local" && RRD_CLUSTER_BASE="$work/base" RRD_CLUSTER_DAEMON_VERSION=$version \
        cluster_php "$module" 120 calls.php "$@")
    status=$?
    cluster_daemon_stop
    rm -rf "$work"
    return $status
}

# cluster_lines FILE PATTERN N SECONDS: SECONDS at most for N lines of FILE to match PATTERN.
cluster_lines() {
    local i
    for i in $(seq $(($4 * 20))); do
        [ "$(grep -cE "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
        sleep 0.05
    done
    echo "$1: fewer than $3 lines matching '$2' after $4 s:" >&2
    tail -n 5 "$1" >&2
    return 1
}

# cluster_kill_restart MODULE: a collector writing a sample every 20 ms; rrdcached killed
# with SIGKILL and started again on its journal: the collector's calls in between fail with
# librrd's message, and the next ones after the restart succeed.
cluster_kill_restart() {
    local module=$1 work status=1 stream first
    work=$(mktemp -d)
    mkdir "$work/local"
    cluster_daemon /usr/bin/rrdcached "$work" || { rm -rf "$work"; return 1; }
    (cd "$work/local" && cluster_php "$module" 90 stream.php s.rrd 3000 20 "$work/stop" >"$work/stream.out" 2>&1) &
    stream=$!
    if cluster_lines "$work/stream.out" ' ok$' 5 30; then
        kill -KILL "$cluster_daemon_pid"
        wait "$cluster_daemon_pid" 2>/dev/null
        cluster_daemon_pid=
        if cluster_lines "$work/stream.out" ' failed: ' 1 30 && cluster_daemon /usr/bin/rrdcached "$work"; then
            # 30 s at most for a call after the failures to succeed.
            local i
            for i in $(seq 600); do
                sed -n '/ failed: /,$p' "$work/stream.out" | grep -q ' ok$' && { status=0; break; }
                sleep 0.05
            done
        fi
    fi
    touch "$work/stop"
    wait "$stream"
    first=$(grep -m 1 ' failed: ' "$work/stream.out")
    echo "cluster: kill -9: $(grep -c ' failed: ' "$work/stream.out") calls failed ($(sed -n 's/^[0-9]* [0-9.]* failed: //p' "$work/stream.out" |
        uniq -c | awk '{ $1 = $1 "x"; print }' | paste -sd ';' | sed 's/;/; /g'));" \
        "$(sed -n '/ failed: /,$p' "$work/stream.out" | grep -c ' ok$') succeeded after the restart"
    [ $status -eq 0 ] || cat "$work/stream.out" "$work/rrdcached.log" | tail -n 20
    [ -n "${first#* failed: }" ] || status=1
    cluster_daemon_stop
    rm -rf "$work"
    return $status
}

# cluster_partition MODULE: a fetch on an established connection while the store's link is
# down. With the default bounds (an answer awaited up to 30 s), a 3 s partition holds it
# until the link is back, and then it succeeds: it takes at least the 3 s. With
# RRDCACHED_TIMEOUT=1, an 8 s partition fails it after its bound, long before the link is
# back, naming the daemon and the bound; the next fetch, once the link is back, connects
# anew and succeeds.
cluster_partition() {
    local module=$1 work status=0 fetch took
    work=$(mktemp -d)
    mkdir "$work/local"
    cluster_daemon /usr/bin/rrdcached "$work" || { rm -rf "$work"; return 1; }
    # partition_fetch NAME SECONDS BOUND: the fetches of partition.php around a partition.
    partition_fetch() {
        (cd "$work/local" && RRDCACHED_TIMEOUT=$3 cluster_php "$module" 120 partition.php "$1.rrd" "$work/$1.go" \
            "$work/$1.mended" >"$work/$1.out" 2>&1) &
        fetch=$!
        if cluster_lines "$work/$1.out" '^connected$' 1 30; then
            net_cut store
            touch "$work/$1.go"
            sleep "$2"
            net_mend store
        fi
        touch "$work/$1.mended"
        wait "$fetch"
    }
    partition_fetch waited 3 ''
    took=$(sed -n 's/^took \([0-9.]*\): 11 rows$/\1/p' "$work/waited.out")
    echo "cluster: partition of 3 s: $(grep '^took' "$work/waited.out" || cat "$work/waited.out")"
    [ -n "$took" ] && awk -v t="$took" 'BEGIN { exit !(t >= 2.9) }' || status=1
    partition_fetch bounded 8 1
    took=$(sed -n 's/^took \([0-9.]*\): failed: .* (rrdcached at ADDRESS did not answer within 1 s)$/\1/p' \
        "$work/bounded.out")
    echo "cluster: partition of 8 s, RRDCACHED_TIMEOUT=1: $(grep -E '^(took|after)' "$work/bounded.out" | paste -sd ';' ||
        cat "$work/bounded.out")"
    [ -n "$took" ] && awk -v t="$took" 'BEGIN { exit !(t >= 0.9 && t < 7) }' || status=1
    grep -q '^after: 11 rows$' "$work/bounded.out" || status=1
    cluster_daemon_stop
    rm -rf "$work"
    return $status
}

# cluster_fork MODULE: four children fetching at once, forked after their parent connected,
# killed after 10 s: each child connects anew (the module drops the inherited connection
# at a child's first call), and every fetch of every child gets the right rows.
cluster_fork() {
    local module=$1 work status=0 out
    work=$(mktemp -d)
    mkdir "$work/local"
    cluster_daemon /usr/bin/rrdcached "$work" || { rm -rf "$work"; return 1; }
    out=$(cd "$work/local" && cluster_php "$module" 60 fork.php f.rrd 10 2>&1) || status=1
    echo "cluster: fork: $(tr '\n' ';' <<<"$out")"
    [ "$(grep -cE '^child [1-4]: 50 right, 0 wrong, 0 failed$' <<<"$out")" -eq 4 ] || status=1
    cluster_daemon_stop
    rm -rf "$work"
    return $status
}

# cluster_release_module VERSION PREFIX: the module built against librrd VERSION installed
# in PREFIX (scripts/librrd-release.sh), as the releases leg builds it; prints its path.
cluster_release_module() {
    local version=$1 prefix=$2 dir
    dir="$root/.build/cluster-librrd-$version"
    rm -rf "$dir"
    mkdir -p "$dir"
    copy_sources "$dir"
    PKG_CONFIG_PATH="$prefix/lib/pkgconfig" LD_LIBRARY_PATH="$prefix/lib" PATH="$prefix/bin:$PATH" \
        build_module "$dir" phpize php-config >&2 || return 1
    echo "$dir/modules/rrd.so"
}

cluster_nothing_left() {
    local left
    left=$(net_namespaces)
    [ -z "$left" ] || { echo "namespaces left: $left"; return 1; }
    ! ip link show | grep -F "$net_prefix" || return 1
}

leg_cluster() {
    if ! unshare --net true 2>/dev/null; then
        echo "cluster: skipped: network namespaces are not allowed here (unshare --net true failed)"
        skipped=$((skipped + 1))
        return
    fi
    need_packages iproute2 rrdcached collectd-core socat curl || exit 1
    main_module
    log "cluster: the module against librrd 1.9.0, hosts in network namespaces"
    local prefix module19 client daemon modules=() daemons=()
    if ! prefix=$("$root/scripts/librrd-release.sh" 1.9.0) || ! module19=$(cluster_release_module 1.9.0 "$prefix"); then
        check "cluster: build the module against librrd 1.9.0" false
        return
    fi
    modules=("$(pkg-config --modversion librrd)=$module" "1.9.0=$module19")
    daemons=("$(/usr/bin/rrdcached -h 2>&1 | sed -n 's/^RRDCacheD \([0-9.]*\).*/\1/p')=/usr/bin/rrdcached"
        "1.9.0=$prefix/bin/rrdcached")
    net_down
    trap 'net_down' EXIT
    if ! { net_up && net_host store 2 && net_host client 3; }; then
        check "cluster: hosts in network namespaces on a bridge" false
        net_down
        return
    fi
    for client in "${modules[@]}"; do
        for daemon in "${daemons[@]}"; do
            check "cluster: client librrd ${client%%=*}, daemon ${daemon%%=*}: every call through rrdcached over TCP, as written down" \
                cluster_calls "${client#*=}" "${daemon#*=}" "${daemon%%=*}"
        done
    done
    check "cluster: rrdcached killed (-9) mid-stream and restarted: the collector's calls fail with a message, then recover" \
        cluster_kill_restart "$module"
    check "cluster: a fetch on an established connection while the link is down waits for it within its bound (3 s, default bounds), fails at its bound (8 s, RRDCACHED_TIMEOUT=1), and the next fetch connects anew" \
        cluster_partition "$module"
    check "cluster: four forked children fetching at once each connect anew and get the right rows" \
        cluster_fork "$module"
    net_down
    trap - EXIT
    check "cluster: no namespace, link or process left" cluster_nothing_left
    check "cluster: scripts/cluster.sh serves the store's hosts on this machine, draws through the daemon, and Ctrl-C leaves nothing" \
        cluster_command "$module"
}

# cluster_command MODULE: scripts/cluster.sh on a free port, as a terminal runs it: the
# dashboard answers on this machine with the store's hosts (both collectd nodes, the PHP
# collector), a graph of a node is an image drawn through the daemon, and the node's last
# minute has values (held by the daemon, not yet on disk); Ctrl-C (SIGINT to the
# command's process group) ends it, and nothing of it is left.
cluster_command() {
    local module=$1 work status=0 port command id page graph i
    work=$(mktemp -d)
    port=$(php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo substr(strrchr(stream_socket_get_name($s, false), ":"), 1);')
    set -m
    PORT=$port CLUSTER_INTERVAL=1 RRD_MODULE=$module bash "$root/scripts/cluster.sh" >"$work/out" 2>&1 &
    command=$!
    set +m
    id=$command
    for i in $(seq 600); do
        grep -q 'the dashboard of the store' "$work/out" && break
        kill -0 "$command" 2>/dev/null || break
        sleep 0.1
    done
    # The hosts appear with their first samples.
    for i in $(seq 300); do
        page=$(curl -s --max-time 10 "http://127.0.0.1:$port/")
        grep -q node-1 <<<"$page" && grep -q node-2 <<<"$page" && grep -q '>php<' <<<"$page" && break
        sleep 0.1
    done
    grep -q node-1 <<<"$page" && grep -q node-2 <<<"$page" && grep -q '>php<' <<<"$page" ||
        { echo "the dashboard does not list the store's hosts:"; sed 's/<[^>]*>/ /g' <<<"$page" | tr -s ' \n' | tail -c 400; status=1; }
    graph=$(curl -s --max-time 10 "http://127.0.0.1:$port/?host=node-1" | grep -o 'graph?graph=collectd%3Anode-1%2Fload%2Fload[^"]*' |
        head -n 1 | sed 's/&amp;/\&/g')
    [ -n "$graph" ] && [ "$(curl -s --max-time 10 -o "$work/load.png" -w '%{http_code} %{content_type}' \
        "http://127.0.0.1:$port/$graph")" = '200 image/png' ] || { echo "no load graph of node-1: $graph"; status=1; }
    # The values the daemon holds and has not written out yet: the last minute of node-1's load.
    local now values=
    for i in $(seq 100); do
        now=$(date +%s)
        values=$(curl -s --max-time 10 "http://127.0.0.1:$port/data?graph=collectd%3Anode-1%2Fload%2Fload&start=$((now - 60))&end=$now" |
            php -n -r '$d = json_decode(stream_get_contents(STDIN), true); echo count(array_filter($d["columns"][0]["data"] ?? [], fn ($p) => $p[1] !== null));')
        [ "${values:-0}" -gt 0 ] && break
        sleep 0.2
    done
    [ "${values:-0}" -gt 0 ] || { echo "node-1's load of the last minute has no value"; status=1; }
    kill -INT -- "-$command" 2>/dev/null
    timeout 20 tail --pid="$command" -f /dev/null || { echo "scripts/cluster.sh did not end on SIGINT"; status=1; }
    wait "$command" 2>/dev/null
    grep -q 'cluster stopped' "$work/out" || { echo "scripts/cluster.sh did not say it stopped:"; tail -n 5 "$work/out"; status=1; }
    [ -z "$(net_namespaces_of "rrdc-$id-")" ] || { echo "namespaces left: $(net_namespaces_of "rrdc-$id-")"; status=1; }
    ! ip link show | grep -F "rrdc-$id" || status=1
    [ -z "$(pgrep -g "$command" 2>/dev/null)" ] || { echo "processes left: $(pgrep -g "$command" | tr '\n' ' ')"; status=1; }
    ! curl -s --max-time 2 "http://127.0.0.1:$port/" >/dev/null || { echo "the port still answers"; status=1; }
    [ $status -eq 0 ] || tail -n 20 "$work/out"
    rm -rf "$work"
    return $status
}
