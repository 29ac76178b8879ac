#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the module and runs every test: the .phpt suite against Debian's PHP (8.2 on
# Debian 12, 8.4 on Debian 13), then again against a thread-safe debug PHP 8.2 built from
# Debian's source package (where the engine's leak reports fail a test), against newer librrd
# releases, and in a Debian 13 root against its PHP 8.4. Ends with one line: N passed, N
# failed, N skipped.
set -uo pipefail
. "$(dirname "$0")/common.sh"

passed=0 failed=0 skipped=0

check() { # check LABEL COMMAND...: one counted check outside the .phpt suite
    local label=$1
    shift
    if "$@"; then
        echo "PASS $label"
        passed=$((passed + 1))
    else
        echo "FAIL $label"
        failed=$((failed + 1))
    fi
}

# run_suite LABEL PHP MODULE [RUN-TESTS OPTION...] [-- TEST...]: the engine's run-tests.php
# over tests/ (or the tests given), counted into the totals.
run_suite() {
    local label=$1 php=$2 module=$3 runner out n_pass n_fail n_skip n_leak n_total n_other missing
    shift 3
    local options=() tests=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    [ "${1:-}" = -- ] && shift
    tests=("$@")
    [ ${#tests[@]} -gt 0 ] || tests=("$root/tests")
    # Each engine's own runner, which phpize put beside the module's build.
    runner="$(dirname "$(dirname "$module")")/run-tests.php"
    out=$(mktemp)
    log "$label: running ${#tests[@]} test path(s) with $php ${options[*]}"
    # A test that fails prints its diff; the engine's leak reports land in its output.
    # Every deprecation and notice shows, and so fails the test it appears in.
    TEST_PHP_EXECUTABLE="$php" "$php" -n "$runner" -n -p "$php" -q --show-diff --no-progress --no-color \
        -j"$(nproc)" -d error_reporting=-1 "${options[@]}" -d extension="$module" "${tests[@]}" >"$out" 2>&1
    grep -E '^Tests ' "$out" || true
    n_pass=$(awk -F: '/^Tests passed/ {print $2+0}' "$out")
    n_fail=$(awk -F: '/^Tests failed/ {print $2+0}' "$out")
    n_skip=$(awk -F: '/^Tests skipped/ {print $2+0}' "$out")
    n_leak=$(awk -F: '/^Tests leaked/ {print $2+0}' "$out")
    # A skip because the module is missing is a failure: run-tests.php itself exits 0 then.
    missing=$(grep -c '^SKIP.*extension' "$out" || true)
    # A test that neither passed, failed, leaked nor skipped (warned, borked) did not prove
    # anything either: it counts as failed.
    n_total=$(awk -F: '/^Number of tests/ {print $2+0}' "$out")
    n_other=$(( ${n_total:-0} - ${n_pass:-0} - ${n_fail:-0} - ${n_skip:-0} - ${n_leak:-0} ))
    if [ -z "$n_pass" ] || { [ "$n_pass" -eq 0 ] && [ "${n_fail:-0}" -eq 0 ] && [ "${n_leak:-0}" -eq 0 ]; }; then
        cat "$out"
        echo "FAIL $label: the suite ran no test"
        failed=$((failed + 1))
    fi
    if [ "${n_fail:-0}" -gt 0 ] || [ "${n_leak:-0}" -gt 0 ] || [ "$missing" -gt 0 ] || [ "$n_other" -gt 0 ]; then
        cat "$out"
        # What memcheck reported, test by test.
        find "$root/tests" -name '*.mem' -size +0 -exec sh -c 'echo "== $1"; cat "$1"' _ {} \;
    fi
    passed=$((passed + ${n_pass:-0}))
    failed=$((failed + ${n_fail:-0} + ${n_leak:-0} + missing + n_other))
    skipped=$((skipped + ${n_skip:-0} - missing))
    rm -f "$out"
}

# The frame as the engine sees it, before any test runs.
# grep reads the whole list: a grep -q that stops at the match can leave php writing into a
# closed pipe, and pipefail then fails the check.
lists_module() { "$1" -n -d extension="$2" -m | grep -x rrd >/dev/null; }
starts_silently() { [ -z "$("$1" -n -d extension="$2" -d display_startup_errors=1 -r '' 2>&1)" ]; }
exports_only_get_module() { [ "$(nm -D --defined-only "$1" | awk '{print $3}')" = get_module ]; }
frame_checks() { # frame_checks LABEL PHP MODULE
    local label=$1 php=$2 module=$3
    check "$label: php -m lists rrd" lists_module "$php" "$module"
    check "$label: nothing printed at start-up" starts_silently "$php" "$module"
    check "$label: get_module is the only export" exports_only_get_module "$module"
}

# The fuzz runs' seed: fixed, so that the test command gives the same answer on every
# run (a run is also bounded in calls, so a faster machine does not go further).
# RRD_FUZZ_SEED=N replays or explores another; RRD_FUZZ_SEED=random draws one.
fuzz_seed() {
    seed_of "${RRD_FUZZ_SEED:-11}"
}

# seed_of VALUE: VALUE, or for "random" a seed drawn from the clock.
seed_of() {
    case "$1" in
    random) echo $(( $(date +%s) % 100000 )) ;;
    *) echo "$1" ;;
    esac
}

# fuzz_run PHP MODULE: the seeded, bounded fuzz run; a crash, an unexpected result or a
# leak that the debug engine reports fails it.
fuzz_run() {
    local php=$1 module=$2 seed err status work
    seed=$(fuzz_seed)
    err=$(mktemp)
    # In a folder of its own: generated relative paths name files there.
    work=$(mktemp -d)
    # A call that hangs would outlast the run's own bound: two minutes at most in all.
    (cd "$work" && timeout -s KILL 120 "$php" -n -d display_errors=stderr -d extension="$module" \
        "$root/tests/fuzz/fuzz.php" --seed "$seed" --seconds "${RRD_FUZZ_SECONDS:-90}" \
        --calls "${RRD_FUZZ_CALLS:-150000}" >/dev/null 2>"$err")
    status=$?
    rm -rf "$work"
    grep -E '^(fuzz|calls|unexpected)' "$err"
    if [ $status -ne 0 ] || grep -qiE 'memory leaks? detected|Freeing 0x|Segmentation|Assertion' "$err"; then
        grep -v '^OOPS' "$err" | tail -40
        echo "the fuzz run failed (exit $status); replay it with RRD_FUZZ_SEED=$seed"
        rm -f "$err"
        return 1
    fi
    rm -f "$err"
}

# fuzz_memcheck PHP MODULE: the same fuzz run, shorter, under valgrind memcheck with the
# engine's allocator off, so that what does not crash shows too: any invalid read or write,
# use of uninitialised memory or definite leak fails it. Each call is traced into the same
# stream, so each report comes with the call it happened in.
fuzz_memcheck() {
    local php=$1 module=$2 seed err status work
    seed=$(fuzz_seed)
    local seconds=${RRD_FUZZ_MEMCHECK_SECONDS:-60}
    err=$(mktemp)
    work=$(mktemp -d)
    # pcre.jit off: memcheck cannot follow the code PCRE's JIT writes and reports it.
    # The run bounds itself; timeout bounds a call that hangs, with the leak check after it.
    (cd "$work" && USE_ZEND_ALLOC=0 timeout -s KILL "$((seconds + 120))" \
        valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
        --errors-for-leak-kinds=definite --num-callers=40 --suppressions="$root/tests/valgrind.supp" \
        --suppressions="$root/tests/fuzz/valgrind.supp" \
        "$php" -n -d pcre.jit=0 -d display_errors=stderr -d extension="$module" "$root/tests/fuzz/fuzz.php" \
        --seed "$seed" --seconds "$seconds" --calls "${RRD_FUZZ_MEMCHECK_CALLS:-8000}" --trace php://stderr >/dev/null 2>"$err")
    status=$?
    rm -rf "$work"
    grep -aE '^(fuzz|unexpected)' "$err"
    if [ $status -ne 0 ]; then
        # The first reports, each after the call it happened in (a leak shows at the end).
        awk '/^[0-9]+ [A-Za-z_:]+ \[/ { call = substr($0, 1, 1000); next }
            /^==[0-9]+== [A-Z]/ && !open { open = 1; n++
                if (n <= 6 && $0 !~ /lost in loss record/) print "in call " call }
            open && n <= 6 { print }
            /^==[0-9]+== $/ { open = 0 }
            /^(valgrind:|PHP Fatal|Fatal error)/ { print }' "$err"
        echo "memcheck reports: $(grep -acE '^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|Source and)' "$err") errors," \
            "$(grep -ac 'definitely lost in loss record' "$err") definite leaks"
        echo "the fuzz run under memcheck failed (exit $status); replay it with RRD_FUZZ_SEED=$seed"
        rm -f "$err"
        return 1
    fi
    rm -f "$err"
}

# host_run HOST MODULE: the multi-threaded host, 8 threads of 200 requests; a failed request,
# a crash or a leak that the debug engine reports fails it.
host_run() {
    local host=$1 module=$2 work out status
    work=$(mktemp -d)
    out=$(mktemp)
    "$host" "$module" "$root/tests/threads/request.php" "$work" 8 "${RRD_THREAD_REQUESTS:-200}" >"$out" 2>&1
    status=$?
    grep -E '^threads:' "$out"
    if [ $status -ne 0 ] || grep -qiE 'memory leaks? detected|Freeing 0x' "$out"; then
        grep -vE '^$|Pango' "$out" | tail -20
        rm -rf "$work" "$out"
        return 1
    fi
    rm -rf "$work" "$out"
}

# threads_legs PREFIX MODULE: librrd's graphs behind a lock, and the module under threads.
# (bench/races.sh shows what librrd does without the lock.)
threads_legs() {
    local prefix=$1 module=$2 bin="$root/.build/threads"
    make -s -j2 -C "$root/tests/threads" OUT="$bin" PHP_CONFIG="$prefix/bin/php-config" "$bin/graph_race" "$bin/host" ||
        { check "threads: build the race and host programs" false; return; }
    check "threads: librrd graphs in 8 threads with a lock" graph_race "$bin/graph_race" lock
    check "threads: 8 threads of requests, first run" host_run "$bin/host" "$module"
    check "threads: 8 threads of requests, second run" host_run "$bin/host" "$module"
    check "threads: 8 threads of requests through two daemons" daemons_run "$bin/host" "$module"
    check "threads: commands read the daemon's address under the engine's environment lock" \
        env_lock_run "$bin/host" "$module"
}

# graph_race PROGRAM [lock]: librrd's graphs in 8 threads of 50 each, bounded (without a lock
# a release that shares its font state may deadlock in it); every graph must be drawn.
graph_race() {
    local program=$1 work out status
    shift
    work=$(mktemp -d)
    out=$(timeout -s KILL 300 "$program" "$work" 8 50 "$@" 2>&1)
    status=$?
    rm -rf "$work"
    grep -h 'graph race' <<<"$out"
    [ $status -eq 0 ]
}

# env_lock_run HOST MODULE: the host's main thread holds the engine's environment lock for
# a second while two requests run a command each: both must wait for it.
env_lock_run() {
    local host=$1 module=$2 work status
    work=$(mktemp -d)
    RRD_HOLD_ENV_LOCK_MS=1000 "$host" "$module" "$root/tests/threads/env_lock.php" "$work" 2 1
    status=$?
    rm -rf "$work"
    return $status
}

# daemons_run HOST MODULE: the host's threads writing through two rrdcached daemons at once.
daemons_run() {
    local host=$1 module=$2 work status pids=() addresses=() d
    work=$(mktemp -d)
    for d in a b; do
        # Nothing is written out unless a client asks: a value sent to the wrong daemon stays there.
        rrdcached -g -l "unix:$work/$d.sock" -p "$work/$d.pid" -w 3600 -z 1 >"$work/$d.log" 2>&1 &
        pids+=($!)
        addresses+=("unix:$work/$d.sock")
    done
    for d in a b; do
        wait_socket "$work/$d.sock"
    done
    RRD_THREAD_DAEMONS="${addresses[*]}" host_run "$host" "$module"
    status=$?
    kill "${pids[@]}" 2>/dev/null
    wait "${pids[@]}" 2>/dev/null
    rm -rf "$work"
    return $status
}

# configure_refuses_old: configure, given a librrd that calls itself 1.6.0, stops and says
# which release it found and which it needs.
configure_refuses_old() {
    local dir="$root/.build/old-librrd" out status
    rm -rf "$dir"
    mkdir -p "$dir/pkgconfig"
    copy_sources "$dir"
    sed 's/^Version:.*/Version: 1.6.0/' "$(pkg-config --variable=pcfiledir librrd)/librrd.pc" >"$dir/pkgconfig/librrd.pc"
    out=$(cd "$dir" && phpize >/dev/null 2>&1 && PKG_CONFIG_PATH="$dir/pkgconfig" ./configure 2>&1)
    status=$?
    rm -rf "$dir"
    [ $status -ne 0 ] && grep -q 'librrd 1.6.0 was found, but rrd needs librrd 1.7.2 or later' <<<"$out"
}

# loaded_librrd MODULE: the version of the librrd that the module loads.
loaded_librrd() {
    php -n -d extension="$1" -r 'echo rrd_version();'
}

# configure_with_rrd DIR PREFIX VERSION: the sources copied into DIR, configured with
# --with-rrd=PREFIX and built, with neither PKG_CONFIG_PATH nor LD_LIBRARY_PATH set (so
# pkg-config alone would find the system's librrd); the module must load librrd VERSION.
configure_with_rrd() {
    local dir=$1 prefix=$2 version=$3 out loaded
    rm -rf "$dir"
    mkdir -p "$dir"
    copy_sources "$dir"
    out=$(cd "$dir" && unset PKG_CONFIG_PATH LD_LIBRARY_PATH && phpize 2>&1 &&
        ./configure --with-rrd="$prefix" 2>&1 && make -j"$(nproc)" 2>&1) ||
        { echo "$out" >&2; return 1; }
    loaded=$(unset LD_LIBRARY_PATH; loaded_librrd "$dir/modules/rrd.so")
    [ "$loaded" = "$version" ] || { echo "--with-rrd=$prefix: the module loads librrd $loaded" >&2; return 1; }
}

# configure_refuses_old_dir: likewise for --with-rrd=DIR where DIR has no pkg-config file,
# only include/rrd.h and a lib/librrd.so whose rrd_strversion says 1.6.0: the version is the
# library's own.
configure_refuses_old_dir() {
    local dir="$root/.build/old-librrd-dir" out status
    rm -rf "$dir"
    mkdir -p "$dir/sources" "$dir/prefix/include" "$dir/prefix/lib"
    copy_sources "$dir/sources"
    cp "$(pkg-config --variable=includedir librrd)/rrd.h" "$dir/prefix/include/"
    echo 'char *rrd_strversion(void) { return (char *) "1.6.0"; }' >"$dir/old.c"
    out=$(cc -shared -fPIC -o "$dir/prefix/lib/librrd.so" "$dir/old.c" 2>&1 &&
        cd "$dir/sources" && phpize >/dev/null 2>&1 && ./configure --with-rrd="$dir/prefix" 2>&1)
    status=$?
    rm -rf "$dir"
    [ $status -ne 0 ] && grep -q 'librrd 1.6.0 was found, but rrd needs librrd 1.7.2 or later' <<<"$out"
}

# configure_refuses_empty_dir: configure, given --with-rrd=DIR where DIR holds no librrd,
# stops and names DIR.
configure_refuses_empty_dir() {
    local dir="$root/.build/empty-librrd" out status
    rm -rf "$dir"
    mkdir -p "$dir/sources" "$dir/prefix/include" "$dir/prefix/lib"
    copy_sources "$dir/sources"
    out=$(cd "$dir/sources" && phpize >/dev/null 2>&1 && ./configure --with-rrd="$dir/prefix" 2>&1)
    status=$?
    rm -rf "$dir"
    [ $status -ne 0 ] && grep -q "error: no librrd in $dir/prefix (--with-rrd=$dir/prefix)" <<<"$out"
}

# librrd_program OUT PROGRAM [ARGUMENT...]: one of the programs over librrd alone
# (tests/librrd/), built into OUT against the librrd pkg-config finds, and run.
librrd_program() {
    local out=$1 program=$2
    shift 2
    make -s -C "$root/tests/librrd" OUT="$out" "$out/$program" && "$out/$program" "$@"
}

# librrd_programs_build OUT: every program over librrd alone, built at once (a program that
# does not build fails its own check, which makes it again and shows why).
librrd_programs_build() {
    make -s -j"$(nproc)" -C "$root/tests/librrd" OUT="$1" all >/dev/null 2>&1 || true
}

# librrd_programs LABEL OUT: the option walk, the "%" slots and the fetch weighing against
# librrd's own reading, and the whole-header check against librrd's commands on files with
# extreme headers.
librrd_programs() {
    local label=$1 out=$2
    librrd_programs_build "$out"
    check "$label: options as librrd's parser reads them, walk against librrd" \
        librrd_program "$out" options_differential "${RRD_OPTIONS_VECTORS:-3000}" "${RRD_OPTIONS_SEED:-17}"
    check "$label: where librrd formats the caller's text a second time is where the module refuses \"%\"" \
        librrd_program "$out" format_slots
    check "$label: version texts as the module reads them (graphs take turns before librrd 1.8.0), and the loaded librrd's own" \
        librrd_program "$out" version_texts "$(pkg-config --modversion librrd)"
    check "$label: the fetch weighing gives the window, step and block size librrd's fetch returns and allocates" \
        librrd_program "$out" fetch_rows
    check "$label: no librrd command crashes or hangs on a file whose header passes the whole-header check" \
        librrd_program "$out" header_extremes "${RRD_HEADER_SEED:-27}"
}

# release_leg VERSION: librrd VERSION built once from its source archive (scripts/librrd-release.sh),
# the module and the stand-in built against it, and the whole suite run with that librrd
# loaded and its rrdtool and rrdcached first on PATH. Without valgrind: the main leg has it.
release_leg() {
    local version=$1 prefix dir
    log "librrd $version"
    if ! prefix=$("$root/scripts/librrd-release.sh" "$version"); then
        check "librrd $version: build the release" false
        return
    fi
    dir="$root/.build/librrd-$version"
    rm -rf "$dir"
    mkdir -p "$dir"
    copy_sources "$dir"
    # The tests too: the stand-in they preload sits beside them, built for this release;
    # and what some of them read beside the sources (the manual, the stubs).
    cp -r "$root/tests" "$root/docs" "$root/stubs" "$dir/"
    (cd "$root" && find rrd.stub.php classes -name '*.stub.php' -exec cp --parents {} "$dir/" \;)
    find "$dir/tests" \( -name '*.so' -o -name '*.diff' -o -name '*.out' -o -name '*.exp' -o -name '*.log' -o -name '*.mem' \) -delete
    local -x PKG_CONFIG_PATH="$prefix/lib/pkgconfig" LD_LIBRARY_PATH="$prefix/lib" PATH="$prefix/bin:$PATH"
    check "librrd $version: build with phpize, configure, make, no warnings" build_module "$dir" phpize php-config
    # The librrd the loader finds: configure recorded the release's folder in the module (its
    # runpath); LD_LIBRARY_PATH comes before it.
    check "librrd $version: the module loads librrd $version" \
        [ "$(unset LD_LIBRARY_PATH; loaded_librrd "$dir/modules/rrd.so")" = "$version" ]
    check "librrd $version: the module with the system's librrd $system_librrd first on LD_LIBRARY_PATH loads that one" \
        [ "$(LD_LIBRARY_PATH="$(PKG_CONFIG_PATH= pkg-config --variable=libdir librrd)" loaded_librrd "$dir/modules/rrd.so")" = "$system_librrd" ]
    # --with-rrd=PREFIX alone, the system's librrd the one pkg-config would find: the
    # prefix's pkg-config file; and a folder with only include/rrd.h and lib/librrd.so*.
    check "librrd $version: --with-rrd=$prefix builds against it and the module loads librrd $version" \
        configure_with_rrd "$dir/with-prefix" "$prefix" "$version"
    mkdir -p "$dir/bare/include" "$dir/bare/lib"
    ln -s "$prefix/include/rrd.h" "$dir/bare/include/"
    ln -s "$prefix"/lib/librrd.so* "$dir/bare/lib/"
    check "librrd $version: --with-rrd=DIR with only include/rrd.h and lib/librrd.so builds against it and the module loads librrd $version" \
        configure_with_rrd "$dir/with-bare" "$dir/bare" "$version"
    check "librrd $version: build the stand-in" make -s -C "$dir/tests/standin"
    librrd_programs "librrd $version" "$dir/librrd"
    frame_checks "librrd-$version" "$(command -v php)" "$dir/modules/rrd.so"
    run_suite "librrd-$version" "$(command -v php)" "$dir/modules/rrd.so" -- "$dir/tests"
    # librrd alone, no module, no lock: where the module lets graphs run in parallel,
    # this release must draw from several threads at once without failing.
    if [ "$("$dir/librrd/version_texts" "$version")" = "librrd $version: graphs in parallel" ]; then
        if make -s -C "$root/tests/threads" OUT="$dir" "$dir/graph_race"; then
            check "librrd $version: graphs in parallel, and librrd draws in 8 threads without a lock" \
                graph_race "$dir/graph_race"
        else
            check "librrd $version: build the graph race" false
        fi
    fi
    # The module's graphs, unlocked on this release, in the threads of the thread-safe engine.
    if [ "${RRD_SKIP_ZTS:-}" != 1 ] && zts=$("$root/scripts/zts-php.sh"); then
        mkdir -p "$dir/zts"
        copy_sources "$dir/zts"
        check "librrd $version: zts: build against the debug ZTS engine, no warnings" \
            build_module "$dir/zts" "$zts/bin/phpize" "$zts/bin/php-config"
        if make -s -C "$root/tests/threads" OUT="$dir" PHP_CONFIG="$zts/bin/php-config" "$dir/host"; then
            check "librrd $version: zts: 8 threads of requests" host_run "$dir/host" "$dir/zts/modules/rrd.so"
            check "librrd $version: zts: 8 threads of requests through two daemons" \
                daemons_run "$dir/host" "$dir/zts/modules/rrd.so"
        else
            check "librrd $version: zts: build the host" false
        fi
    fi
}

# The legs, each a function; `bash scripts/test.sh LEG...` runs only those named.

# sources: the sources' own properties, the same on every engine.
sources_formatted() {
    (cd "$root" && clang-format --dry-run --Werror $(find rrd.cpp module librrd results functions classes tests/standin \
        tests/threads tests/librrd bench \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) ! -name '*_arginfo.h' \
        2>/dev/null) php_rrd.h)
}
sources_licensed() {
    (cd "$root" && ! git ls-files -- '*.cpp' '*.h' '*.c' '*.php' '*.inc' '*.sh' '*.py' '*.pl' '*.m4' '*.conf' '*.frag' .ci/run \
        ':!*_arginfo.h' | xargs grep -L SPDX-License-Identifier | grep .)
}
# make test where a program is missing: a test that runs it skips, with its reason.
tests_skip_without_programs() {
    (cd "$root" && ! grep -lE "rrdtool(_info)?\(|'rrdcached'" $(find tests -name '*.phpt') |
        xargs grep -L -- '--SKIPIF--' | grep .)
}
# installs_logged: need_packages as tests/README.md tells it, with an apt-get and a dpkg-query of
# this check's own first on PATH (nothing is installed; apt-get prints 50 lines a run): one
# line naming a log of its own that holds apt's output; on failure the log's last 40 lines;
# two installs at once one after the other, the second saying it waits; and the package
# lists' lock, held by another program, waited for.
installs_logged() (
    local work status=0 out file
    work=$(mktemp -d)
    [ -d "$work" ] || return 1
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/bin" "$work/tmp"
    printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
    printf '%s\n' '#!/bin/bash' 'work=$(dirname "$(dirname "$0")")' \
        'for a in "$@"; do case $a in update | install) what=$a ;; -*) ;; *) name=$a ;; esac; done' \
        'if [ "$what" = update ] && [ -f "$work/busy" ]; then' \
        '    rm "$work/busy"; echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)"; exit 100' \
        'fi' \
        'echo "start $what $name" >>"$work/runs"' \
        'for i in $(seq 50); do echo "apt line $i of $what $name"; done' \
        '[ "$what" = install ] && sleep 1' \
        'echo "end $what $name" >>"$work/runs"' \
        '[ "$name" != broken ]' >"$work/bin/apt-get"
    chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
    export PATH="$work/bin:$PATH" RRD_APT_LOCK="$work/apt.lock" TMPDIR="$work/tmp"
    out=$(need_packages good 2>&1) || { echo "installs: need_packages good failed: $out"; status=1; }
    file=$(sed -n 's|^== \[[0-9]*s\] installing good (log: \(.*\))$|\1|p' <<<"$out")
    [ "$(wc -l <<<"$out")" -eq 1 ] && [[ $file == "$work/tmp/"*.log ]] && [ "$(grep -c '^apt line' "$file")" -eq 100 ] ||
        { echo "installs: not one line naming the log that holds apt's output:"; echo "$out"; status=1; }
    out=$(need_packages broken 2>&1) && { echo "installs: a failed install succeeded"; status=1; }
    [ "$(grep -c '^apt line' <<<"$out")" -eq 40 ] &&
        tail -n 1 <<<"$out" | grep -q '^== \[[0-9]*s\] failed: installing broken (exit 1; log: ' ||
        { echo "installs: a failure does not show the log's last 40 lines and where it is:"; echo "$out"; status=1; }
    rm -f "$work/runs"
    touch "$work/busy"
    need_packages first >"$work/first.out" 2>&1 &
    local first=$!
    sleep 0.3
    need_packages second >"$work/second.out" 2>&1 || { echo "installs: the second of two at once failed"; status=1; }
    wait $first || { echo "installs: the first of two at once failed"; cat "$work/first.out"; status=1; }
    # Two updates and two installs, none beside another.
    [ "$(grep -c '^start' "$work/runs")" -eq 4 ] &&
        awk '/^start/ { if (open) bad = 1; open = 1 } /^end/ { open = 0 } END { exit bad }' "$work/runs" ||
        { echo "installs: two at once ran beside each other:"; cat "$work/runs"; status=1; }
    grep -q 'waiting for another install' "$work/second.out" ||
        { echo "installs: the second did not say it waits:"; cat "$work/second.out"; status=1; }
    [ ! -f "$work/busy" ] || { echo "installs: apt-get update never met the lists' lock"; status=1; }
    return $status
)
leg_sources() {
    check "sources formatted with .clang-format" sources_formatted
    check "installs: one line each naming its log, its end on failure, one at a time, package locks waited for" installs_logged
    check "arg info headers are what the stubs generate (gen_stub.php)" "$root/scripts/arginfo.sh" --check
    check "stubs/rrd.php is what the stubs make (scripts/stubs.php)" php "$root/scripts/stubs.php" --check
    check "every source begins with its SPDX-License-Identifier line" sources_licensed
    check "tests that run rrdtool or rrdcached skip without them" tests_skip_without_programs
}

# The module on Debian's engine and the stand-in, built once for the legs that use them.
module="$root/modules/rrd.so"
module_built=
main_module() {
    [ -n "$module_built" ] && return
    module_built=1
    log "building the module (Debian's PHP $php_version)"
    check "build with phpize, configure, make, no warnings" build_module "$root" phpize php-config
    log "building the recording stand-in for librrd"
    check "build the stand-in" make -s -C "$root/tests/standin"
}

# variant_module NAME FLAG: the module built into .build/NAME with one build setting:
# -DRRD_SERIES_WIDE_STORES=0 fills small series with 16-byte stores only, the path a
# processor without 32-byte stores takes (this one takes the other); -DRRD_ENGINE_LAYOUT=0
# uses the engine's own API where the module otherwise writes or reads the engine's
# layouts, the path an engine other than 8.2 and 8.4 takes (module/engine_layout.h).
variant_module() {
    local dir="$root/.build/$1"
    rm -rf "$dir"
    mkdir -p "$dir"
    copy_sources "$dir"
    CXXFLAGS="-g -O2 $2" build_module "$dir" phpize php-config
}

# layout_imports LAYOUT-MODULE API-MODULE: the module on the engine's layouts links the
# thread start and the huge-page advice of its series fill; the one on its API neither
# (tests/series/threads.phpt tells the builds apart by the first).
layout_imports() {
    local fast api symbol
    fast=$(nm -D --undefined-only "$1" | awk '{print $2}')
    api=$(nm -D --undefined-only "$2" | awk '{print $2}')
    for symbol in pthread_create madvise; do
        grep -q "^$symbol@" <<<"$fast" || { echo "$1 does not link $symbol"; return 1; }
        ! grep -q "^$symbol@" <<<"$api" || { echo "$2 links $symbol"; return 1; }
    done
}

# demo_folders: the demo's files as the README says: without an argument in a fresh folder
# of the temporary folder (TMPDIR), removed when the demo ends, failing too; in a folder
# given, made if missing, and kept.
demo_folders() {
    local work out folders=() run status=0 php
    php=$(command -v php)
    work=$(mktemp -d)
    mkdir "$work/tmp"
    for run in 1 2; do
        out=$(TMPDIR=$work/tmp "$php" -n -d extension="$module" "$root/examples/demo.php") || { echo "demo: run $run failed"; status=1; }
        folders+=("$(sed -n 's|^created \(.*\)/room\.rrd with .*|\1|p' <<<"$out")")
        [[ ${folders[-1]} == "$work/tmp/rrd-demo-"* ]] || { echo "demo: run $run wrote to '${folders[-1]}', not a folder of its own in TMPDIR"; status=1; }
        grep -qxF "removed ${folders[-1]}" <<<"$out" || { echo "demo: run $run did not say it removed its folder"; status=1; }
        [ -z "$(ls -A "$work/tmp")" ] || { echo "demo: run $run left $(ls -A "$work/tmp")"; status=1; }
    done
    [ "${folders[0]}" != "${folders[1]}" ] || { echo "demo: both runs used ${folders[0]}"; status=1; }
    # A failure: without rrdtool on PATH its dump fails, and the demo with it.
    if TMPDIR=$work/tmp PATH=/nonexistent "$php" -n -d extension="$module" "$root/examples/demo.php" >/dev/null 2>&1; then
        echo "demo: succeeded without rrdtool"; status=1
    fi
    [ -z "$(ls -A "$work/tmp")" ] || { echo "demo: the failed run left $(ls -A "$work/tmp")"; status=1; }
    out=$(TMPDIR=$work/tmp "$php" -n -d extension="$module" "$root/examples/demo.php" "$work/given/folder") || { echo "demo: run in a folder given failed"; status=1; }
    (cd "$work/given/folder" 2>/dev/null && ls room.rrd room.png requests.png room.xml room-restored.rrd >/dev/null) || { echo "demo: the folder given does not hold its files"; status=1; }
    grep -qxF "the files stay in $work/given/folder" <<<"$out" || { echo "demo: did not say where its files stay"; status=1; }
    [ -z "$(ls -A "$work/tmp")" ] || { echo "demo: with a folder given, wrote into TMPDIR too"; status=1; }
    rm -rf "$work"
    return $status
}

# nts: the module on Debian's engine: configure, librrd's own reading against the module's
# models of it, the frame, the whole suite and the dashboard.
leg_nts() {
    main_module
    check "configure refuses librrd 1.6.0, naming the oldest release accepted" configure_refuses_old
    check "configure refuses --with-rrd=DIR where DIR holds no librrd, naming DIR" configure_refuses_empty_dir
    check "configure refuses --with-rrd=DIR whose librrd.so (no pkg-config file) says 1.6.0" configure_refuses_old_dir
    # The DEFs, like the fuzz run's calls, are seeded and fixed, so that every run answers the
    # same; RRD_DEF_SEED=N replays or explores another, RRD_DEF_SEED=random draws one.
    local def_seed
    def_seed=$(seed_of "${RRD_DEF_SEED:-11}")
    log "librrd's own reading against the module's model of it"
    librrd_programs_build "$root/.build/librrd"
    check "librrd: DEF files as librrd reads them, model against librrd (seed $def_seed)" \
        librrd_program "$root/.build/librrd" def_differential "${RRD_DEF_ELEMENTS:-10000}" "$def_seed"
    check "librrd: the refused input still crashes librrd" librrd_program "$root/.build/librrd" crashers
    librrd_programs librrd "$root/.build/librrd"
    frame_checks nts "$(command -v php)" "$module"
    check "demo: a fresh temporary folder, removed at the end (on failure too); a folder given is kept" demo_folders
    run_suite nts "$(command -v php)" "$module"
    check "build the module with 16-byte stores only" variant_module narrow-stores -DRRD_SERIES_WIDE_STORES=0
    if [ -f "$root/.build/narrow-stores/modules/rrd.so" ]; then
        run_suite "nts, 16-byte stores" "$(command -v php)" "$root/.build/narrow-stores/modules/rrd.so" -- \
            "$root/tests/series"
    fi
    check "build the module on the engine's API only (-DRRD_ENGINE_LAYOUT=0)" variant_module engine-api -DRRD_ENGINE_LAYOUT=0
    if [ -f "$root/.build/engine-api/modules/rrd.so" ]; then
        check "the engine's-API build links no thread start; the other does" \
            layout_imports "$module" "$root/.build/engine-api/modules/rrd.so"
        # The whole suite (half a minute): the gate switches the series (tests/series), the info
        # lists (tests/graph/info*.phpt, the memory limit in tests/bailout) and the fiber's stack
        # (tests/security/fiber_stack.phpt), which the other tests reach too.
        run_suite "nts, the engine's API" "$(command -v php)" "$root/.build/engine-api/modules/rrd.so"
        # The two builds, of different code, installed over each other.
        check "make install over a running php-fpm: a new file renamed into place, no worker crashed; written in place, workers crash" \
            bash "$root/tests/install/over_fpm.sh" "$root" "$root/.build/engine-api"
    fi
    check "dashboard: scripts/dashboard.sh served, checked in headless Chromium" bash "$root/tests/dashboard/browser.sh" "$module"
}

# fuzz: the seeded, bounded fuzz run on Debian's engine (memcheck runs it under valgrind).
leg_fuzz() {
    main_module
    check "nts: fuzz run" fuzz_run "$(command -v php)" "$module"
}

# packages: package.xml lists every file and validates, composer.json agrees with it; the
# packed archive builds fresh and passes make test, and pecl installs it.
leg_packages() {
    log "packages"
    check "package.xml and composer.json" "$root/scripts/package.sh" check
    local package_dir archive
    package_dir=$(mktemp -d)
    check "pecl package" "$root/scripts/package.sh" pack "$package_dir"
    archive=$(ls "$package_dir"/rrd-*.tgz 2>/dev/null)
    check "the archive, fresh: phpize, configure, make, make test" "$root/scripts/package.sh" build "${archive:-none}"
    check "pecl install of the archive into a throwaway prefix, loaded; again over it, written in place; moved aside first, the old file untouched" "$root/scripts/package.sh" install "${archive:-none}"
    rm -rf "$package_dir"
}

# memcheck: with the engine's allocator off, every test that reaches real librrd (the
# stand-in's scripted results include lists no library would hand over), and the fuzz run.
leg_memcheck() {
    main_module
    need_packages valgrind || exit 1
    local real_tests
    mapfile -t real_tests < <(grep -L 'LD_PRELOAD' $(find "$root/tests" -name '*.phpt' | sort))
    # pcre.jit off, as for the fuzz run: memcheck cannot follow the code PCRE's JIT writes
    # (PHP 8.4's reads past the end of a subject in it).
    VALGRIND_OPTS="--leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
--suppressions=$root/tests/valgrind.supp --num-callers=40 --trace-children-skip=*/sh,*/bash,*/rrdtool,*/rrdcached,*/php*" \
        run_suite memcheck "$(command -v php)" "$module" -m -d pcre.jit=0 -- "${real_tests[@]}"
    check "memcheck: fuzz run" fuzz_memcheck "$(command -v php)" "$module"
}

# zts: the thread-safe debug engine: the suite (its leak reports fail a test), the fuzz run,
# and the module in the threads of an embedding host.
leg_zts() {
    if [ "$php_version" != 8.2 ]; then
        # scripts/zts-php.sh builds from Debian 12's php8.2 source package; this machine's
        # engine is another, whose thread-safe build the Debian 12 machine's run covers.
        echo "thread-safe debug engine: not built here: scripts/zts-php.sh builds PHP 8.2 from" \
            "Debian 12's source package, and this machine runs PHP $php_version; the test command on Debian 12 runs it"
        return
    fi
    log "thread-safe debug engine"
    local prefix zts_dir="$root/.build/zts"
    if ! prefix=$("$root/scripts/zts-php.sh"); then
        check "zts: build the debug ZTS engine" false
        return
    fi
    rm -rf "$zts_dir"
    mkdir -p "$zts_dir"
    copy_sources "$zts_dir"
    check "zts: build against the debug ZTS engine, no warnings" \
        build_module "$zts_dir" "$prefix/bin/phpize" "$prefix/bin/php-config"
    frame_checks zts "$prefix/bin/php" "$zts_dir/modules/rrd.so"
    run_suite zts "$prefix/bin/php" "$zts_dir/modules/rrd.so"
    check "zts: fuzz run" fuzz_run "$prefix/bin/php" "$zts_dir/modules/rrd.so"
    threads_legs "$prefix" "$zts_dir/modules/rrd.so"
}

# releases: each newer librrd release (RRD_RELEASES, default 1.8.0 1.9.0).
leg_releases() {
    system_librrd=$(pkg-config --modversion librrd)
    local version
    for version in ${RRD_RELEASES:-1.8.0 1.9.0}; do
        release_leg "$version"
    done
}

# debian13: the engine of Debian 13, PHP 8.4, in a Debian 13 root (scripts/debian13.sh),
# unless this machine is one; its checks are counted here.
leg_debian13() {
    if [ "$php_version" = 8.4 ]; then
        echo "debian13: not run: this machine runs Debian 13's PHP 8.4, which the other legs test"
        return
    fi
    local out n_pass n_fail n_skip
    out=$(mktemp)
    started_at=$started_at bash "$root/scripts/debian13.sh" | tee "$out"
    # Its last line: debian13: N passed, N failed, N skipped.
    read -r n_pass n_fail n_skip < <(awk '/^debian13: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$/ { p = $2; f = $4; s = $6 }
        END { print p + 0, f + 0, s + 0 }' "$out")
    grep -qE '^debian13: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$' "$out" || n_fail=$((n_fail + 1))
    passed=$((passed + n_pass)) failed=$((failed + n_fail)) skipped=$((skipped + n_skip))
    rm -f "$out"
}

# cluster: the module on one host of a bridge of network namespaces, rrdcached on another,
# with each release of librrd as client and as daemon (tests/cluster/leg.sh).
. "$root/tests/cluster/leg.sh"
. "$root/scripts/netns.sh"

all_legs=(sources nts fuzz packages memcheck zts releases debian13 cluster)
if [ $# -gt 0 ]; then
    legs=("$@")
else
    # Every leg; the RRD_SKIP_ settings leave some out (without valgrind the fuzz run runs
    # plain, once).
    legs=()
    for leg in "${all_legs[@]}"; do
        case $leg in
        sources) [ "${RRD_SKIP_SOURCE_CHECKS:-}" = 1 ] && continue ;;
        fuzz) [ "${RRD_SKIP_VALGRIND:-}" = 1 ] || continue ;;
        packages) [ "${RRD_SKIP_PACKAGES:-}" = 1 ] && continue ;;
        memcheck) [ "${RRD_SKIP_VALGRIND:-}" = 1 ] && continue ;;
        zts) [ "${RRD_SKIP_ZTS:-}" = 1 ] && continue ;;
        releases) [ "${RRD_SKIP_RELEASES:-}" = 1 ] && continue ;;
        debian13) [ "${RRD_SKIP_DEBIAN13:-}" = 1 ] && continue ;;
        esac
        legs+=("$leg")
    done
fi
for leg in "${legs[@]}"; do
    if ! [[ " ${all_legs[*]} " == *" $leg "* ]]; then
        echo "test.sh: no leg named $leg; the legs: ${all_legs[*]}" >&2
        exit 2
    fi
done

# php-parser for gen_stub.php, php-pear for the PECL package, strace for the fill threads' test,
# git for the list of the checkout's files, locales for the comma locales of tests/locale.
need_packages "${module_packages[@]}" rrdtool rrdcached binutils clang-format valgrind python3 php-parser php-pear strace git locales || exit 1
# tests/locale runs under de_DE.UTF-8 and fr_FR.UTF-8 (a decimal comma), made here when the
# machine lacks them: without them the tests skip, which fails the run. Enabled in
# /etc/locale.gen too, so that a later locale-gen keeps them.
has_locale() { [[ $'\n'"$(locale -a 2>/dev/null)"$'\n' == *$'\n'"$1".[Uu][Tt][Ff]8$'\n'* ]]; }
missing_locales=()
for locale_name in de_DE fr_FR; do
    has_locale "$locale_name" || missing_locales+=("$locale_name")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
    log "making the locales ${missing_locales[*]/%/.UTF-8}"
    for locale_name in "${missing_locales[@]}"; do
        [ -f /etc/locale.gen ] && sed -i "s/^# *\($locale_name\.UTF-8 UTF-8\)$/\1/" /etc/locale.gen
        localedef -i "$locale_name" -f UTF-8 "$locale_name.UTF-8" >/dev/null 2>&1
        has_locale "$locale_name" ||
            { echo "cannot make the locale $locale_name.UTF-8 (localedef, from the locales package, as root)" >&2; exit 1; }
    done
fi
log "PHP $(php -n -r 'echo PHP_VERSION;'), librrd $(pkg-config --modversion librrd); legs: ${legs[*]}"
for leg in "${legs[@]}"; do
    "leg_$leg"
done

echo "$passed passed, $failed failed, $skipped skipped"
# A skipped test is one that did not run: it fails the command too.
[ "$failed" -eq 0 ] && [ "$skipped" -eq 0 ]
