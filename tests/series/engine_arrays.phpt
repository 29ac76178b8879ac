--TEST--
rrd_fetch and rrd_xport arrays behave as arrays built by the engine: lookups, appends, rehash, serialize, ksort
--EXTENSIONS--
rrd
--INI--
memory_limit=1G
--FILE--
<?php
// SPDX-License-Identifier: MIT
require __DIR__ . '/../fixtures.inc';

// Each series array is compared with one that PHP builds key by key ($a[$t] = $v) from the
// frame. Steps that share factors of two with the hash size put several keys in a slot
// (65536: every key in one chain); sizes sit around the table's powers of two; 5 and 9
// sources fill more columns at once than the others (9: a group of 8, then one); the last
// case is large enough to be filled on several threads. A build on the engine's own API
// (module/engine_layout.h) runs this test too: its arrays must be the same.
$cases = [
    // step, rows, sources
    [300, 1, 1],
    [300, 7, 2],
    [300, 8, 1],
    [300, 9, 3],
    [60, 1023, 1],
    [60, 1024, 2],
    [60, 1025, 1],
    [60, 600, 5],
    [300, 100, 9],
    [1, 4097, 1],
    [1024, 1000, 2],
    [65536, 600, 1],
    [86400, 5000, 1],
    [7, 262145, 1],
];

// The keys PHP would give: the frame's timestamps, inserted one by one.
function engine_built(array $series, int $first, int $step, int $rows): array
{
    $built = [];
    for ($i = 0, $t = $first; $i < $rows; $i++, $t += $step) {
        $built[$t] = array_key_exists($t, $series) ? $series[$t] : 'missing';
    }
    return $built;
}

// The memory a copy of an array takes (written to, so that the engine copies it): the same
// for two arrays of one layout, packed or hashed, and one table size.
function copy_size(array $a): int
{
    $before = memory_get_usage();
    $copy = $a;
    $copy[array_key_first($a)] = 0.0;
    return memory_get_usage() - $before;
}

function same(array $a, array $b): bool
{
    return serialize($a) === serialize($b);
}

// Differences between a module array and the engine's, or an empty list.
function compare(array $m, array $p, int $step): array
{
    $wrong = [];
    if (!same($m, $p)) {
        $wrong[] = 'contents or order';
    }
    $keys = array_keys($p);
    foreach ($keys as $k) {
        if (!isset($m[$k]) || ($step > 1 && (isset($m[$k + 1]) || isset($m[$k - 1])))) {
            $wrong[] = "lookup near $k";
            break;
        }
    }
    if ($keys && (isset($m[$keys[0] - $step]) || isset($m[end($keys) + $step]))) {
        $wrong[] = 'a key outside the frame';
    }
    if ($keys && copy_size($m) !== copy_size($p)) {
        $wrong[] = 'layout (' . copy_size($m) . ' bytes a copy, not ' . copy_size($p) . ')';
    }
    // The large case, filled on several threads with streaming stores, is checked for
    // contents and lookups; what follows works on the arrays as the engine finds them,
    // whatever their size, and is checked on the others.
    if (count($p) > 100000) {
        return $wrong;
    }
    if (!same(unserialize(serialize($m)), $p)) {
        $wrong[] = 'unserialize';
    }
    $mr = $m;
    $pr = $p;
    krsort($mr);
    krsort($pr);
    ksort($mr);
    if (!same($mr, $p) || array_keys($pr) !== array_reverse($keys)) {
        $wrong[] = 'ksort';
    }
    // Appends, deletions and enough new keys to grow and rehash the table.
    $mutate = function (array $a) use ($keys, $step): array {
        $a[] = 'appended';
        foreach ($keys as $j => $k) {
            if ($j % 3 === 1) {
                unset($a[$k]);
            }
        }
        $base = ($keys ? end($keys) : 0) + 1;
        for ($j = 0; $j <= count($keys); $j++) {
            $a[$base + 2 * $j * $step] = $j;
        }
        $a[] = 'last';
        return $a;
    };
    $mc = $mutate($m);
    $pc = $mutate($p);
    if (!same($mc, $pc)) {
        $wrong[] = 'after appends, deletions and growth';
    }
    foreach (array_keys($pc) as $k) {
        if (!array_key_exists($k, $mc)) {
            $wrong[] = "lookup of $k after growth";
            break;
        }
    }
    return $wrong;
}

$dir = test_dir();
foreach ($cases as $n => [$step, $rows, $sources]) {
    $db = "$dir/case$n.rrd";
    $s = 1600000000 - 1600000000 % $step;
    $ds = [];
    for ($i = 0; $i < $sources; $i++) {
        $ds[] = "DS:s$i:GAUGE:" . (2 * $step) . ':U:U';
    }
    rrd_create($db, array_merge(['--start', $s, '--step', $step], $ds, ['RRA:AVERAGE:0.5:1:' . ($rows + 10)]));
    $updates = [];
    for ($i = 1; $i <= min($rows, 50); $i++) {
        $updates[] = ($s + $i * $step) . str_repeat(':' . ($i * 1.5), $sources);
    }
    rrd_update($db, $updates);

    $f = rrd_fetch($db, ['AVERAGE', '--start', $s, '--end', $s + ($rows - 1) * $step]);
    $frows = intdiv($f['end'] - $f['start'], $step);
    $wrong = [];
    foreach ($f['data'] as $name => $series) {
        foreach (compare($series, engine_built($series, $f['start'] + $step, $step, $frows), $step) as $w) {
            $wrong[] = "fetch $name: $w";
        }
    }
    $defs = [];
    for ($i = 0; $i < $sources; $i++) {
        $defs[] = "DEF:v$i=$db:s$i:AVERAGE";
        $defs[] = "XPORT:v$i:s$i";
    }
    $x = rrd_xport(array_merge(['--start', $s, '--end', $s + $rows * $step, '--step', $step,
        '--maxrows', $rows + 10], $defs));
    $xrows = intdiv($x['end'] - $x['start'], $step) + 1;
    foreach ($x['data'] as $c => $column) {
        foreach (compare($column['data'], engine_built($column['data'], $x['start'], $x['step'], $xrows), $step) as $w) {
            $wrong[] = "xport $c: $w";
        }
    }
    printf("step %d, %d rows (fetch %d, export %d), %d sources: %s\n", $step, $rows, $frows, $xrows, $sources,
        $wrong ? implode('; ', $wrong) : 'same');
}
?>
--EXPECT--
step 300, 1 rows (fetch 1, export 1), 1 sources: same
step 300, 7 rows (fetch 7, export 7), 2 sources: same
step 300, 8 rows (fetch 8, export 8), 1 sources: same
step 300, 9 rows (fetch 9, export 9), 3 sources: same
step 60, 1023 rows (fetch 1023, export 1023), 1 sources: same
step 60, 1024 rows (fetch 1024, export 1024), 2 sources: same
step 60, 1025 rows (fetch 1025, export 1025), 1 sources: same
step 60, 600 rows (fetch 600, export 600), 5 sources: same
step 300, 100 rows (fetch 100, export 100), 9 sources: same
step 1, 4097 rows (fetch 4097, export 4097), 1 sources: same
step 1024, 1000 rows (fetch 1000, export 1000), 2 sources: same
step 65536, 600 rows (fetch 600, export 600), 1 sources: same
step 86400, 5000 rows (fetch 5000, export 5000), 1 sources: same
step 7, 262145 rows (fetch 262145, export 262145), 1 sources: same
