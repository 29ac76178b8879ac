#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command's Debian 13 leg, which also runs alone: in a Debian 13 root
# (scripts/debian13-root.sh, made once), a copy of this checkout tested with Debian 13's PHP
# 8.4 and librrd 1.7.2, and with librrd 1.9.0 built there from vendor/librrd. It is
# scripts/test.sh run in the root, less what the Debian 12 machine's run covers for every
# engine alike: the packages and memcheck (a plain fuzz run instead). The checks of the
# sources run there too: the arg info check and clang-format take their engine's and
# release's tools. Each check is labelled "debian13:"; ends with debian13: N passed, N failed, N
# skipped.
#   bash scripts/debian13.sh
set -uo pipefail
. "$(dirname "$0")/common.sh"

if [ "$php_version" = 8.4 ]; then
    echo "debian13: this machine runs PHP 8.4 already (Debian 13): the test command's own legs test it"
    echo "debian13: 0 passed, 0 failed, 0 skipped"
    exit 0
fi
log "Debian 13 root"
if ! target=$("$root/scripts/debian13-root.sh"); then
    echo "FAIL debian13: make the Debian 13 root"
    echo "debian13: 0 passed, 1 failed, 0 skipped"
    exit 1
fi
# The checkout as it is, edits included, and nothing it built.
work=$(mktemp -d "$target/tmp/rrd-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf - 2>/dev/null) |
    tar -xf - -C "$work"
# The checks of the sources ask git for the checkout's files.
git -C "$work" init -q && git -C "$work" add -A

log "Debian 13: scripts/test.sh in $target"
out=$(mktemp)
RRD_RELEASES=1.9.0 "$root/scripts/debian13-root.sh" run bash "/tmp/${work##*/}/scripts/test.sh" sources nts fuzz zts releases 2>&1 |
    sed -u -e 's/^\(PASS\|FAIL\) /\1 debian13: /' -e 's/^== /== debian13: /' \
        -e 's/^\([0-9]* passed, [0-9]* failed, [0-9]* skipped\)$/debian13: \1/' | tee "$out"
totals=$(grep -E '^debian13: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$' "$out" | tail -n 1)
rm -f "$out"
if [ -z "$totals" ]; then
    echo "FAIL debian13: the test command in the root ended before its totals"
    echo "debian13: 0 passed, 1 failed, 0 skipped"
    exit 1
fi
[[ $totals == *" 0 failed, 0 skipped" ]]
