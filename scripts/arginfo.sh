#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Generates the arg info headers (*_arginfo.h) from the stubs (*.stub.php) with the engine's
# build/gen_stub.php and Debian's PHP-Parser (php-parser), which gen_stub would otherwise
# download, then stubs/rrd.php (scripts/stubs.php). `--check` regenerates the headers into a
# scratch copy and fails when a committed header differs from what its stub gives.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stubs=(rrd.stub.php classes/creator.stub.php classes/graph.stub.php classes/updater.stub.php)

phpize=${PHPIZE:-phpize}
# Where phpize keeps the engine's build files, gen_stub.php among them.
eval "$(grep -E '^(prefix|exec_prefix|datarootdir|phpdir)=' "$(command -v "$phpize")")"
gen_stub=${GEN_STUB:-$phpdir/gen_stub.php}
parser=/usr/share/php/PhpParser
[ -f "$gen_stub" ] || { echo "gen_stub.php not found (install the engine's development package, e.g. php8.2-dev)" >&2; exit 1; }
[ -d "$parser" ] || { echo "PHP-Parser not found at $parser (install php-parser)" >&2; exit 1; }
# The headers are PHP 8.2's gen_stub output, which builds on 8.2 to 8.4; a later gen_stub
# writes code for its own engine only (8.4's registers classes through a function 8.2 lacks).
newest=$(sed -nE 's/^const PHP_([0-9])([0-9])_VERSION_ID.*/\1.\2/p' "$gen_stub" | tail -1)
[ "$newest" = 8.2 ] || {
    echo "$gen_stub is PHP ${newest:-?}'s, not 8.2's: set PHPIZE or GEN_STUB to PHP 8.2's" >&2
    exit 1
}

# gen_stub looks for PHP-Parser beside itself, in PHP-Parser-<version>/lib/PhpParser.
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
version=$(sed -n 's/^ *\$version = "\(.*\)";/\1/p' "$gen_stub" | head -1)
mkdir -p "$tools/PHP-Parser-$version/lib"
ln -s "$parser" "$tools/PHP-Parser-$version/lib/PhpParser"
cp "$gen_stub" "$tools/gen_stub.php"

if [ "${1:-}" = --check ]; then
    work="$tools/tree"
    mkdir -p "$work"
    (cd "$root" && cp --parents "${stubs[@]}" "$work/")
    (cd "$work" && php "$tools/gen_stub.php" -f "${stubs[@]}" >/dev/null)
    status=0
    for stub in "${stubs[@]}"; do
        header="${stub%.stub.php}_arginfo.h"
        # Blank lines aside: PHP 8.4's gen_stub ends a header with one more than 8.2's.
        if ! diff -u -B "$root/$header" "$work/$header"; then
            echo "$header is not what $stub generates: run scripts/arginfo.sh" >&2
            status=1
        fi
    done
    exit $status
fi
cd "$root"
php "$tools/gen_stub.php" -f "${stubs[@]}"
php scripts/stubs.php
