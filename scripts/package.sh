#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PECL and PIE packages: package.xml and composer.json.
#   package.sh files      the files a package carries, one a line (what package.xml lists)
#   package.sh contents   package.xml's <contents> element for those files
#   package.sh update     rewrites package.xml's <contents> with those files
#   package.sh check      package.xml lists exactly those files and validates; composer.json
#                         parses and agrees with it (name, version, licence)
#   package.sh pack DIR   `pecl package` into DIR; prints the archive's path
#   package.sh build TGZ  a fresh copy from the archive: phpize, configure, make, make test
#   package.sh install TGZ  `pecl install` of the archive into a throwaway prefix, then loads it;
#                         installed again over it, pecl writes the installed file in place,
#                         and moved aside first, the old file is left as it was
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

files() {
    {
        printf '%s\n' config.m4 rrd.ver Makefile.frag LICENSE CHANGELOG.md README.md rrd.cpp rrd.stub.php \
            rrd_arginfo.h php_rrd.h stubs/rrd.php
        find module librrd results functions classes -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.stub.php' \)
        find tests -maxdepth 1 \( -name '*.inc' -o -name '*.supp' \)
        find tests -mindepth 2 -name '*.phpt'
        printf '%s\n' tests/standin/Makefile tests/standin/standin.cpp
        find docs -type f \( -name '*.md' -o -name '*.php' -o -name '*.expect' \)
    } | LC_ALL=C sort
}

role() {
    case "$1" in
    tests/*) echo test ;;
    docs/* | stubs/* | LICENSE | CHANGELOG.md | README.md) echo doc ;;
    *) echo src ;;
    esac
}

contents() {
    echo ' <contents>'
    echo '  <dir name="/">'
    local f
    while read -r f; do
        echo "   <file name=\"$f\" role=\"$(role "$f")\"/>"
    done < <(files)
    echo '  </dir>'
    echo ' </contents>'
}

update() {
    local new
    new=$(contents)
    NEW="$new" php -r '$x = file_get_contents("package.xml");
        $x = preg_replace("~ <contents>.*</contents>\n~s", str_replace("\\", "\\\\", getenv("NEW")) . "\n", $x, 1, $n);
        if ($n !== 1) { fwrite(STDERR, "package.xml has no <contents>\n"); exit(1); }
        file_put_contents("package.xml", $x);'
}

check() {
    local status=0 listed expected
    listed=$(php -r '$x = simplexml_load_file("package.xml"); $x->registerXPathNamespace("p", "http://pear.php.net/dtd/package-2.0");
        foreach ($x->xpath("//p:file") as $f) echo $f["name"], "\n";' | LC_ALL=C sort)
    expected=$(files)
    if [ "$listed" != "$expected" ]; then
        diff <(echo "$listed") <(echo "$expected") | sed 's/^</listed, not a package file:/; s/^>/missing from package.xml:/'
        echo "package.xml's files differ: scripts/package.sh update rewrites them" >&2
        status=1
    fi
    pecl package-validate package.xml || status=1
    # composer.json for PIE: the same name, version and licence as package.xml.
    php -r '
        $c = json_decode(file_get_contents("composer.json"), true, 512, JSON_THROW_ON_ERROR);
        $x = simplexml_load_file("package.xml");
        $ext = $c["php-ext"] ?? [];
        $problems = [];
        if (($c["type"] ?? null) !== "php-ext") $problems[] = "type is not php-ext";
        if (($ext["extension-name"] ?? null) !== (string) $x->providesextension) $problems[] = "extension-name differs from providesextension";
        if (substr($c["name"], strrpos($c["name"], "/") + 1) !== (string) $x->name) $problems[] = "package name differs";
        if (($c["version"] ?? null) !== (string) $x->version->release) $problems[] = "version differs";
        if (($c["license"] ?? null) !== (string) $x->license) $problems[] = "licence differs";
        // The engine range: ">=MIN <NEXT.0" in composer.json, MIN to MAX in package.xml.
        $php = $x->dependencies->required->php;
        if (!preg_match("/^>=(\S+) <(\d+)\.(\d+)\.0$/", $c["require"]["php"] ?? "", $m) || $m[1] !== (string) $php->min
                || "$m[2]." . ($m[3] - 1) . ".99" !== (string) $php->max) $problems[] = "the php range differs from package.xml: $php->min to $php->max";
        if (($ext["support-zts"] ?? null) !== true || ($ext["support-nts"] ?? null) !== true) $problems[] = "thread-safe and non-thread-safe support not both declared";
        foreach ($ext["configure-options"] ?? [] as $o) {
            if (!str_contains(file_get_contents("config.m4"), "[" . preg_replace("/^(with|enable)-/", "", $o["name"]) . "]")) $problems[] = "config.m4 has no option " . $o["name"];
        }
        foreach ($problems as $p) fwrite(STDERR, "composer.json: $p\n");
        exit($problems ? 1 : 0);' || status=1
    return $status
}

pack() {
    local out=$1 work
    work=$(mktemp -d)
    # From the listed files alone, so that nothing else of the checkout slips in.
    files | while read -r f; do mkdir -p "$work/$(dirname "$f")" && cp "$f" "$work/$f"; done
    cp package.xml "$work/"
    (cd "$work" && pecl package package.xml >"$work/pack.log" 2>&1) || { cat "$work/pack.log" >&2; rm -rf "$work"; return 1; }
    mv "$work"/rrd-*.tgz "$out/" && basename "$out"/rrd-*.tgz | sed "s|^|$out/|"
    rm -rf "$work"
}

build() {
    local tgz=$1 work out status
    work=$(mktemp -d)
    out="$work/build.log"
    tar -xzf "$tgz" -C "$work"
    (
        cd "$work"/rrd-*/ &&
            phpize >>"$out" 2>&1 && ./configure >>"$out" 2>&1 && make -j"$(nproc)" >>"$out" 2>&1 &&
            NO_INTERACTION=1 make test TESTS="-q --show-diff -j$(nproc)" >"$work/test.log" 2>&1
    )
    status=$?
    grep -E '^Tests (passed|failed|skipped)' "$work/test.log" 2>/dev/null
    # make test passes only with every test run and passed.
    if [ $status -ne 0 ] || ! grep -qE '^Tests failed *: *0 ' "$work/test.log" ||
        ! grep -qE '^Tests skipped *: *0 ' "$work/test.log"; then
        tail -30 "$out" >&2
        sed -n '/^========DIFF/,/^========DONE/p; /FAILED TEST SUMMARY/,$p; /SKIPPED TEST SUMMARY/,/^=====/p' "$work/test.log" >&2
        status=1
    fi
    rm -rf "$work"
    return $status
}

install() {
    local tgz=$1 prefix status conf version
    prefix=$(mktemp -d)
    conf="$prefix/pear.conf"
    # A throwaway engine prefix: the installed engine's php-config, with its prefix and
    # extension folder moved under $prefix (pecl installs where php-config points), and a
    # PEAR configuration of its own there; the system's PEAR registry is never touched.
    mkdir -p "$prefix/bin" "$prefix/ext"
    sed -e "s|^prefix=.*|prefix=\"$prefix\"|" \
        -e "s|^include_dir=.*|include_dir=\"$(php-config --include-dir)\"|" \
        -e "s|^extension_dir=.*|extension_dir=\"$prefix/ext\"|" "$(command -v php-config)" >"$prefix/bin/php-config"
    chmod +x "$prefix/bin/php-config"
    ln -s "$(command -v phpize)" "$prefix/bin/phpize"
    pear config-create "$prefix" "$conf" >/dev/null &&
        pecl -c "$conf" config-set ext_dir "$prefix/ext" >/dev/null || { rm -rf "$prefix"; return 1; }
    version=$(php -r 'echo simplexml_load_file("package.xml")->version->release;')
    PATH="$prefix/bin:$PATH" pecl -c "$conf" install --nodeps "$tgz" </dev/null >"$prefix/install.log" 2>&1 &&
        grep -q "^Installing '$prefix/ext/rrd.so'" "$prefix/install.log" &&
        mkdir -p "$prefix/conf.d" && echo 'extension=rrd.so' >"$prefix/conf.d/20-rrd.ini" &&
        # Enabled as the README says: one ini line in the engine's configuration folder.
        PHP_INI_SCAN_DIR="$prefix/conf.d" php -c /dev/null -d extension_dir="$prefix/ext" \
            -r "exit(extension_loaded('rrd') && phpversion('rrd') === '$version' && function_exists('rrd_version') ? 0 : 1);"
    status=$?
    [ $status -eq 0 ] || tail -30 "$prefix/install.log" >&2
    # Over a running php-fpm an install must leave the old file to the processes that map it
    # (tests/install/over_fpm.sh). pecl writes over it in place (PEAR's installer copies with
    # PHP's copy()); the README's way moves it aside first. Seen from a process that holds the
    # old file open: its modification time moves only when the file is written.
    local held changed way
    for way in over moved; do
        [ $status -eq 0 ] || break
        exec {held}<"$prefix/ext/rrd.so"
        changed=$(stat -L -c %y "/dev/fd/$held")
        sleep 1.1
        [ $way = over ] || mv "$prefix/ext/rrd.so" "$prefix/ext/rrd.so.old"
        MAKEFLAGS=-j$(nproc) PATH="$prefix/bin:$PATH" pecl -c "$conf" install -f --nodeps "$tgz" </dev/null >"$prefix/again.log" 2>&1 ||
            { tail -30 "$prefix/again.log" >&2; status=1; }
        if [ $way = over ] && [ "$(stat -L -c %y "/dev/fd/$held")" = "$changed" ]; then
            echo "pecl install no longer writes the installed file in place: the README's advice can go" >&2
            status=1
        elif [ $way = moved ] && [ "$(stat -L -c %y "/dev/fd/$held")" != "$changed" ]; then
            echo "pecl install wrote into the file moved aside" >&2
            status=1
        fi
        exec {held}<&-
        rm -f "$prefix/ext/rrd.so.old"
    done
    rm -rf "$prefix"
    return $status
}

case "${1:-}" in
files) files ;;
contents) contents ;;
update) update ;;
check) check ;;
pack) pack "$2" ;;
build) build "$2" ;;
install) install "$2" ;;
*) sed -n '3,13p' "$0" >&2; exit 2 ;;
esac
