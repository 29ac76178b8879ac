#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fetch and export benchmark, in one command: makes a file of 1,000,000 rows and 4
# data sources, then times the whole series' fetch and export, around the call alone and
# best of several runs, through (a) this module, (b) librrd called from C, (c) Debian's
# Python and Perl bindings; prints the ratios and the memory the PHP side used; then the
# small calls of dashboards and collectors against librrd's own ("small:"), the header
# check's cost, the fill threads under load ("under load:"), the ratios to the floor; last, the
# store on another host ("cluster:", bench/cluster.sh).
#   bash bench/run.sh [RUNS]
set -euo pipefail
. "$(dirname "$0")/../scripts/common.sh"

runs=${1:-7}
need_packages "${module_packages[@]}" gcc python3 python3-rrdtool perl librrds-perl
out="$root/bench/out"
mkdir -p "$out"
if [ ! -f "$root/modules/rrd.so" ]; then
    log "building the module"
    build_module "$root" phpize php-config
fi
php=(php -n -d extension="$root/modules/rrd.so" -d memory_limit=-1)

log "making the database (1,000,000 rows, 4 data sources)"
read -r start end < <("${php[@]}" "$root/bench/make_file.php" "$out/bench.rrd" 1000000)
gcc -O2 -Wall -Wextra -o "$out/floor" "$root/bench/floor.c" $(pkg-config --cflags --libs librrd)
gcc -O2 -Wall -Wextra -o "$out/small" "$root/bench/small.c" $(pkg-config --cflags --libs librrd)
mkdir -p "$out/small.d"
read -r small_start small_end < <("${php[@]}" "$root/bench/make_file.php" "$out/small.d/fetch.rrd" 600)
"${php[@]}" "$root/bench/small.php" make "$out/small.d"

rounds=3
log "timing, best of $runs runs in each of $rounds rounds"
args=("$out/bench.rrd" "$start" "$end" "$runs")
declare -A ms
# keep ARRAY KEY VALUE: the smaller of the value and what ARRAY holds under KEY.
keep() {
    local -n into=$1
    if [ -z "${into[$2]:-}" ] || awk -v a="$3" -v b="${into[$2]}" 'BEGIN { exit !(a < b) }'; then
        into[$2]=$3
    fi
}
# The module and librrd from C take turns, so that a machine whose load changes slows both.
for _ in $(seq $rounds); do
    while read -r name value _; do keep ms "php_$name" "$value"; done < <("${php[@]}" "$root/bench/run.php" "${args[@]}")
    while read -r name value; do keep ms "c_$name" "$value"; done < <("$out/floor" "${args[@]}")
done
[ -n "${ms[c_floor_fetch]:-}" ] || { echo "bench/floor.c gave no floor" >&2; exit 1; }
while read -r name value; do ms[py_$name]=$value; done < <(/usr/bin/python3 "$root/bench/run.py" "${args[@]}")
while read -r name value; do ms[pl_$name]=$value; done < <(perl "$root/bench/run.pl" "${args[@]}")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\n%-6s %10s %10s %10s %10s   %8s %8s %8s %s\n' call 'php ms' 'C ms' 'python ms' 'perl ms' us/C us/py us/perl 'us/faster peer'
for call in fetch xport; do
    p=${ms[php_$call]} c=${ms[c_$call]} py=${ms[py_$call]} pl=${ms[pl_$call]}
    peer=$(awk -v a="$py" -v b="$pl" 'BEGIN { print (a < b ? a : b) }')
    printf '%-6s %10s %10s %10s %10s   %8s %8s %8s %s\n' "$call" "$p" "$c" "$py" "$pl" \
        "$(ratio "$p" "$c")" "$(ratio "$p" "$py")" "$(ratio "$p" "$pl")" "$(ratio "$p" "$peer")"
done

echo
printf '%-6s %14s %14s %8s %16s %8s\n' call 'arrays bytes' 'engine peak' ratio 'process peak' ratio
for call in fetch xport; do
    read -r _ size peak hwm < <("${php[@]}" "$root/bench/run.php" "${args[@]}" memory "$call")
    printf '%-6s %14s %14s %8s %16s %8s\n' "$call" "$size" "$peak" "$(ratio "$peak" "$size")" "$hwm" \
        "$(ratio "$hwm" "$size")"
done
echo "(engine peak: the engine's allocator while the call ran; process peak: resident memory, librrd's buffers included)"

# The small calls a dashboard or a collector makes (bench/small.php), against the same calls
# of librrd from C (bench/small.c, each with its release of what librrd hands over), at PHP's
# default memory_limit. The two programs run on one core and take turns sample by sample
# over two FIFOs, so that a machine whose load changes slows both alike; each prints the
# best time of a call in each of several groups of runs. A group's ratio is the module's
# best over C's in that group; the ratio is their median, and their range the spread.
small_php=(php -n -d extension="$root/modules/rrd.so" -d memory_limit=128M)
# PHP's FFI extension, where there is one, for librrd's own update from the PHP process.
if php -n -d extension=ffi -r 'exit(class_exists("FFI") ? 0 : 1);' 2>/dev/null; then
    small_php+=(-d extension=ffi -d ffi.enable=1)
fi
small=$out/small.d
for who in php c; do
    for way in function method ffi; do cp "$small/update.rrd" "$small/update-$who-$way.rrd"; done
done
rm -f "$small/to_c" "$small/to_php"
mkfifo "$small/to_c" "$small/to_php"
# The core this shell may use that was idlest over half a second (idle time in /proc/stat).
allowed=$(awk '/^Cpus_allowed_list/ { n = split($2, r, ","); for (i = 1; i <= n; i++) { m = split(r[i], b, "-")
    for (c = b[1]; c <= b[m]; c++) printf "%d ", c } }' /proc/self/status)
idle_times() { awk '/^cpu[0-9]/ { print substr($1, 4), $5 + $6 }' /proc/stat; }
idle_before=$(idle_times)
sleep 0.5
core=$(awk -v allowed="$allowed" 'BEGIN { n = split(allowed, l, " "); for (i = 1; i <= n; i++) ok[l[i]] = 1; most = -1 }
    NR == FNR { before[$1] = $2; next }
    ($1 in ok) && $2 - before[$1] > most { most = $2 - before[$1]; core = $1 }
    END { print core }' <(echo "$idle_before") <(idle_times))
small_args=("$small" "$small_start" "$small_end" 8 $((runs * 4)) "$small/to_c" "$small/to_php")
taskset -c "$core" "$out/small" "${small_args[@]}" >"$small/c.out" &
taskset -c "$core" "${small_php[@]}" "$root/bench/small.php" "${small_args[@]}" >"$small/php.out"
wait $!
echo
printf '%-16s %9s %9s %6s   %s\n' call 'php us' 'C us' us/C "the 8 groups' us/C: lowest-highest, half the range"
declare -A small_ratio small_php_us
while read -r call row; do
    read -r php_us c_us ratio spread <<<"$row"
    small_ratio[$call]=$ratio
    small_php_us[$call]=$php_us
    printf '%-16s %9s %9s %6s   %s\n' "$call" "$php_us" "$c_us" "$ratio" "$spread"
done < <(awk 'NR == FNR { c[$1] = $0; next } {
    split(c[$1], cs); groups = NF - 1; php = 1e30; cb = 1e30
    for (i = 2; i <= groups + 1; i++) {
        r[i - 1] = $i / cs[i]
        if ($i < php) php = $i; if (cs[i] < cb) cb = cs[i]
    }
    # sorted, for the median and the range
    for (i = 2; i <= groups; i++) for (j = i; j > 1 && r[j - 1] > r[j]; j--) { t = r[j]; r[j] = r[j - 1]; r[j - 1] = t }
    median = groups % 2 ? r[(groups + 1) / 2] : (r[groups / 2] + r[groups / 2 + 1]) / 2
    printf "%s %.3f %.3f %.2f %.3f-%.3f,+-%.1f%%\n", $1, php, cb, median, r[1], r[groups],
        100 * (r[groups] - r[1]) / (r[groups] + r[1])
}' "$small/c.out" "$small/php.out")
update=$(awk -v a="${small_ratio[update_function]}" -v b="${small_ratio[update_method]}" 'BEGIN { print (a > b ? a : b) }')
echo "(fetch: 600 rows x 4; xport: 3 DEFs x 600 rows and a CDEF; graph: 600 x 200 PNG with PRINT; update: 4 values" \
    "through rrd_update and RRDUpdater; info: 20 data sources, 10 archives," \
    "$("${php[@]}" -r "echo count(rrd_info('$small/small.rrd'));") entries; one core: $core)"
if [ -n "${small_ratio[update_ffi]:-}" ]; then
    echo "(update_ffi: librrd's own rrd_update called through PHP's FFI from the PHP process, the module not involved:" \
        "what running in that process adds to librrd's call)"
fi
echo "small: fetch ${small_ratio[fetch]}, xport ${small_ratio[xport]}, graph ${small_ratio[graph]}, update $update," \
    "info ${small_ratio[info]}, lastupdate ${small_ratio[lastupdate]}"
cores=$(nproc) # the cores this process may use, as the module counts them
echo "(the fetch and export arrays filled on $((cores < 4 ? cores : 4)) thread(s): $cores usable core(s))"

# What the module's check of each file costs on two small calls: librrd's fetch and
# lastupdate from C, alone, after the whole-header check through a descriptor (librrd given
# the name), and given the checked descriptor's /proc path as the module gives it
# (bench/header.cpp links the module's check), against the module's whole call.
g++ -std=c++17 -O2 -Wall -Wextra -I"$root" -o "$out/header" "$root/bench/header.cpp" "$root/librrd/rrd_validate.cpp" \
    "$root/librrd/rrd_header.cpp" "$root/librrd/file_io.cpp" $(pkg-config --cflags --libs librrd)
declare -A hf hl
for _ in $(seq $rounds); do
    while read -r name value; do keep hf "$name" "$value"; done < <("$out/header" fetch "$small/fetch.rrd" "$small_start" "$small_end" $((runs * 5)) 200)
    while read -r name value; do keep hl "$name" "$value"; done < <("$out/header" lastupdate "$small/small.rrd" $((runs * 5)) 200)
done
echo
for call in fetch lastupdate; do
    declare -n h=$([ $call = fetch ] && echo hf || echo hl)
    echo "file check, $call: librrd from C ${h[call]} us; after the check ${h[checked]} us" \
        "($(ratio "${h[checked]}" "${h[call]}")x), given the checked descriptor ${h[pinned]} us" \
        "($(ratio "${h[pinned]}" "${h[call]}")x; the module $(ratio "${small_php_us[$call]}" "${h[call]}")x);" \
        "the check alone ${h[check]} us, an open and close of the file ${h[open_close]} us"
    unset -n h
done

# The fill threads under load, as under PHP-FPM's many workers: 2 x cores processes fetch
# the large file at once, through the module as built and through a build that fills on
# the calling thread alone (RRD_SERIES_MAX_THREADS=1); the two take turns, best of the
# rounds. "under load" is the throughput (fetches a second) of the first over the second.
one=$out/one-thread
if [ ! -f "$one/modules/rrd.so" ] || [ -n "$(find "$root/module" "$root/results" "$root/functions" "$root/classes" "$root/rrd.cpp" \
    -newer "$one/modules/rrd.so" -print -quit)" ]; then
    log "building the module with one fill thread"
    rm -rf "$one"
    mkdir -p "$one"
    copy_sources "$one"
    CXXFLAGS="-g -O2 -DRRD_SERIES_MAX_THREADS=1" build_module "$one" phpize php-config
fi
procs=$((2 * cores))
load_fetches=4
# load_round MODULE: the fetches a second of procs processes at once.
load_round() {
    local t0 t1 p pids=()
    t0=$(date +%s%N)
    for p in $(seq "$procs"); do
        php -n -d extension="$1" -d memory_limit=-1 "$root/bench/run.php" "$out/bench.rrd" "$start" "$end" \
            "$load_fetches" load &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
    t1=$(date +%s%N)
    awk -v n=$((procs * load_fetches)) -v ns=$((t1 - t0)) 'BEGIN { printf "%.3f", n / (ns / 1e9) }'
}
declare -A load
# More rounds than above: a round's figure moves with whatever else the machine runs.
load_rounds=$((rounds + 2))
for _ in $(seq $load_rounds); do
    for build in built one; do
        so="$root/modules/rrd.so"
        [ $build = built ] || so="$one/modules/rrd.so"
        rate=$(load_round "$so")
        if [ -z "${load[$build]:-}" ] || awk -v a="$rate" -v b="${load[$build]}" 'BEGIN { exit !(a > b) }'; then
            load[$build]=$rate
        fi
    done
done
echo
echo "$procs processes fetching 1,000,000 rows x 4 at once, $load_fetches fetches each: ${load[built]} fetches/s as built," \
    "${load[one]} with one fill thread"
echo "under load: $(ratio "${load[built]}" "${load[one]}")"

# A deployment setting for librrd's own part: glibc's transparent huge pages for the
# blocks malloc maps (librrd's export builds its value block through malloc).
declare -A hp
for _ in $(seq $rounds); do
    while read -r name value _; do keep hp "php_$name" "$value"; done < <(GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "${php[@]}" "$root/bench/run.php" "${args[@]}")
    while read -r name value; do keep hp "c_$name" "$value"; done < <(GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$out/floor" "${args[@]}")
done
echo
echo "with GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (time over the time without it):"
for call in fetch xport; do
    printf '%-6s php %s ms (%s), C %s ms (%s)\n' "$call" "${hp[php_$call]}" "$(ratio "${hp[php_$call]}" "${ms[php_$call]}")" \
        "${hp[c_$call]}" "$(ratio "${hp[c_$call]}" "${ms[c_$call]}")"
done

# The floor: librrd's own call plus one thread writing the result arrays' bytes into fresh
# pages, same run, best of as many runs, in the same rounds. Below 1: faster than one thread can write the result.
echo "floor: fetch $(ratio "${ms[php_fetch]}" "${ms[c_floor_fetch]}"), xport $(ratio "${ms[php_xport]}" "${ms[c_floor_xport]}")"

# The store on another host, through rrdcached over TCP between network namespaces
# (bench/cluster.sh): its figures and a line "cluster: ...", or why they were not measured.
echo
bash "$root/bench/cluster.sh"
