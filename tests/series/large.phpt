--TEST--
rrd_fetch and rrd_xport of a large frame: every key found, every value in place, the arrays usable
--EXTENSIONS--
rrd
--INI--
memory_limit=1G
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$db = test_dir() . '/large.rrd';
$rows = 300000; // large enough for the arrays' streaming path
$s = 1600000000;
rrd_create($db, ['--start', $s, '--step', 10, 'DS:a:GAUGE:20:U:U', 'DS:b:GAUGE:20:U:U',
    'DS:c:GAUGE:20:U:U', "RRA:AVERAGE:0.5:1:$rows"]);
$batch = [];
for ($i = 1; $i <= $rows; $i++) {
    $batch[] = ($s + 10 * $i) . ":$i:" . (2 * $i) . ':' . (-$i);
    if (count($batch) === 10000) {
        rrd_update($db, $batch);
        $batch = [];
    }
}

function check(string $label, array $columns, int $first): void
{
    global $rows, $s;
    $ok = true;
    foreach ($columns as $c => $series) {
        $n = count($series);
        $ok = $ok && $n >= $rows - 1 && array_key_first($series) === $first
            && array_key_last($series) === $first + 10 * ($n - 1);
        // Rows after the last update are unknown.
        for ($t = $first, $i = ($first - $s) / 10; $t < $first + 10 * $n; $t += 10, $i++) {
            $want = $i > $rows ? NAN : [$i, 2 * $i, -$i][$c];
            if (!array_key_exists($t, $series) || (is_nan($want) ? !is_nan($series[$t]) : $series[$t] != $want)) {
                $ok = false;
                echo "$label: column $c, key $t: ", var_export($series[$t] ?? null, true), " instead of $want\n";
                break;
            }
        }
        $ok = $ok && !isset($series[$first - 10]) && !isset($series[$first + 1]);
    }
    echo "$label: ", $ok ? 'all keys and values in place' : 'wrong', "\n";
    $copy = $columns[1];
    $copy[] = 'next';
    unset($copy[$first]);
    var_dump(array_key_last($copy) === array_key_last($columns[1]) + 1, count($copy) === count($columns[1]));
}

$f = rrd_fetch($db, ['AVERAGE', '--start', $s + 10, '--end', $s + 10 * $rows]);
check('fetch', array_values($f['data']), $s + 20);
$x = rrd_xport(['--start', $s + 10, '--end', $s + 10 * $rows, '--step', 10, '--maxrows', $rows,
    "DEF:a=$db:a:AVERAGE", "DEF:b=$db:b:AVERAGE", "DEF:c=$db:c:AVERAGE", 'XPORT:a', 'XPORT:b', 'XPORT:c']);
check('xport', array_column($x['data'], 'data'), $s + 20);
?>
--EXPECT--
fetch: all keys and values in place
bool(true)
bool(true)
xport: all keys and values in place
bool(true)
bool(true)
