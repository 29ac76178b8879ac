#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a thread-safe debug PHP 8.2 from Debian's php8.2 source package, outside the
# checkout, and prints its prefix. A finished build is reused.
#   ZTS_PREFIX   install prefix (default /opt/php82-zts-debug)
#   ZTS_SRC      where the source is fetched and built (default /var/cache/php82-zts-src)
set -euo pipefail

prefix=${ZTS_PREFIX:-${RRD_BUILDS:-/opt}/php82-zts-debug}
src=${ZTS_SRC:-${RRD_BUILD_CACHE:-/var/cache}/php82-zts-src}
stamp="$prefix/.rrd-zts-build-complete"
# What the engine is built with; a build with other settings is made again. libxml, dom and
# xsl: the suite's tests of restore beside the engine's own libxml handlers need them.
flags=(--enable-zts --enable-debug --disable-all --disable-cgi --disable-phpdbg --enable-cli --enable-embed
    --without-pear --without-sqlite3 --without-pdo-sqlite --disable-opcache
    --with-libxml --enable-xml --enable-dom --with-xsl)

built() { [ "$(cat "$stamp" 2>/dev/null)" = "${flags[*]}" ] && [ -x "$prefix/bin/php" ] && [ -x "$prefix/bin/phpize" ]; }
if built; then
    echo "$prefix"
    exit 0
fi

# The source tree and the prefix are shared by every run on the machine: one build at a
# time, and a build another run finished meanwhile is reused.
. "$(dirname "$0")/common.sh"
mkdir -p "$src" "$prefix"
build_lock "$src/.rrd-build.lock" "the thread-safe PHP"
build_lock "$prefix/.rrd-build.lock" "the thread-safe PHP"
if built; then
    echo "$prefix"
    exit 0
fi

log() { echo "zts-php: [$(date +%T)] $*" >&2; }

# apt-get source needs a deb-src entry for the Debian archive: the mirrors apt already uses.
list=/etc/apt/sources.list.d/rrd-php-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    mirror=$(mirror_uri bookworm)
    security=$(mirror_uri bookworm-security)
    [ -n "$mirror" ] || { log "no Debian 12 mirror in the apt sources of this machine"; exit 1; }
    {
        printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$mirror"
        if [ -n "$security" ]; then
            printf '\nTypes: deb-src\nURIs: %s\nSuites: bookworm-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$security"
        fi
    } >"$list"
    log "added $list"
    apt_locked logged "apt-get update (the source lists)" apt_get update -qq
elif ! apt-cache showsrc php8.2 >/dev/null 2>&1; then
    apt_locked logged "apt-get update (the source lists)" apt_get update -qq
fi
need_packages build-essential autoconf automake libtool bison re2c pkg-config dpkg-dev libxml2-dev libxslt1-dev

mkdir -p "$src"
cd "$src"
dir=$(find . -maxdepth 1 -type d -name 'php8.2-8.2.*' | sort -V | tail -n 1)
if [ -z "$dir" ]; then
    # The newest binary's source is not always served: try the versions newest first.
    fetch_log="$src/fetch.log"
    : >"$fetch_log"
    for v in $(apt-cache showsrc php8.2 | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
        log "fetching php8.2 source $v (log: $fetch_log)"
        if apt-get source -qq "php8.2=$v" >>"$fetch_log" 2>&1; then
            break
        fi
        rm -f php8.2_*
    done
    dir=$(find . -maxdepth 1 -type d -name 'php8.2-8.2.*' | sort -V | tail -n 1)
    [ -n "$dir" ] || { tail -n 40 "$fetch_log" >&2; log "no php8.2 source could be fetched (log: $fetch_log)"; exit 1; }
fi
cd "$dir"

# The build's own output goes to a log, shown when a step fails.
build_log="$src/build.log"
step() {
    "$@" >>"$build_log" 2>&1 || { tail -n 60 "$build_log" >&2; log "failed: $*"; exit 1; }
}
if [ "$(cat .rrd-configured 2>/dev/null)" != "${flags[*]}" ]; then
    log "configuring $(basename "$dir") (ZTS, debug) into $prefix"
    # Debian's patches change the build system; regenerate configure as its rules do.
    step env PHP_UNAME="Linux" ./buildconf --force
    step ./configure --prefix="$prefix" "${flags[@]}" --with-config-file-scan-dir="$prefix/etc/conf.d"
    echo "${flags[*]}" >.rrd-configured
fi
log "building with $(nproc) jobs (log: $build_log)"
step make -j"$(nproc)"
step make install
# Debian's phpize copies libtool's m4 files from its own prefix.
mkdir -p "$prefix/share/aclocal"
for f in pkg.m4 libtool.m4 ltoptions.m4 ltsugar.m4 ltversion.m4 lt~obsolete.m4; do
    cp "/usr/share/aclocal/$f" "$prefix/share/aclocal/"
done
echo "${flags[*]}" >"$stamp"
echo "$prefix"
