# SPDX-License-Identifier: MIT
# Shared by the demo and test commands: the Debian packages, and building the module.
# Sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

started_at=${started_at:-$(date +%s)}
log() { echo "== [$(($(date +%s) - started_at))s] $*" >&2; }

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
    log "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    apt-get install -y -qq "${missing[@]}" >&2
}

module_packages=(php8.2-cli php8.2-dev librrd-dev libxml2-dev pkg-config g++ make)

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
    if grep -E '(^|/)(rrd\.cpp|module/|functions/|classes/)[^:]*:[0-9]+:[0-9]+: warning:' "$out" >&2; then
        echo "the compiler warned about our sources" >&2
        rm -f "$out"
        return 1
    fi
    rm -f "$out"
    [ -f "$dir/modules/rrd.so" ]
}
