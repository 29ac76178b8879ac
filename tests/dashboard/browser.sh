#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The dashboard end to end, in headless Chromium, as a user runs it:
#   1. scripts/dashboard.sh with its demonstration data (rrdcached included): browser.mjs
#      checks the page and the error answers, compare.php the JSON series against the
#      rrdtool program's; then the same over the same data behind Debian's nginx and
#      php-fpm, from the site and pool the dashboard ships (fpm.sh);
#   2. scripts/dashboard.sh DIR over a folder that Debian's collectd writes, a sample a
#      second: host "alpha" with its rrdtool plugin, host "beta" with its rrdcached plugin
#      through an rrdcached of this test's; beside them a Munin-layout tree and odd files
#      made with the rrdtool program: folder.mjs, then compare.php;
# and each time, stopping the command must stop everything it started. The collectd
# daemons and rrdcached are stopped on every exit. Nothing listens but on loopback: the
# servers on free ports of 127.0.0.1, rrdcached on a socket in the temporary folder.
# Keeps the screenshots and series in .build/dashboard/.
#
#   bash tests/dashboard/browser.sh MODULE      (PHP=binary: another PHP than php on PATH)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/common.sh"
. "$here/fpm.sh"
module=$1
php=${PHP:-php}

# procps for ps, which tells when the command has ended; libmnl0 for collectd's processes
# plugin, which collectd-core does not pull in.
need_packages chromium rrdtool rrdcached collectd-core libmnl0 python3 procps || exit 1
# Node.js may come from elsewhere than Debian, with its own npm.
command -v node >/dev/null || need_packages nodejs || exit 1
command -v npm >/dev/null || need_packages npm || exit 1
fpm_packages || exit 1
npm_ci() { (cd "$here" && npm ci --no-audit --no-fund); }
logged "npm ci in tests/dashboard" npm_ci || exit 1

work=$(mktemp -d)
out=$root/.build/dashboard
rm -rf "$out"
mkdir -p "$out/demo" "$out/folder" "$out/fpm"
free_port() { "$php" -n -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'; }
answers() { "$php" -n -r "exit(@fsockopen('127.0.0.1', $1) ? 0 : 1);"; }

daemons=()
dashboards=()
step=
cleanup() {
    local pid
    [ -z "$step" ] || { kill -TERM "$step" 2>/dev/null && wait "$step" 2>/dev/null; }
    fpm_stop
    for pid in "${dashboards[@]}"; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    for pid in "${daemons[@]}"; do
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# A long step runs in the background, waited for: a shell runs its traps only once the
# command in the foreground has ended, so a stopped test would stop only after the step.
run_step() {
    "$@" &
    step=$!
    wait "$step"
    local rc=$?
    step=
    return $rc
}

# start_dashboard PORT LOG [DIR]: the command as a user runs it, in a process group of its
# own; returns once the port answers.
start_dashboard() {
    local port=$1 log=$2
    shift 2
    set -m
    PORT=$port RRD_MODULE=$module PHP=$php bash "$root/scripts/dashboard.sh" "$@" >"$log" 2>&1 &
    dashboard=$!
    set +m
    dashboards+=("$dashboard")
    for _ in $(seq 300); do
        # A connection only: a request for data would have rrdcached write out the files.
        answers "$port" && break
        kill -0 "$dashboard" 2>/dev/null || break
        sleep 0.1
    done
}
# stop_dashboard PID: SIGTERM, then ten seconds at most for the command to end. (Not SIGINT,
# as Ctrl-C sends: a test command started in the background has SIGINT ignored, and a
# shell cannot trap a signal it was started with ignored. The command treats both alike.)
stop_dashboard() {
    local pid=$1 state
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        state=$(ps -o stat= -p "$pid")
        [ -z "$state" ] || [[ $state == Z* ]] && break
        sleep 0.1
    done
    if [ -n "$state" ] && [[ $state != Z* ]]; then
        echo "dashboard: still running 10 s after it was stopped"
        kill -KILL -- "-$pid" 2>/dev/null
        return 1
    fi
    wait "$pid" 2>/dev/null
    return 0
}
# Stopped, the command leaves no server on the port.
stopped() { # stopped PID PORT
    stop_dashboard "$1" || return 1
    if answers "$2"; then
        echo "dashboard: port $2 still answers after the stop"
        return 1
    fi
}
log_tail() { grep -vE 'Accepted|Closing|\[(200|304)\]' "$1" | tail -30; }

# collectd first, so that its samples gather while the demonstration runs. The folder's
# path has a ":", which every DEF must escape; open_basedir cannot list such a path, so
# the dashboard's own checks are all that keep it inside (the demonstration's server runs
# within open_basedir).
tree="$work/rrd:tree"
mkdir -p "$tree" "$work/collectd" "$work/outside"
socket=$work/rrdcached.sock
rrdcached -g -l "unix:$socket" -b "$tree" -B -p "$work/rrdcached.pid" -w 3600 -z 1 -F >"$work/rrdcached.log" 2>&1 &
daemons+=($!)
wait_socket "$socket" || { echo "rrdcached did not start"; cat "$work/rrdcached.log"; exit 1; }
# No network plugin: collectd neither listens nor sends; interfaces: loopback only.
collectd_conf() { # collectd_conf HOST: the common part
    cat <<EOF
Hostname "$1"
FQDNLookup false
BaseDir "$work/collectd/$1"
PIDFile "$work/collectd/$1.pid"
PluginDir "/usr/lib/collectd"
TypesDB "/usr/share/collectd/types.db"
Interval 1
LoadPlugin logfile
<Plugin logfile>
  File "$work/collectd/$1.log"
</Plugin>
LoadPlugin cpu
LoadPlugin memory
LoadPlugin load
LoadPlugin interface
<Plugin interface>
  Interface "lo"
</Plugin>
EOF
}
mkdir -p "$work/collectd/alpha" "$work/collectd/beta"
{
    collectd_conf alpha
    cat <<EOF
LoadPlugin df
<Plugin df>
  MountPoint "/"
</Plugin>
LoadPlugin disk
LoadPlugin processes
LoadPlugin swap
LoadPlugin uptime
LoadPlugin users
LoadPlugin entropy
LoadPlugin contextswitch
LoadPlugin rrdtool
<Plugin rrdtool>
  DataDir "$tree"
</Plugin>
EOF
} >"$work/collectd/alpha.conf"
{
    collectd_conf beta
    cat <<EOF
<Plugin cpu>
  ReportByCpu false
</Plugin>
LoadPlugin rrdcached
<Plugin rrdcached>
  DaemonAddress "unix:$socket"
  DataDir "$tree"
  CreateFiles true
</Plugin>
EOF
} >"$work/collectd/beta.conf"
began=$(date +%s)
for host in alpha beta; do
    /usr/sbin/collectd -f -C "$work/collectd/$host.conf" >"$work/collectd/$host.out" 2>&1 &
    daemons+=($!)
done

status=0

# filled FILE STEP DS...: a database with a day of samples (a GAUGE wave, DERIVE counters).
filled() {
    local file=$1 step=$2 sources=() now
    shift 2
    now=$(date +%s)
    for ds in "$@"; do sources+=("DS:$ds"); done
    rrdtool create "$file" --start $((now - 86400 - step)) --step "$step" "${sources[@]}" \
        RRA:AVERAGE:0.5:1:576 RRA:MIN:0.5:1:576 RRA:MAX:0.5:1:576 RRA:AVERAGE:0.5:6:432 RRA:MAX:0.5:6:432 \
        RRA:AVERAGE:0.5:24:540 RRA:AVERAGE:0.5:288:450 || return 1
    mapfile -t updates < <(awk -v now="$now" -v step="$step" -v n=$# 'BEGIN {
        for (t = now - 86400; t <= now; t += step) {
            line = t; for (i = 1; i <= n; i++) line = line ":" int(1000 * i * (t - now + 86400) / step + 500 * sin(t / 3600 + i))
            print line } }')
    rrdtool update "$file" "${updates[@]}"
}

# 1. The demonstration data, with a link out of its folder.
filled "$work/outside/secret.rrd" 60 secret:GAUGE:120:U:U || status=1
mkdir -p "$work/demo"
ln -s "$work/outside/secret.rrd" "$work/demo/elsewhere.rrd"
port=$(free_port)
DASHBOARD_DATA=$work/demo DASHBOARD_FOLLOW=0 start_dashboard "$port" "$out/demo/dashboard.log"
demo=$dashboard
run_step node "$here/browser.mjs" "http://127.0.0.1:$port" "$work/demo" "$out/demo" || status=1
RRDCACHED_ADDRESS=unix:$work/demo/rrdcached.sock DASHBOARD_DATA=$work/demo \
    run_step "$php" -n -d extension="$module" "$here/compare.php" "$out/demo" || status=1
# The built-in server with its workers: one master and PHP_CLI_SERVER_WORKERS (4) more.
servers=$(grep -c 'Development Server (http://127.0.0.1:'"$port"') started' "$out/demo/dashboard.log")
[ "$servers" -eq 5 ] || { echo "dashboard: $servers server processes started, expected 5"; status=1; }
# The same checks behind nginx and php-fpm, while the demonstration's rrdcached runs: the
# pool's environment (which FPM clears) names the folder, the daemon and a time zone.
fpm_port=$(free_port)
if fpm_start "$work/fpm" "$module" "$work/demo" "$fpm_port" TZ=America/St_Johns \
    RRDCACHED_ADDRESS="unix:$work/demo/rrdcached.sock"; then
    run_step node "$here/browser.mjs" "http://127.0.0.1:$fpm_port" "$work/demo" "$out/fpm" America/St_Johns || status=1
    RRDCACHED_ADDRESS=unix:$work/demo/rrdcached.sock DASHBOARD_DATA=$work/demo \
        run_step "$php" -n -d extension="$module" "$here/compare.php" "$out/fpm" || status=1
else
    status=1
fi
fpm_stop
crashes=$(fpm_crashes)
[ "$crashes" -eq 0 ] || { echo "php-fpm: $crashes workers ended by a signal"; status=1; }
for pid in "$work/fpm/php-fpm.pid" "$work/fpm/nginx/nginx.pid"; do
    [ ! -e "$pid" ] || { echo "fpm: $pid still there after the stop"; status=1; }
done
if answers "$fpm_port" || [ -S "$work/fpm/fpm.sock" ]; then
    echo "fpm: nginx or php-fpm still answers after the stop"
    status=1
fi
cp "$work/fpm/php-fpm.log" "$out/fpm/" 2>/dev/null
# Without env[DASHBOARD_DATA] (php-fpm clears the environment) every request fails: 500,
# and the reason in nginx's error log, where php-fpm passes the workers' log lines.
if FPM_NO_DATA=1 fpm_start "$work/fpm-no-data" "$module" "$work/demo" "$fpm_port"; then
    for target in / "/graph?graph=file%3Acpu.rrd"; do
        code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$fpm_port$target")
        [ "$code" = 500 ] || { echo "fpm without DASHBOARD_DATA: $target answered $code, not 500"; status=1; }
    done
    grep -q 'DASHBOARD_DATA does not name the folder of the RRD files' "$work/fpm-no-data/nginx/error.log" ||
        { echo "fpm without DASHBOARD_DATA: nginx's error log does not say why"; status=1; }
else
    status=1
fi
fpm_stop
# What the pool gives the scripts, seen by a router.php of this test's in place of the
# dashboard's: open_basedir, the environment, the module.
mkdir -p "$work/probe"
cat >"$work/probe/router.php" <<'PROBE'
<?php
echo json_encode(['open_basedir' => ini_get('open_basedir'), 'DASHBOARD_DATA' => getenv('DASHBOARD_DATA'), 'TZ' => getenv('TZ'),
    'rrd' => extension_loaded('rrd'), 'outside' => @file_get_contents('/etc/hostname') !== false], JSON_UNESCAPED_SLASHES);
PROBE
if FPM_DASHBOARD=$work/probe fpm_start "$work/fpm-probe" "$module" "$work/demo" "$fpm_port"; then
    seen=$(curl -s "http://127.0.0.1:$fpm_port/any/path")
    expected=$(printf '{"open_basedir":"%s:%s","DASHBOARD_DATA":"%s","TZ":"UTC","rrd":true,"outside":false}' "$work/probe" "$work/demo" "$work/demo")
    [ "$seen" = "$expected" ] || { echo "fpm: the pool gave the scripts $seen, not $expected"; status=1; }
else
    status=1
fi
fpm_stop
# Stopped, the command leaves nothing running: no server on the port, no rrdcached.
pid=$(cat "$work/demo/rrdcached.pid" 2>/dev/null)
stopped "$demo" "$port" || status=1
if [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || [ -S "$work/demo/rrdcached.sock" ]; then
    echo "dashboard: rrdcached (pid ${pid:-unknown}) still running after the stop"
    status=1
fi
[ $status -eq 0 ] || { echo "== the demonstration's log"; log_tail "$out/demo/dashboard.log"; }

# 2. The folder: beside collectd's hosts, a Munin-layout tree and odd files.
munin=$tree/example.org
mkdir -p "$munin" "$tree/files" "$tree/-odd/weird-a:b"
for field in cpu-user cpu-system if_eth0-down if_eth0-up; do
    filled "$munin/web-1.example.org-$field-d.rrd" 300 42:DERIVE:600:0:U || status=1
done
for host in web-1.example.org localhost; do
    filled "$munin/$host-load-load-g.rrd" 300 42:GAUGE:600:U:U || status=1
done
for file in -x a:b victim; do
    filled "$tree/files/$file.rrd" 60 in:DERIVE:120:0:U out:DERIVE:120:0:U || status=1
done
for instance in x=y:z STACK; do
    filled "$tree/-odd/weird-a:b/gauge-$instance.rrd" 60 value:GAUGE:120:U:U || status=1
done
cp "$tree/files/victim.rrd" "$tree/files/100%.rrd"
ln -s -- -x.rrd "$tree/files/alias.rrd"
ln -s "$work/outside/secret.rrd" "$tree/files/outside.rrd"
ln -s "$work/outside" "$tree/outside-dir"
ln -s "$tree" "$tree/loop"

# A few samples from each collectd host (beta's as rrdcached holds them), twenty seconds
# at most.
for host in alpha beta; do
    for _ in $(seq 40); do
        last=$(RRDCACHED_ADDRESS=unix:$socket rrdtool lastupdate "$tree/$host/load/load.rrd" 2>/dev/null | awk -F: 'END {print $1}')
        [ -n "$last" ] && [ "$last" -ge $((began + 5)) ] && break
        sleep 0.5
    done
    [ -n "$last" ] && [ "$last" -ge $((began + 5)) ] || {
        echo "collectd: no samples from $host"
        cat "$work/collectd/$host.log" "$work/collectd/$host.out"
        status=1
    }
done
# Files librrd cannot read, in collectd's host: two alone in their plugin, one beside a good one.
mkdir -p "$tree/alpha/broken"
head -c 4096 /dev/zero | tr '\0' A >"$tree/alpha/broken/broken.rrd"
head -c 4096 /dev/zero | tr '\0' B >"$tree/alpha/broken/broken-too.rrd"
size=$(stat -c %s "$tree/alpha/load/load.rrd")
head -c $((size - 4096)) "$tree/alpha/load/load.rrd" >"$tree/alpha/load/load-truncated.rrd"
munin_sums=$(cd "$munin" && sha1sum ./*)

port=$(free_port)
RRDCACHED_ADDRESS=unix:$socket TZ=Asia/Kolkata start_dashboard "$port" "$out/folder/dashboard.log" "$tree"
folder=$dashboard
run_step node "$here/folder.mjs" "http://127.0.0.1:$port" "$tree" "$out/folder" "$began" || status=1
RRDCACHED_ADDRESS=unix:$socket DASHBOARD_DATA=$tree \
    run_step "$php" -n -d extension="$module" "$here/compare.php" "$out/folder" || status=1
stopped "$folder" "$port" || status=1
# Written through rrdcached and read through it, collectd loses no sample to librrd's
# locks: it never opens a file, and the daemon writes one out only when a read asks for it
# first. Written directly, an update that finds a reader's lock is lost (a figure only:
# how many depends on the machine's speed; bench/collector_locks.sh measures both).
lost_beta=$(cat "$work/collectd/beta.log" "$work/rrdcached.log" | grep -c 'could not lock')
lost_alpha=$(grep -c 'could not lock' "$work/collectd/alpha.log")
echo "folder: samples lost to librrd's locks: $lost_alpha of alpha's (rrdtool plugin), $lost_beta of beta's (rrdcached)"
[ "$lost_beta" -eq 0 ] || { echo "dashboard: collectd lost samples through rrdcached"; grep 'could not lock' "$work/collectd/beta.log" "$work/rrdcached.log"; status=1; }
# Read only: the Munin tree as it was made.
[ "$(cd "$munin" && sha1sum ./*)" = "$munin_sums" ] || { echo "dashboard: the Munin tree changed"; status=1; }
[ $status -eq 0 ] || { echo "== the folder's log"; log_tail "$out/folder/dashboard.log"; }
exit $status
