#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installing the module over a running php-fpm that serves the dashboard, its graphs asked
# for all the while. php-fpm maps the installed file: an install must give the file's name a
# new file (written beside it, renamed over it) and leave the old one to the processes that
# map it. Each way of loading the module in turn (by the pool's workers, as
# examples/dashboard/fpm-pool.conf has it; by the master, as `phpenmod rrd` has it), with
# workers forked anew every 25 requests:
#   make     `make install` from the two builds in turn, N times
#   moved    where the master loads it: the installed file moved aside, then a new one
#            written at its name (the way the README gives for `pecl install`, which writes
#            the file in place)
#   inplace  where the master loads it, once: the file written over in place (cp onto it,
#            as PHP's copy() in pecl does), the fault the others are guarded against
# and for each install: the name holds a new inode (inplace: the same), and the old file as
# a process that holds it open reads it is unchanged (inplace: changed). Then every request
# was answered 200 and no worker was ended by a signal (inplace: workers were). The file
# installed last is what new workers of the pool map, and what a master that loads the
# module maps once reloaded.
#   bash tests/install/over_fpm.sh BUILD-A BUILD-B   (two phpize build folders of the module,
#                                                     built, of different code)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/common.sh"
. "$here/../dashboard/fpm.sh"
builds=("$1" "$2")
installs=${RRD_INSTALLS:-10}

need_packages apache2-utils curl || exit 1
fpm_packages || exit 1
cmp -s "${builds[0]}/modules/rrd.so" "${builds[1]}/modules/rrd.so" && { echo "install: the two builds are the same file"; exit 1; }

work=$(mktemp -d)
load=
cleanup() {
    [ -z "$load" ] || { touch "$work/stop"; wait "$load" 2>/dev/null; }
    fpm_stop
    rm -rf "$work"
}
trap cleanup EXIT
free_port() { php -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'; }
mkdir -p "$work/data"
DASHBOARD_DATA=$work/data php -n -d extension="${builds[0]}/modules/rrd.so" "$root/examples/dashboard/collector.php" >/dev/null ||
    { echo "install: the demonstration data"; exit 1; }
# Fixed times: the same image each time, which ab expects (it counts another length as a
# failure).
now=$(date +%s)
graph="/graph?graph=file%3Atraffic.rrd&start=$((now - 86400))&end=$now"

status=0
fail() { echo "install: $*"; status=1; }

# install_once WAY BUILD: one install, checked as above.
install_once() {
    local way=$1 build=$2 ext=$work/ext inode held old new
    inode=$(stat -c %i "$ext/rrd.so")
    exec {held}<"$ext/rrd.so"
    old=$(sha1sum </dev/fd/$held)
    case $way in
    make) make -s -C "$build" install EXTENSION_DIR="$ext" >/dev/null ;;
    moved) mv "$ext/rrd.so" "$ext/rrd.so.old" && cp "$build/modules/rrd.so" "$ext/rrd.so" && rm "$ext/rrd.so.old" ;;
    inplace) cp "$build/modules/rrd.so" "$ext/rrd.so" ;;
    esac || fail "$way: the install failed"
    cmp -s "$build/modules/rrd.so" "$ext/rrd.so" || fail "$way: the installed file is not the build's"
    new=$(sha1sum "/dev/fd/$held")
    exec {held}<&-
    new=${new%% *}
    if [ "$way" = inplace ]; then
        [ "$(stat -c %i "$ext/rrd.so")" = "$inode" ] || fail "inplace: a new inode"
        [ "$new" != "${old%% *}" ] || fail "inplace: the old file did not change under its holder"
    else
        [ "$(stat -c %i "$ext/rrd.so")" != "$inode" ] || fail "$way: the same inode, written in place"
        [ "$new" = "${old%% *}" ] || fail "$way: the old file changed under a process that holds it"
    fi
}

# requests PORT: the graph, 8 at a time, 200 a round until told to stop (500 rounds at
# most); each round's failures and other answers than 200 are logged.
requests() {
    local round
    for round in $(seq 500); do
        [ ! -e "$work/stop" ] || break
        ab -q -s 20 -n 200 -c 8 "http://127.0.0.1:$1$graph" 2>&1 | grep -E '^(Failed requests|Non-2xx)' >>"$work/requests.log"
    done
}

for loaded in pool master; do
    rm -rf "$work/ext" "$work/fpm" "$work/stop" "$work/requests.log"
    mkdir -p "$work/ext"
    make -s -C "${builds[0]}" install EXTENSION_DIR="$work/ext" >/dev/null || { fail "$loaded: the first make install"; continue; }
    port=$(free_port)
    FPM_MASTER=$([ $loaded = master ] && echo 1 || echo 0) FPM_POOL_LINES='pm.max_requests = 25' \
        fpm_start "$work/fpm" "$work/ext/rrd.so" "$work/data" "$port" || { fail "$loaded: php-fpm and nginx did not start"; continue; }
    requests "$port" &
    load=$!
    for i in $(seq "$installs"); do
        install_once make "${builds[i % 2]}"
        sleep 0.2
    done
    # Moved aside, the name is missing for a moment: a worker that loads the module as it
    # starts would find none, so only where the master loads it.
    if [ $loaded = master ]; then
        for i in 1 2; do
            install_once moved "${builds[i % 2]}"
            sleep 0.2
        done
    fi
    touch "$work/stop"
    wait "$load"
    load=
    # Then the graph 400 times, 8 at a time: more than the 8 workers' 25 requests each, so
    # workers started after the last install answer too.
    ab -q -s 20 -n 400 -c 8 "http://127.0.0.1:$port$graph" 2>&1 | grep -E '^(Failed requests|Non-2xx)' >"$work/after.log"
    grep -qE '^Failed requests: +0$' "$work/after.log" && ! grep -q '^Non-2xx' "$work/after.log" ||
        fail "$loaded: after the installs: $(tr '\n' ' ' <"$work/after.log")"
    rounds=$(grep -c '^Failed' "$work/requests.log")
    [ "$rounds" -gt 0 ] || fail "$loaded: no requests were made during the installs"
    if grep -v -E '^Failed requests: +0$' "$work/requests.log" | grep -q .; then
        fail "$loaded: requests failed during the installs: $(sort "$work/requests.log" | uniq -c | tr -s ' \n' ' ')"
    fi
    crashes=$(fpm_crashes)
    [ "$crashes" -eq 0 ] || fail "$loaded: $crashes workers ended by a signal: $(grep -m 3 'exited on signal' "$work/fpm/php-fpm.log")"
    echo "install: loaded by the $loaded: $installs make installs$([ $loaded = pool ] || echo ' and 2 moved'), $rounds rounds of 200 requests, $crashes workers crashed"
    if [ $loaded = pool ]; then
        # Workers started after the last install load the file it wrote.
        inode=$(stat -c %i "$work/ext/rrd.so")
        newest=0
        for worker in $(pgrep -P "$(cat "$work/fpm/php-fpm.pid")"); do
            ! grep -q " $inode *$work/ext/rrd.so\$" "/proc/$worker/maps" 2>/dev/null || newest=$((newest + 1))
        done
        [ $newest -gt 0 ] || fail "pool: no worker maps the file installed last"
    fi
    if [ $loaded = master ]; then
        # The master keeps the first file until php-fpm reloads (SIGUSR2, what
        # `systemctl reload` sends): then it maps the one installed last.
        master=$(cat "$work/fpm/php-fpm.pid")
        inode=$(stat -c %i "$work/ext/rrd.so")
        grep -q " $inode *$work/ext/rrd.so\$" "/proc/$master/maps" && fail "master: maps the last install before a reload"
        kill -USR2 "$master"
        for _ in $(seq 100); do
            grep -q " $inode *$work/ext/rrd.so\$" "/proc/$master/maps" 2>/dev/null && break
            sleep 0.1
        done
        grep -q " $inode *$work/ext/rrd.so\$" "/proc/$master/maps" || fail "master: does not map the last install after a reload"
        wait_socket "$work/fpm/fpm.sock" || fail "master: no socket after the reload"
        code=$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$graph")
        [ "$code" = 200 ] || fail "master: after the reload, the graph answered $code"
    fi
    fpm_stop
    if [ $loaded = master ]; then
        # Started afresh, the master maps the file now installed: written over in place.
        FPM_MASTER=1 fpm_start "$work/fpm" "$work/ext/rrd.so" "$work/data" "$port" || { fail "inplace: php-fpm and nginx did not start"; continue; }
        curl -s --max-time 10 -o /dev/null "http://127.0.0.1:$port$graph"
        install_once inplace "${builds[1]}"
        # A process whose mapped code was written over crashes, or runs on garbage (its master
        # has been seen spinning, answering nothing): each request gets 5 s.
        gateway=0
        for i in $(seq 16); do
            [ "$(curl -s --max-time 5 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$graph")" = 200 ] || gateway=$((gateway + 1))
        done
        crashes=$(fpm_crashes)
        [ "$gateway" -gt 0 ] || fail "inplace: after the module was written over in place, $crashes workers crashed, $gateway of 16 requests failed"
        echo "install: written over in place once: $crashes workers crashed, $gateway of 16 requests failed"
        fpm_stop
    fi
done
exit $status
