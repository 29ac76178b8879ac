#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A cluster on this machine, as RRD users build one when they outgrow a single host: hosts
# in Linux network namespaces on a bridge of their own (10.213.0.0/24, scripts/netns.sh),
# until it is stopped (Ctrl-C or SIGTERM); on any exit every namespace, link and process
# it started is gone.
#
#   store   10.213.0.2   rrdcached on TCP port 42217 with its journal (-j), restricted to
#                        its folder (-b, -B); and a collectd that receives the collectors'
#                        values (network plugin, port 25826) and writes them through that
#                        rrdcached (rrdcached plugin, on its unix socket)
#   node-1  10.213.0.11  collectd (load, memory, interfaces), sending to the store
#   node-2  10.213.0.12  the same
#   php     10.213.0.20  scripts/cluster/collector.php on this checkout's module, writing
#                        through the store's rrdcached with --daemon
#   web     10.213.0.5   the dashboard (examples/dashboard) with DASHBOARD_DAEMON: it lists
#                        the store's files with rrdcached's LIST and draws through the daemon;
#                        the store's folder is hidden from it (an empty file system over it)
#
# The dashboard is on http://127.0.0.1:PORT/ of this machine, forwarded (socat) to the web
# host through a unix socket. Needs root; installs Debian's iproute2, rrdcached,
# collectd-core, rrdtool and socat where missing.
#
#   PORT=8080               the port on 127.0.0.1
#   CLUSTER_INTERVAL=5      the collectors' interval in seconds
#   RRD_MODULE=path/rrd.so  a module already built (default: build this checkout's)
set -euo pipefail
. "$(dirname "$0")/common.sh"

port=${PORT:-8080}
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "PORT must be a port number, not '$port'" >&2
    exit 2
fi
interval=${CLUSTER_INTERVAL:-5}
[[ $interval =~ ^[1-9][0-9]*$ ]] || { echo "CLUSTER_INTERVAL must be a whole number of seconds" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "the cluster needs root (network namespaces)" >&2; exit 1; }
unshare --net true 2>/dev/null || { echo "network namespaces are not allowed here (unshare --net true failed)" >&2; exit 1; }
need_packages "${module_packages[@]}" iproute2 rrdcached collectd-core rrdtool socat
module=${RRD_MODULE:-}
if [ -z "$module" ]; then
    log "building the module"
    build_module "$root" phpize php-config
    module=$root/modules/rrd.so
fi
. "$root/scripts/netns.sh"

run=$(mktemp -d)
store=$run/store
mkdir -p "$store/files" "$store/journal" "$run/web" "$run/collectd"
files=$store/files
address=$net_subnet.2:42217

forward=
stop() {
    # Neither a second Ctrl-C (a terminal sends it to every process of the group) nor an
    # output that is gone (the pipe to a pager or tee that Ctrl-C ended) cuts the clean-up short.
    trap '' INT TERM PIPE
    trap - EXIT
    set +e
    # Not waited for: a Ctrl-C that interrupted the wait below may have taken its end already,
    # and bash would then wait for it forever.
    [ -z "$forward" ] || kill -TERM "$forward" 2>/dev/null
    net_down
    rm -rf "$run"
    log "cluster stopped: no namespace, link or process of it is left"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

log "hosts on $net_subnet.0/24 (namespaces $net_prefix-*)"
net_up
net_host store 2
net_host web 5
net_host node-1 11
net_host node-2 12
net_host php 20

# Writes out every 5 minutes (and all at the end), the journal in between.
net_spawn store "$store/rrdcached.log" rrdcached -g -l "$address" -l "unix:$store/rrdcached.sock" \
    -j "$store/journal" -b "$files" -B -R -w 300 -z 60 -F -p "$store/rrdcached.pid"
wait_socket "$store/rrdcached.sock" || { cat "$store/rrdcached.log" >&2; exit 1; }
log "store: rrdcached on $address, files in $files, journal in $store/journal"

# collectd_conf NAME PLUGIN-LINES...: a collectd configuration of its own.
collectd_conf() {
    local name=$1 conf=$run/collectd/$1.conf
    shift
    {
        echo "Hostname \"$name\""
        echo 'FQDNLookup false'
        echo "BaseDir \"$run/collectd/$name\""
        echo "PIDFile \"$run/collectd/$name.pid\""
        echo 'PluginDir "/usr/lib/collectd"'
        echo 'TypesDB "/usr/share/collectd/types.db"'
        echo "Interval $interval"
        echo 'LoadPlugin logfile'
        echo '<Plugin logfile>'
        echo '  LogLevel "info"'
        echo '  File STDOUT'
        echo '</Plugin>'
        printf '%s\n' "$@"
    } >"$conf"
    mkdir -p "$run/collectd/$name"
    echo "$conf"
}
# The store's collectd writes what it receives through rrdcached, which creates the files
# in its own folder (collectd's rrdcached plugin makes a file itself where it runs: here,
# on the store, which is why the collectors do not write through rrdcached directly).
conf=$(collectd_conf store 'LoadPlugin network' 'LoadPlugin rrdcached' \
    '<Plugin network>' "  Listen \"$net_subnet.2\" \"25826\"" '</Plugin>' \
    '<Plugin rrdcached>' "  DaemonAddress \"unix:$store/rrdcached.sock\"" "  DataDir \"$files\"" \
    '  CreateFiles true' '</Plugin>')
net_spawn store "$run/collectd/store.log" collectd -f -C "$conf"
for node in node-1 node-2; do
    conf=$(collectd_conf "$node" 'LoadPlugin load' 'LoadPlugin memory' 'LoadPlugin interface' 'LoadPlugin network' \
        '<Plugin network>' "  Server \"$net_subnet.2\" \"25826\"" '</Plugin>')
    net_spawn "$node" "$run/collectd/$node.log" collectd -f -C "$conf"
done
log "collectors: collectd on node-1 and node-2, sent to the store's collectd every $interval s"

# rrdcached creates no folder: the PHP collector's is made on the store.
mkdir -p "$files/php/rrdcached"
net_spawn php "$run/php.log" php -n -d extension="$module" "$root/scripts/cluster/collector.php" "$address" php "$interval"
log "collector: scripts/cluster/collector.php on host php, through rrdcached at $address"

# The dashboard sees no file of the store: an empty file system lies over the store's folder.
export PHP_CLI_SERVER_WORKERS=${PHP_CLI_SERVER_WORKERS:-4}
TZ=${TZ:-$(cat /etc/timezone 2>/dev/null || echo UTC)}
export TZ
net_spawn web "$run/web/server.log" unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o size=64k,mode=0500 rrdc-hidden "$1" && cd "$2" && export DASHBOARD_DAEMON="$3" && shift 3 && exec "$@"' \
    sh "$store" "$root/examples/dashboard" "$address" \
    php -n -d extension="$module" -d display_errors=0 -d log_errors=1 -d open_basedir="$root/examples/dashboard" \
    -S 127.0.0.1:8080 router.php
net_spawn web "$run/web/socat.log" socat "UNIX-LISTEN:$run/web/http.sock,fork" TCP:127.0.0.1:8080
socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" "UNIX-CONNECT:$run/web/http.sock" </dev/null >>"$run/forward.log" 2>&1 &
forward=$!
# Ten seconds at most for the page to answer from this machine.
for _ in $(seq 100); do
    php -n -r 'exit(@file_get_contents($argv[1]) === false ? 1 : 0);' "http://127.0.0.1:$port/" && break
    sleep 0.1
done
php -n -r 'exit(@file_get_contents($argv[1]) === false ? 1 : 0);' "http://127.0.0.1:$port/" ||
    { tail -n 20 "$run/web/server.log" "$run/forward.log" >&2; exit 1; }
log "the dashboard of the store's files: http://127.0.0.1:$port/ (the first samples come within $interval s; Ctrl-C stops)"
wait "$forward"
