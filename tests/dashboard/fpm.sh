# SPDX-License-Identifier: MIT
# The dashboard behind Debian's nginx and php-fpm, from the files it ships
# (examples/dashboard/nginx-site.conf, fpm-pool.conf) filled in for a folder of the caller's
# and a free port. nginx and php-fpm run as the caller's own processes with their own
# configuration under that folder, never as the system's services, and listen on loopback
# and a socket in the folder only. Sourced (after scripts/common.sh), not run:
#
#   fpm_packages                      installs nginx and php-fpm of the PHP under test
#   fpm_start WORK MODULE DATA PORT [NAME=VALUE...]
#                                     starts them: the dashboard on http://127.0.0.1:PORT/
#                                     over DATA, the module MODULE loaded by the pool, more
#                                     env[] lines for the pool (TZ=..., RRDCACHED_ADDRESS=...);
#                                     returns once a page answers
#       FPM_MASTER=1: the master loads the module instead (as `phpenmod rrd` has it), and
#       the pool's extension line is left out
#       FPM_POOL_LINES: more lines for the pool (pm.max_requests = 20, ...)
#       FPM_NO_DATA=1: the pool's env[DASHBOARD_DATA] line left out
#       FPM_DASHBOARD=folder: another folder served in place of examples/dashboard/
#   fpm_stop                          stops both and waits for them to end
#   fpm_crashes                       how many workers php-fpm's log says a signal ended
#
# Safe under set -e. php-fpm is the PHP under test's (php-fpm8.2 on Debian 12, php-fpm8.4 on Debian 13), or FPM.

fpm_binary() { echo "${FPM:-php-fpm$php_version}"; }
fpm_packages() {
    need_packages nginx "php$php_version-fpm" procps curl || return 1
}

fpm_pids=()
fpm_work=

# fpm_fill FILE LINE NEW: the shipped LINE (leading blanks aside) replaced by NEW, failing
# when the shipped file no longer holds LINE (the test would then check another file than
# the one shipped).
fpm_fill() {
    FROM=$2 TO=$3 php -n -r '$f = $argv[1];
        $text = preg_replace("/^([ \t]*)" . preg_quote(getenv("FROM"), "/") . "$/m", "\${1}" . addcslashes(getenv("TO"), "\\$"), file_get_contents($f), -1, $n);
        if ($n !== 1) { fwrite(STDERR, "fpm: " . basename($f) . " has no line \"" . getenv("FROM") . "\" to fill in\n"); exit(1); }
        file_put_contents($f, $text);' "$1"
}

fpm_start() {
    local work=$1 module=$2 data=$3 port=$4 examples dashboard user group pool site
    shift 4
    fpm_work=$work
    examples=$root/examples/dashboard
    dashboard=$(cd "${FPM_DASHBOARD:-$examples}" && pwd -P)
    user=$(id -un)
    group=$(id -gn)
    mkdir -p "$work/nginx"
    pool=$work/fpm-pool.conf
    site=$work/nginx/nginx-site.conf
    cp "$examples/fpm-pool.conf" "$pool"
    cp "$examples/nginx-site.conf" "$site"
    fpm_fill "$pool" 'user = www-data' "user = $user" &&
        fpm_fill "$pool" 'group = www-data' "group = $group" &&
        fpm_fill "$pool" 'listen.owner = www-data' "listen.owner = $user" &&
        fpm_fill "$pool" 'listen.group = www-data' "listen.group = $group" &&
        fpm_fill "$pool" 'listen = /run/php/rrd-dashboard.sock' "listen = $work/fpm.sock" &&
        fpm_fill "$pool" 'env[DASHBOARD_DATA] = /var/lib/collectd/rrd' \
            "$([ "${FPM_NO_DATA:-0}" = 1 ] && echo '; left out' || echo "env[DASHBOARD_DATA] = $data")" &&
        fpm_fill "$pool" 'php_admin_value[open_basedir] = /srv/rrd-dashboard:/var/lib/collectd/rrd' "php_admin_value[open_basedir] = $dashboard:$data" &&
        if [ "${FPM_MASTER:-0}" = 1 ]; then
            fpm_fill "$pool" 'php_admin_value[extension] = rrd.so' "; the module: loaded by the master"
        else
            fpm_fill "$pool" 'php_admin_value[extension] = rrd.so' "php_admin_value[extension] = $module"
        fi &&
        fpm_fill "$site" 'listen 127.0.0.1:8080;' "listen 127.0.0.1:$port;" &&
        fpm_fill "$site" 'root /srv/rrd-dashboard;' "root $dashboard;" &&
        fpm_fill "$site" 'fastcgi_pass unix:/run/php/rrd-dashboard.sock;' "fastcgi_pass unix:$work/fpm.sock;" || return 1
    local setting
    for setting in "$@"; do
        if [[ $setting == TZ=* ]]; then
            fpm_fill "$pool" 'env[TZ] = UTC' "env[TZ] = ${setting#TZ=}" || return 1
        else
            echo "env[${setting%%=*}] = ${setting#*=}" >>"$pool"
        fi
    done
    [ -z "${FPM_POOL_LINES:-}" ] || echo "$FPM_POOL_LINES" >>"$pool"
    # php-fpm's own part: in the foreground, its log and pid here, the pool above.
    cat >"$work/php-fpm.conf" <<EOF
[global]
pid = $work/php-fpm.pid
error_log = $work/php-fpm.log
log_level = notice
daemonize = no
include = $pool
EOF
    # nginx's own part, around the site: nothing of /etc/nginx but its fastcgi_params.
    cp /etc/nginx/fastcgi_params "$work/nginx/fastcgi_params"
    cat >"$work/nginx/nginx.conf" <<EOF
$([ "$(id -u)" -ne 0 ] || echo "user $user $group;")
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    fastcgi_temp_path $work/nginx/fastcgi;
    proxy_temp_path $work/nginx/proxy;
    scgi_temp_path $work/nginx/scgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    include $site;
}
EOF
    # -n: no php.ini, as the built-in server runs; -R: a test run as root keeps its user.
    local options=(-n -F)
    [ "$(id -u)" -ne 0 ] || options+=(-R)
    [ "${FPM_MASTER:-0}" != 1 ] || options+=(-d "extension=$module")
    "$(fpm_binary)" "${options[@]}" -y "$work/php-fpm.conf" >"$work/php-fpm.out" 2>&1 &
    fpm_pids+=($!)
    wait_socket "$work/fpm.sock" || { echo "fpm: php-fpm did not start" >&2; cat "$work/php-fpm.out" "$work/php-fpm.log" >&2; return 1; }
    nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" -g 'daemon off;' >"$work/nginx.out" 2>&1 &
    fpm_pids+=($!)
    for _ in $(seq 100); do
        php -n -r "exit(@fsockopen('127.0.0.1', $port) ? 0 : 1);" && return 0
        sleep 0.05
    done
    echo "fpm: nginx did not start" >&2
    cat "$work/nginx.out" "$work/nginx/error.log" >&2
    return 1
}

# SIGQUIT: each ends gracefully, its workers first; ten seconds at most, then SIGKILL.
fpm_stop() {
    local pid state
    for pid in "${fpm_pids[@]}"; do
        kill -QUIT "$pid" 2>/dev/null || true
    done
    for pid in "${fpm_pids[@]}"; do
        for _ in $(seq 100); do
            state=$(ps -o stat= -p "$pid") || true
            [ -z "$state" ] || [[ $state == Z* ]] && break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    fpm_pids=()
}

fpm_crashes() {
    local n
    n=$(grep -c 'exited on signal' "$fpm_work/php-fpm.log" 2>/dev/null) || true
    echo "${n:-0}"
}
