--TEST--
Large fetch results are filled on at most min(usable cores, 4) threads, fewer when other tasks run, small ones on none (on the engine's own API, none at all); refused threads leave the result whole
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['strace' => 'strace', 'taskset' => 'util-linux', 'nm' => 'binutils'] as $program => $package) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $package)");
    }
}
?>
--INI--
memory_limit=1G
; PCRE's generated code reads memory that memcheck takes for uninitialised
pcre.jit=0
--FILE--
<?php
// SPDX-License-Identifier: MIT
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();

$db = "$dir/t.rrd";
$s = 1600000000;
$rows = 70000; // 4 sources: 13 MB of arrays
rrd_create($db, ['--start', $s, '--step', 10, 'DS:a:GAUGE:20:U:U', 'DS:b:GAUGE:20:U:U', 'DS:c:GAUGE:20:U:U',
    'DS:d:GAUGE:20:U:U', "RRA:AVERAGE:0.5:1:$rows"]);
$batch = [];
for ($i = 1; $i <= $rows; $i += 7) {
    $batch[] = ($s + 10 * $i) . ":$i:" . (2 * $i) . ':' . (-$i) . ':' . ($i % 13);
}
rrd_update($db, $batch);

// The child prints a digest of its fetch of the last $argv[2] rows.
file_put_contents("$dir/child.php", '<?php $r = rrd_fetch($argv[1], ["AVERAGE", "--start", '
    . ($s + 10 * $rows) . ' - 10 * $argv[2], "--end", ' . ($s + 10 * $rows) . ']);'
    . ' echo md5(serialize($r)), " ", count($r["data"]["a"]);');
function digest(int $tail): string
{
    global $db, $s, $rows;
    $r = rrd_fetch($db, ['AVERAGE', '--start', $s + 10 * $rows - 10 * $tail, '--end', $s + 10 * $rows]);
    return md5(serialize($r)) . ' ' . count($r['data']['a']);
}

// Only a build on the engine's array layout fills on threads, as they write that layout
// themselves; one on the engine's own API (module/engine_layout.h) starts none, and does not
// link pthread_create at all (the test command checks which build links it).
preg_match('~\s(/\S*/rrd\.so)$~m', file_get_contents('/proc/self/maps'), $m);
$threaded = preg_match('/^\s*U pthread_create\b/m',
    (string) shell_exec('nm -D --undefined-only ' . escapeshellarg($m[1]))) === 1;

// The cores this process may use, as a list.
preg_match('/^Cpus_allowed_list:\s*(\S+)/m', file_get_contents('/proc/self/status'), $m);
$cpus = [];
foreach (explode(',', $m[1]) as $range) {
    [$from, $to] = array_map('intval', explode('-', $range) + [1 => $range]);
    $cpus = array_merge($cpus, range($from, $to));
}

// The tasks the system runs at this moment, this process included (/proc/loadavg's
// fourth field), and its cores.
function running(): int
{
    return (int) explode(' ', (string) file_get_contents('/proc/loadavg'))[3];
}
$online = (int) shell_exec('getconf _NPROCESSORS_ONLN');

// strace counts the threads a child process starts, and refuses some (EAGAIN, as a system
// out of threads answers). The child takes no more threads than the other running tasks
// leave cores idle: only a run that finds the system quiet, before and after, must take
// them all, and one beside a busy loop on every core none.
$cases = [
    // label, cores asked for, rows, threads refused (strace's "when"), busy loops
    ['one core', 1, $rows, null, false],
    ['two cores', 2, $rows, null, false],
    ['six cores', 6, $rows, null, false],
    ['six cores, every thread refused', 6, $rows, '1+', false],
    ['six cores, the second thread refused', 6, $rows, '2', false],
    ['six cores, 3.6 MB of arrays', 6, 20000, null, false],
    ['six cores, every core of the system running a busy loop', 6, $rows, null, true],
];
// Other tasks may start between the two counts and the child's own reading of them, so a
// case whose threads are not those the counts allow is run again, up to 5 times: a build
// that never fills on threads, or always on all, fails every run.
foreach ($cases as [$label, $cores, $tail, $refuse, $busy]) {
    for ($attempt = 1; $attempt <= 5; $attempt++) {
        $use = array_slice($cpus, 0, $cores);
        $loops = [];
        for ($i = 0; $busy && $i < $online; $i++) {
            $loops[] = proc_open(['sh', '-c', 'while :; do :; done'], [], $pipes);
        }
        if ($loops) {
            usleep(300000);
        }
        $log = "$dir/strace-" . md5($label) . '.log';
        $before = running();
        $got = shell_exec('taskset -c ' . implode(',', $use) . ' strace -f -qq -e trace=clone,clone3 '
            . ($refuse !== null ? "-e inject=clone3:error=EAGAIN:when=$refuse " : '') . '-o ' . escapeshellarg($log)
            . ' ' . php_with_module() . ' ' . escapeshellarg("$dir/child.php") . ' ' . escapeshellarg($db) . " $tail 2>&1");
        // Quiet: the others leave more cores idle than the child may use, with a task to spare.
        $quiet = max($before, running()) + count($use) + 1 <= $online;
        foreach ($loops as $loop) {
            proc_terminate($loop, 9);
            proc_close($loop);
        }
        $asked = preg_match_all('/^\d+\s+clone3?\(/m', (string) file_get_contents($log));
        $refused = substr_count((string) file_get_contents($log), '(INJECTED)');
        $want = $threaded && $tail === $rows && !$busy ? min(count($use), 4) - 1 : 0;
        $as_expected = $quiet || $busy ? $asked === $want : $asked <= $want;
        if ($as_expected) {
            break;
        }
    }
    $want_refused = $refuse === null ? 0 : ($refuse === '1+' ? $asked : max(min($asked, 2) - 1, 0));
    printf("%s: %s, %s, %s\n", $label, $as_expected ? 'threads as expected' : "$asked thread(s) instead of $want",
        $refused === $want_refused ? 'refusals as injected' : "$refused refused instead of $want_refused",
        $got === digest($tail) ? 'result the same' : "result differs: $got");
}
?>
--EXPECT--
one core: threads as expected, refusals as injected, result the same
two cores: threads as expected, refusals as injected, result the same
six cores: threads as expected, refusals as injected, result the same
six cores, every thread refused: threads as expected, refusals as injected, result the same
six cores, the second thread refused: threads as expected, refusals as injected, result the same
six cores, 3.6 MB of arrays: threads as expected, refusals as injected, result the same
six cores, every core of the system running a busy loop: threads as expected, refusals as injected, result the same
