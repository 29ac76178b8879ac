#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Generates the arg info headers (*_arginfo.h) from the stubs (*.stub.php) with the engine's
# build/gen_stub.php and Debian's PHP-Parser (php-parser), which gen_stub would otherwise
# download, then stubs/rrd.php (scripts/stubs.php). The headers are PHP 8.2's gen_stub
# output, which builds on 8.2 to 8.4; a later gen_stub writes code for its own engine only
# (8.4's registers classes through a function 8.2 lacks), so generating takes 8.2's.
#
# `--check` fails when a committed header is not what its stub gives, on Debian 12's PHP 8.2
# and Debian 13's 8.4 alike:
#   - each header's "Stub hash:" line is the hash gen_stub takes of its stub as it is now
#     (sha1 of the file, CRLF read as LF): the header was made from that stub;
#   - the headers are generated again into a scratch copy. With 8.2's gen_stub they must be
#     the committed ones byte for byte. With 8.4's they must be too, but for the two things
#     that gen_stub writes otherwise for our stubs (measured on Debian 13's 8.4.29): one
#     blank line fewer before the ZEND_FUNCTION/ZEND_METHOD declarations and before each
#     function table, and a class registered in one call,
#         class_entry = zend_register_internal_class_with_flags(&ce, NULL, FLAGS);
#     where 8.2 writes
#         class_entry = zend_register_internal_class_ex(&ce, NULL);
#         class_entry->ce_flags |= FLAGS;
#     The call is rewritten in 8.2's form and blank lines are ignored; the rest (arg info,
#     aliases, declarations, function tables, registration) is compared whole.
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
# The newest engine gen_stub knows: its own.
engine=$(sed -nE 's/^const PHP_([0-9])([0-9])_VERSION_ID.*/\1.\2/p' "$gen_stub" | tail -1)
check=
[ "${1:-}" != --check ] || check=1
case "$engine" in
8.2) ;;
8.4) [ -n "$check" ] || { echo "$gen_stub is PHP 8.4's: the headers are generated with PHP 8.2's (set PHPIZE or GEN_STUB)" >&2; exit 1; } ;;
*) echo "$gen_stub is PHP ${engine:-?}'s: the headers are generated with PHP 8.2's and checked with 8.2's or 8.4's (set PHPIZE or GEN_STUB)" >&2; exit 1 ;;
esac

# gen_stub looks for PHP-Parser beside itself, in PHP-Parser-<version>/lib/PhpParser.
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
version=$(sed -n 's/^ *\$version = "\(.*\)";/\1/p' "$gen_stub" | head -1)
mkdir -p "$tools/PHP-Parser-$version/lib"
ln -s "$parser" "$tools/PHP-Parser-$version/lib/PhpParser"
cp "$gen_stub" "$tools/gen_stub.php"

if [ -z "$check" ]; then
    cd "$root"
    php "$tools/gen_stub.php" -f "${stubs[@]}"
    php scripts/stubs.php
    exit
fi

status=0
for stub in "${stubs[@]}"; do
    header="${stub%.stub.php}_arginfo.h"
    php -n -r 'preg_match("/\* Stub hash: ([0-9a-f]+) \*/", file_get_contents($argv[2]), $m);
        exit(($m[1] ?? "") === sha1(str_replace("\r\n", "\n", file_get_contents($argv[1]))) ? 0 : 1);' \
        "$root/$stub" "$root/$header" || {
        echo "$header was not generated from $stub as it is now (its stub hash differs): run scripts/arginfo.sh" >&2
        status=1
    }
done

work="$tools/tree"
mkdir -p "$work"
(cd "$root" && cp --parents "${stubs[@]}" "$work/")
(cd "$work" && php "$tools/gen_stub.php" -f "${stubs[@]}" >/dev/null)
for stub in "${stubs[@]}"; do
    header="${stub%.stub.php}_arginfo.h"
    if [ "$engine" = 8.2 ]; then
        diff -u "$root/$header" "$work/$header" || {
            echo "$header is not what $stub generates: run scripts/arginfo.sh" >&2
            status=1
        }
    else
        sed -E -e 's/^(\tclass_entry = )zend_register_internal_class_with_flags\(&ce, ([^,]+), 0\);$/\1zend_register_internal_class_ex(\&ce, \2);/' \
            -e 's/^(\tclass_entry = )zend_register_internal_class_with_flags\(&ce, ([^,]+), (.+)\);$/\1zend_register_internal_class_ex(\&ce, \2);\n\tclass_entry->ce_flags |= \3;/' \
            "$work/$header" >"$work/$header.as-8.2"
        diff -u -B "$root/$header" "$work/$header.as-8.2" || {
            echo "$header is not what $stub generates (PHP 8.4's gen_stub, its registration in 8.2's form): run scripts/arginfo.sh with PHP 8.2's" >&2
            status=1
        }
    fi
done
exit $status
