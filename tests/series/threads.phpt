--TEST--
Large fetch results are filled on at most min(usable cores, 4) threads, small ones on none; refused threads leave the result whole
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['strace' => 'strace', 'taskset' => 'util-linux'] as $program => $package) {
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

// The cores this process may use, as a list.
preg_match('/^Cpus_allowed_list:\s*(\S+)/m', file_get_contents('/proc/self/status'), $m);
$cpus = [];
foreach (explode(',', $m[1]) as $range) {
    [$from, $to] = array_map('intval', explode('-', $range) + [1 => $range]);
    $cpus = array_merge($cpus, range($from, $to));
}

// strace counts the threads a child process starts, and refuses some (EAGAIN, as a system
// out of threads answers).
$cases = [
    // label, cores asked for, rows, threads refused (strace's "when")
    ['one core', 1, $rows, null],
    ['two cores', 2, $rows, null],
    ['six cores', 6, $rows, null],
    ['six cores, every thread refused', 6, $rows, '1+'],
    ['six cores, the second thread refused', 6, $rows, '2'],
    ['six cores, 3.6 MB of arrays', 6, 20000, null],
];
foreach ($cases as [$label, $cores, $tail, $refuse]) {
    $use = array_slice($cpus, 0, $cores);
    $log = "$dir/strace-" . md5($label) . '.log';
    $got = shell_exec('taskset -c ' . implode(',', $use) . ' strace -f -qq -e trace=clone,clone3 '
        . ($refuse !== null ? "-e inject=clone3:error=EAGAIN:when=$refuse " : '') . '-o ' . escapeshellarg($log)
        . ' ' . php_with_module() . ' ' . escapeshellarg("$dir/child.php") . ' ' . escapeshellarg($db) . " $tail 2>&1");
    $asked = preg_match_all('/^\d+\s+clone3?\(/m', (string) file_get_contents($log));
    $refused = substr_count((string) file_get_contents($log), '(INJECTED)');
    $want = $tail === $rows ? min(count($use), 4) - 1 : 0;
    $want_refused = $refuse === null ? 0 : ($refuse === '1+' ? $want : min($want - 1, 1));
    printf("%s: %s, %s, %s\n", $label, $asked === $want ? 'threads as expected' : "$asked thread(s) instead of $want",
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
