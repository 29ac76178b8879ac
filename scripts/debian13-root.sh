#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a Debian 13 ("trixie") root with debootstrap, outside the checkout, and prints its
# path: Debian's PHP 8.4 and librrd, and what the test command needs there. The packages
# come from the Debian mirror that the machine's own apt sources name. A finished root is
# reused; one whose package list has grown gets the missing packages.
#   DEBIAN13_ROOT    where the root is made (default /opt/debian13-root)
#   DEBIAN13_MIRROR  the Debian mirror (default: the one apt uses here)
#   scripts/debian13-root.sh run COMMAND...   runs COMMAND in the root (see in_root)
set -euo pipefail
. "$(dirname "$0")/common.sh"

target=${DEBIAN13_ROOT:-${RRD_BUILDS:-/opt}/debian13-root}
stamp="$target/.rrd-debian13-root-complete"
base_stamp="$target/.rrd-debian13-base-complete"

# What the test command runs in the root: the module's build (PHP 8.4, librrd 1.7.2), the
# suite's programs, the source and package checks, the dashboard's browser test and the
# install check (both behind nginx and php-fpm), and the
# build of librrd releases from their archives.
packages=(php8.4-cli php8.4-dev php8.4-xml librrd-dev rrdtool rrdcached pkg-config g++ make
    binutils procps valgrind python3 strace git ca-certificates clang-format php-parser php-pear locales
    chromium nodejs npm nginx php8.4-fpm curl apache2-utils
    build-essential autoconf automake libtool gettext autopoint libpango1.0-dev libxml2-dev
    libglib2.0-dev libpng-dev groff-base)

log() { echo "debian13-root: [$(date +%T)] $*" >&2; }

# in_root COMMAND...: COMMAND in the root, in mount and process namespaces of its own: /proc
# and /dev are mounted there for it alone, so that they go with the namespace on any exit
# (a kill included) and nothing stays mounted under the root; a daemon a test leaves
# running ends with the command, and all of it with a kill of the command. The environment is a fresh machine's, with the RRD_*
# settings passed on.
in_root() {
    local env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
        LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive)
    local v
    for v in $(compgen -e | grep '^RRD_' || true); do env+=("$v=${!v}"); done
    # The command runs as an ordinary process under a shell, not as the namespace's first
    # process, which signals such as Ctrl-C's would not reach.
    unshare --mount --pid --fork --kill-child --propagation private -- sh -c '
        root=$1; shift
        mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
            mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || exit 125
        exec chroot "$root" /usr/bin/env -i "$@"' sh "$target" "${env[@]}" \
        /bin/sh -c '"$@"; exit $?' sh "$@"
}


# The machine's own network settings, which the root's programs need as much as its own:
# the resolver, and the certificate authorities added locally (a TLS proxy's, say), which
# npm needs to reach its registry.
settings_current() {
    local local_cas=/usr/local/share/ca-certificates
    cmp -s /etc/resolv.conf "$target/etc/resolv.conf" &&
        if [ -d "$local_cas" ]; then diff -qr "$local_cas" "$target$local_cas" >/dev/null 2>&1; else true; fi
}
copy_settings() { # (after the packages: ca-certificates among them)
    local local_cas=/usr/local/share/ca-certificates
    cp --remove-destination /etc/resolv.conf "$target/etc/resolv.conf"
    if [ -d "$local_cas" ] && ! diff -qr "$local_cas" "$target$local_cas" >/dev/null 2>&1; then
        rm -rf "$target$local_cas"
        cp -r "$local_cas" "$target$local_cas"
        in_root update-ca-certificates --fresh >/dev/null 2>&1 || { log "update-ca-certificates failed in $target"; exit 1; }
    fi
}

want=$(printf '%s\n' "${packages[@]}")
checkout=$(cd "$(dirname "$0")/.." && pwd)
# librrd releases built in the root from vendor/librrd, for the test command's legs there.
releases=(1.9.0)
releases_built() {
    local v
    for v in "${releases[@]}"; do [ -f "$target/opt/librrd-$v/.rrd-librrd-build-complete" ] || return 1; done
}
ready() { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && releases_built && settings_current; }

if [ "${1:-}" = run ]; then
    shift
    [ -f "$stamp" ] || { log "no finished root at $target: run scripts/debian13-root.sh first"; exit 1; }
    # Shared: several commands may run in the root at once, but not while it is being made.
    exec 9>"$target.lock"
    flock -s 9
    in_root "$@"
    exit
fi

if ready; then
    echo "$target"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || { log "making a root needs root"; exit 1; }
mkdir -p "$(dirname "$target")"
# One maker at a time, and no command running in the root meanwhile: a second test run
# waits here, then finds the root made.
exec 9>"$target.lock"
flock 9
if ready; then
    echo "$target"
    exit 0
fi

if [ ! -f "$base_stamp" ]; then
    # A half-made root proves nothing: made afresh, never through something mounted in it.
    if [ -e "$target" ]; then
        if grep -qF " $target/" /proc/self/mounts; then
            log "something is mounted under $target: not removing it"
            exit 1
        fi
        rm -rf --one-file-system "$target"
    fi
    . /etc/os-release
    host=${VERSION_CODENAME:-}
    mirror=${DEBIAN13_MIRROR:-}
    [ -n "$mirror" ] || mirror=$(mirror_uri "$host")
    [ -n "$mirror" ] || mirror=$(mirror_uri trixie)
    [ -n "$mirror" ] || { log "no Debian mirror in the apt sources of this machine: set DEBIAN13_MIRROR"; exit 1; }
    security=$(mirror_uri "$host-security")
    [ -n "$security" ] || security=$(mirror_uri trixie-security)
    command -v debootstrap >/dev/null || need_packages debootstrap
    log "debootstrap trixie from $mirror into $target (log: $target.log)"
    # In a mount namespace of its own, so that what debootstrap mounts goes with it.
    unshare --mount --propagation private -- debootstrap --variant=minbase \
        --include=debian-archive-keyring trixie "$target" "$mirror" >"$target.log" 2>&1 ||
        { tail -n 30 "$target.log" >&2; log "debootstrap failed (log: $target.log)"; exit 1; }
    {
        printf 'Types: deb\nURIs: %s\nSuites: trixie trixie-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$mirror"
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: trixie-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$security"
        fi
    } >"$target/etc/apt/sources.list.d/debian.sources"
    rm -f "$target/etc/apt/sources.list"
    # Like a minimal Debian machine: no recommended packages; and no service starts.
    printf 'APT::Install-Recommends "false";\n' >"$target/etc/apt/apt.conf.d/90rrd-no-recommends"
    printf '%s\n' "#!/bin/sh" "exit 101" >"$target/usr/sbin/policy-rc.d"
    chmod +x "$target/usr/sbin/policy-rc.d"
    touch "$base_stamp"
fi

if ! [ -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    log "installing ${#packages[@]} packages into $target (log: $target.log)"
    cp --remove-destination /etc/resolv.conf "$target/etc/resolv.conf"
    in_root sh -c 'apt-get update -qq && apt-get install -y -qq "$@"' sh "${packages[@]}" >>"$target.log" 2>&1 ||
        { tail -n 30 "$target.log" >&2; log "installing the packages failed (log: $target.log)"; exit 1; }
    echo "$want" >"$stamp"
fi
copy_settings

# The checkout's own build of each release, from its archive, into /opt of the root.
if ! releases_built; then
    work=$(mktemp -d "$target/tmp/librrd-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/scripts"
    cp "$checkout/scripts/librrd-release.sh" "$checkout/scripts/common.sh" "$work/scripts/"
    cp -r "$checkout/vendor" "$work/"
    for v in "${releases[@]}"; do
        log "building librrd $v in $target"
        in_root bash "/tmp/${work##*/}/scripts/librrd-release.sh" "$v" >/dev/null || exit 1
    done
fi
log "done: $(in_root php8.4 -r 'echo "PHP ", PHP_VERSION;'), librrd $(in_root pkg-config --modversion librrd)"
echo "$target"
