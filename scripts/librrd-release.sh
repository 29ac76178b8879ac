#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds one librrd release (the library, rrdtool and rrdcached) from its source archive,
# outside the checkout, and prints its prefix. A finished build is reused.
#   scripts/librrd-release.sh VERSION      (1.8.0 or 1.9.0)
#   LIBRRD_ARCHIVES  folder of the archives (default the checkout's vendor/librrd), each
#                    checked against vendor/librrd/SHA256SUMS
#   LIBRRD_PREFIX    install prefix (default /opt/librrd-VERSION)
#   LIBRRD_SRC       where the archive is unpacked and built (default /var/cache/librrd-src)
set -euo pipefail

version=${1:?usage: librrd-release.sh VERSION}
case $version in
*[!0-9.]* | '') echo "librrd-release: not a release number: $version" >&2; exit 2 ;;
esac
sums="$(cd "$(dirname "$0")/.." && pwd)/vendor/librrd/SHA256SUMS"
archives=${LIBRRD_ARCHIVES:-$(dirname "$sums")}
prefix=${LIBRRD_PREFIX:-${RRD_BUILDS:-/opt}/librrd-$version}
src=${LIBRRD_SRC:-${RRD_BUILD_CACHE:-/var/cache}/librrd-src}
stamp="$prefix/.rrd-librrd-build-complete"

built() { [ -f "$stamp" ] && [ -f "$prefix/lib/pkgconfig/librrd.pc" ] && [ -x "$prefix/bin/rrdtool" ]; }
if built; then
    echo "$prefix"
    exit 0
fi

# The unpacked tree and the prefix are shared by every run on the machine: one build at a
# time, and a build another run finished meanwhile is reused.
. "$(dirname "$0")/common.sh"
mkdir -p "$src" "$prefix"
build_lock "$src/.rrdtool-$version.lock" "librrd $version"
build_lock "$prefix/.rrd-build.lock" "librrd $version"
if built; then
    echo "$prefix"
    exit 0
fi

log() { echo "librrd-release: [$(date +%T)] $*" >&2; }

archive="$archives/rrdtool-$version.tar.gz"
[ -f "$archive" ] || { log "no archive $archive"; exit 1; }
sum=$(awk -v f="rrdtool-$version.tar.gz" '$2 == f { print $1 }' "$sums")
[ -n "$sum" ] && [ "$(sha256sum <"$archive" | cut -d ' ' -f 1)" = "$sum" ] ||
    { log "$archive is not the archive $sums names"; exit 1; }

need_packages build-essential autoconf automake libtool gettext autopoint pkg-config \
    libpango1.0-dev libxml2-dev libglib2.0-dev libpng-dev groff-base

# A fresh tree each time a build did not finish: a half-built one proves nothing.
mkdir -p "$src"
dir="$src/rrdtool-$version"
rm -rf "$dir"
tar -xzf "$archive" -C "$src"
[ -d "$dir" ] || { log "$archive did not unpack into $dir"; exit 1; }
cd "$dir"

build_log="$src/build-$version.log"
: >"$build_log"
step() {
    "$@" >>"$build_log" 2>&1 || { tail -n 60 "$build_log" >&2; log "failed: $*"; exit 1; }
}
# 1.9.0 ships no configure, and 1.8.0's calls itself 1.7.2: generate it from the sources.
log "bootstrapping rrdtool $version (log: $build_log)"
step ./bootstrap
# GCC 14 (Debian 13) makes 1.8.0's const mismatch in rrd_tune.c an error; it is a warning before.
step ./configure --prefix="$prefix" CFLAGS="-g -O2 -Wno-error=incompatible-pointer-types" --disable-perl --disable-python --disable-ruby --disable-lua \
    --disable-tcl --disable-docs --disable-examples
log "building with $(nproc) jobs"
step make -j"$(nproc)"
step make install
# The release that was built, as its pkg-config file says.
built=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --modversion librrd)
[ "$built" = "$version" ] || { log "the build calls itself librrd $built, not $version"; exit 1; }
touch "$stamp"
echo "$prefix"
