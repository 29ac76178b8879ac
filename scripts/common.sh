# SPDX-License-Identifier: MIT
# Shared by the demo and test commands and the build scripts: the Debian packages, building
# the module, and the lock a shared build takes.
# Sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

started_at=${started_at:-$(date +%s)}
log() { echo "== [$(($(date +%s) - started_at))s] $*" >&2; }

# logged WHAT COMMAND...: COMMAND with its output in a log file of its own (two runs at
# once never share one), and one line on the terminal naming it; on failure the log's last
# 40 lines (all of a shorter one) follow. The log stays, for a look at what was done.
logged() {
    local what=$1 file status=0
    shift
    file=$(mktemp "${TMPDIR:-/tmp}/rrd-$(echo "$what" | tr -cs 'a-zA-Z0-9.' '-' | cut -c1-40 | sed 's/-$//')-XXXXXX.log")
    log "$what (log: $file)"
    "$@" >"$file" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        tail -n 40 "$file" >&2
        log "failed: $what (exit $status; log: $file)"
    fi
    return $status
}

# apt_locked COMMAND...: COMMAND (apt_get's, say) holding this checkout's install lock, so
# that two test runs on one machine install one after the other: the second waits, saying so.
apt_locked() {
    local lock=${RRD_APT_LOCK:-} fd status=0
    [ -n "$lock" ] || if [ -d /var/lock ]; then lock=/var/lock/rrd-apt.lock; else lock=/tmp/rrd-apt.lock; fi
    exec {fd}>>"$lock"
    if ! flock -n "$fd"; then
        log "waiting for another install (lock $lock)"
        flock "$fd"
    fi
    "$@" || status=$?
    exec {fd}>&-
    return $status
}

# apt_get ARGUMENT...: apt-get, waiting for the package locks that another program holds:
# dpkg's through DPkg::Lock::Timeout; the package lists' (apt-get update), which that
# option does not cover in apt 2.6, by trying again every 5 s, 15 minutes at most.
apt_get() {
    local out status tries=0
    out=$(mktemp)
    while :; do
        status=0
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@" >"$out" 2>&1 || status=$?
        cat "$out"
        [ $status -ne 0 ] && grep -q '^E: Could not get lock' "$out" && [ $((tries += 1)) -lt 180 ] || break
        sleep 5
    done
    rm -f "$out"
    return $status
}
apt_install() { apt_get update -qq && apt_get install -y -qq "$@"; }

# Installs the Debian packages that are not installed yet.
need_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing Debian packages: ${missing[*]} (run this command as root to install them)" >&2
        return 1
    fi
    apt_locked logged "installing ${missing[*]}" apt_install "${missing[@]}"
}

# The PHP engine the distribution ships, whose packages the commands install: Debian 12's
# 8.2, Debian 13's 8.4; on another release, the one its php-cli package depends on.
debian_php() {
    case "$(. /etc/os-release 2>/dev/null && echo "${ID:-}-${VERSION_ID:-}")" in
    debian-12) echo 8.2 ;;
    debian-13) echo 8.4 ;;
    *) apt-cache depends php-cli 2>/dev/null | sed -n 's/^ *Depends: php\([0-9][0-9.]*\)-cli$/\1/p' | head -n 1 ;;
    esac
}
php_version=$(debian_php)
php_version=${php_version:-8.2}
module_packages=("php$php_version-cli" "php$php_version-dev" librrd-dev libxml2-dev pkg-config g++ make)

# mirror_uri SUITE: the URI of the first enabled "deb" entry of the machine's apt sources
# (deb822 .sources files and one-line lists) that serves SUITE.
mirror_uri() {
    local suite=$1
    {
        local f
        for f in /etc/apt/sources.list.d/*.sources; do
            [ ! -f "$f" ] || { cat "$f" && echo; }
        done
        # One-line entries as deb822 paragraphs.
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ ! -f "$f" ] || cat "$f"
        done | sed 's/\[[^]]*\]//' | awk '$1 == "deb" { print "Types: deb\nURIs: " $2 "\nSuites: " $3 "\n" }'
    } | awk -v suite="$suite" '
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { if (deb && enabled && served && uri != "") { print uri; exit } deb = 0; enabled = 1; served = 0; uri = ""; next }
        tolower($1) == "types:" { deb = 0; for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
        tolower($1) == "enabled:" { enabled = tolower($2) != "no" }
        tolower($1) == "uris:" { uri = $2 }
        tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) served = 1 }
        BEGIN { enabled = 1 }
        END { if (deb && enabled && served && uri != "") print uri }' | head -n 1
}

# build_lock FILE WHAT: an exclusive lock on FILE (made if missing), held until the calling
# script ends, so that two test runs on one machine never build WHAT into the same folders
# at once: the second waits, saying so, and then finds the first one's build.
build_lock() {
    local fd
    exec {fd}>>"$1"
    if ! flock -n "$fd"; then
        echo "waiting for another build of $2 (lock $1)" >&2
        flock "$fd"
    fi
}

# wait_socket SOCKET: five seconds at most for a daemon to accept connections on SOCKET.
# The socket appears when the daemon binds it, a moment before it listens: a client that
# connects in between is refused, so the wait ends with a connection made.
wait_socket() {
    for _ in $(seq 100); do
        [ -S "$1" ] && php -n -r 'exit(@stream_socket_client("unix://" . $argv[1]) === false ? 1 : 0);' "$1" && return 0
        sleep 0.05
    done
    return 1
}

# copy_sources DIR: the module's sources into DIR, for a build of its own (the checkout's
# subfolders also hold the main build's objects).
copy_sources() {
    (cd "$root" && find config.m4 rrd.ver rrd.cpp php_rrd.h rrd_arginfo.h Makefile.frag module librrd results functions classes -type f \( -name "*.m4" -o -name "*.ver" -o -name "*.cpp" -o -name '*.h' -o -name '*.frag' \) \
        -exec cp --parents {} "$1/" \;)
}

# build_module DIR PHPIZE PHP_CONFIG: the standard phpize, configure, make in DIR.
# Fails when the compiler warns about one of our sources.
build_module() {
    local dir=$1 phpize=$2 php_config=$3 out
    out=$(mktemp)
    (
        cd "$dir"
        "$phpize" --clean >/dev/null 2>&1 || true
        "$phpize" >"$out" 2>&1 &&
            ./configure --with-php-config="$php_config" >>"$out" 2>&1 &&
            make -j"$(nproc)" >>"$out" 2>&1
    ) || { cat "$out" >&2; rm -f "$out"; return 1; }
    if grep -E '(^|/)(rrd\.cpp|module/|librrd/|results/|functions/|classes/)[^:]*:[0-9]+:[0-9]+: warning:' "$out" >&2; then
        echo "the compiler warned about our sources" >&2
        rm -f "$out"
        return 1
    fi
    rm -f "$out"
    [ -f "$dir/modules/rrd.so" ]
}
