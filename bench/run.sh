#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fetch and export benchmark, in one command: makes a file of 1,000,000 rows and 4
# data sources, then times the whole series' fetch and export, around the call alone and
# best of several runs, through (a) this module, (b) librrd called from C, (c) Debian's
# Python and Perl bindings; prints the ratios and the memory the PHP side used; then the
# small calls (rrd_info, rrd_lastupdate) against librrd's own; last, the ratios to the floor.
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
"${php[@]}" "$root/bench/small.php" make "$out/small.rrd"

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

# The small calls on a file of 20 data sources and 10 archives, 50 calls a run.
declare -A us
for _ in $(seq $rounds); do
    while read -r name value; do keep us "php_$name" "$value"; done < <("${php[@]}" "$root/bench/small.php" "$out/small.rrd" $((runs * 5)) 50)
    while read -r name value; do keep us "c_$name" "$value"; done < <("$out/small" "$out/small.rrd" $((runs * 5)) 50)
done
echo
printf '%-11s %10s %10s %8s\n' call 'php us' 'C us' us/C
for call in info lastupdate; do
    printf '%-11s %10s %10s %8s\n' "$call" "${us[php_$call]}" "${us[c_$call]}" "$(ratio "${us[php_$call]}" "${us[c_$call]}")"
done
echo "(20 data sources, 10 archives: rrd_info gives $("${php[@]}" -r "echo count(rrd_info('$out/small.rrd'));") entries;" \
    "librrd's own release of the list, which the module makes within its call, adds ${us[c_info_free]} us to C's:" \
    "info $(ratio "${us[php_info]}" "$(awk -v a="${us[c_info]}" -v b="${us[c_info_free]}" 'BEGIN { print a + b }')")x that)"
cores=$(nproc) # the cores this process may use, as the module counts them
echo "(the fetch and export arrays filled on $((cores < 4 ? cores : 4)) thread(s): $cores usable core(s))"

# What the module's reading of a file's header before each fetch costs, on a small fetch
# (600 rows of 4 data sources): librrd's fetch from C with and without the same reading
# first (bench/header.cpp links the module's reader), and the module's whole rrd_fetch.
read -r small_start small_end < <("${php[@]}" "$root/bench/make_file.php" "$out/fetch600.rrd" 600)
g++ -std=c++17 -O2 -Wall -Wextra -I"$root" -o "$out/header" "$root/bench/header.cpp" "$root/module/rrd_header.cpp" \
    $(pkg-config --cflags --libs librrd)
declare -A hc
for _ in $(seq $rounds); do
    while read -r name value; do keep hc "$name" "$value"; done < <("$out/header" "$out/fetch600.rrd" "$small_start" "$small_end" $((runs * 5)) 200)
    while read -r name value; do keep hc "$name" "$value"; done < <("${php[@]}" "$root/bench/small.php" fetch "$out/fetch600.rrd" "$small_start" "$small_end" $((runs * 5)) 200)
done
echo
echo "header check, fetch of 600 rows x 4: librrd from C ${hc[fetch]} us, after the module's header read" \
    "${hc[checked_fetch]} us ($(ratio "${hc[checked_fetch]}" "${hc[fetch]}")x); the read alone ${hc[header_read]} us," \
    "$(ratio "${hc[header_read]}" "${hc[module_fetch]}") of the module's rrd_fetch (${hc[module_fetch]} us)"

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
