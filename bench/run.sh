#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fetch and export benchmark, in one command: makes a file of 1,000,000 rows and 4
# data sources, then times the whole series' fetch and export, around the call alone and
# best of several runs, through (a) this module, (b) librrd called from C, (c) Debian's
# Python and Perl bindings; prints the ratios and the memory the PHP side used.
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

log "timing, best of $runs"
args=("$out/bench.rrd" "$start" "$end" "$runs")
declare -A ms
while read -r name value _; do ms[php_$name]=$value; done < <("${php[@]}" "$root/bench/run.php" "${args[@]}")
while read -r name value; do ms[c_$name]=$value; done < <("$out/floor" "${args[@]}")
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
