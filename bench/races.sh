#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What librrd does alone, without the module's locks, in threads: graphs from 8 threads
# at once (librrd before 1.8 shares its font state: graphs fail or deadlock), and updates in
# 8 threads through two rrdcached at once (librrd keeps one daemon connection per process:
# values reach the wrong daemon). The reasons the module takes turns; figures, not checks.
# Runs on the system's librrd and on each release built by scripts/librrd-release.sh.
#   bash bench/races.sh
set -uo pipefail
. "$(dirname "$0")/../scripts/common.sh"

need_packages librrd-dev rrdcached pkg-config g++ make || exit 1
out="$root/bench/out/races"
mkdir -p "$out"

# daemon_race PROGRAM: two rrdcached (the first on PATH), each confined to a folder of its
# own, and PROGRAM's threads updating through both; prints what came of it.
daemon_race() {
    local program=$1 work a b status
    work=$(mktemp -d)
    mkdir "$work/a" "$work/b"
    rrdcached -g -l "unix:$work/a.sock" -b "$work/a" -B -p "$work/a.pid" -w 3600 -z 1 >"$work/a.log" 2>&1 &
    a=$!
    rrdcached -g -l "unix:$work/b.sock" -b "$work/b" -B -p "$work/b.pid" -w 3600 -z 1 >"$work/b.log" 2>&1 &
    b=$!
    for _ in $(seq 100); do
        [ -S "$work/a.sock" ] && [ -S "$work/b.sock" ] && break
        sleep 0.1
    done
    timeout -s KILL 120 "$program" "$work/a" "unix:$work/a.sock" "$work/b" "unix:$work/b.sock" 8 200 \
        >"$work/race.log" 2>"$work/race.err"
    status=$?
    kill "$a" "$b" 2>/dev/null
    wait "$a" "$b" 2>/dev/null
    echo "$(grep -h 'daemon race' "$work/race.log" || echo "ended by signal $((status - 128))")$(head -n 1 "$work/race.err" | sed 's/^/; first: /')"
    rm -rf "$work"
}

# graph_race PROGRAM: 8 threads of 50 graphs without a lock, bounded: a release that shares
# its font state may deadlock in it. The shell's own report of a crash is left out.
graph_race() {
    local work status
    work=$(mktemp -d)
    (timeout -s KILL 120 "$1" "$work" 8 50 >"$work/race.log" 2>&1) 2>/dev/null
    status=$?
    echo "$(grep -h 'graph race' "$work/race.log" || echo "ended by signal $((status - 128))")"
    rm -rf "$work"
}

races() { # races LABEL: with the librrd pkg-config finds
    local label=$1
    # -B: built afresh for each release, into the same folder.
    make -s -B -j2 -C "$root/tests/threads" OUT="$out" "$out/graph_race" "$out/daemon_race" || return 1
    echo "librrd $label graphs in 8 threads without a lock: $(graph_race "$out/graph_race")"
    echo "librrd $label updates in 8 threads through two daemons without a lock: $(daemon_race "$out/daemon_race")"
}

races "$(pkg-config --modversion librrd)"
for prefix in /opt/librrd-*; do
    [ -f "$prefix/lib/pkgconfig/librrd.pc" ] || continue
    PKG_CONFIG_PATH="$prefix/lib/pkgconfig" PATH="$prefix/bin:$PATH" races "${prefix##*/librrd-}"
done
