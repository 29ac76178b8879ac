--TEST--
rrd_fetch on a real file: frame, integer timestamp keys, values by position, NaN kept
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$db = test_dir() . '/f.rrd';
$s = 1699999800; // a multiple of the step, so rows are stored as given
rrd_create($db, ['--start', $s, '--step', 300, 'DS:in:GAUGE:600:U:U', 'DS:out:GAUGE:600:U:U',
    'DS:123:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:20']);
rrd_update($db, [($s + 300) . ':1:10:100', ($s + 600) . ':2:U:200', ($s + 900) . ':3:30:U']);

$r = rrd_fetch($db, ['AVERAGE', '--start', $s, '--end', $s + 900]);
echo implode(',', array_keys($r)), "\n";
printf("start=+%d end=+%d step=%d\n", $r['start'] - $s, $r['end'] - $s, $r['step']);
echo 'sources: ', implode(',', array_map('var_export', array_keys($r['data']), [true, true, true])), "\n";
foreach ($r['data'] as $name => $series) {
    echo "$name:";
    foreach ($series as $t => $v) {
        echo ' ', is_int($t) ? '+' . ($t - $s) : "string $t", '=', is_nan($v) ? 'NaN' : $v;
    }
    echo "\n";
}
var_dump(is_float($r['data']['in'][$s + 300]));

echo "-- failures: false and librrd's message, a pending error cleared first\n";
rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(rrd_fetch($db, ['NOSUCHCF']), rrd_error());
var_dump(rrd_fetch(test_dir() . '/none.rrd', ['AVERAGE']));
echo str_replace(test_dir(), 'DIR', rrd_error()), "\n";
rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(@rrd_fetch($db, []));
echo str_replace(test_dir(), 'DIR', rrd_error()), "\n";
try {
    rrd_fetch($db);
} catch (ArgumentCountError $e) {
    echo $e->getMessage(), "\n";
}
?>
--EXPECT--
start,end,step,data
start=+0 end=+1200 step=300
sources: 'in','out',123
in: +300=1 +600=2 +900=3 +1200=NaN
out: +300=10 +600=NaN +900=30 +1200=NaN
123: +300=100 +600=200 +900=NaN +1200=NaN
bool(true)
-- failures: false and librrd's message, a pending error cleared first
bool(false)
string(41) "unknown consolidation function 'NOSUCHCF'"
bool(false)
opening 'DIR/none.rrd': No such file or directory
bool(false)
opening 'DIR/none.rrd': No such file or directory
rrd_fetch() expects exactly 2 arguments, 1 given
