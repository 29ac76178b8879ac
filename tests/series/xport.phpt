--TEST--
rrd_xport on a real file: legends and columns from DEF, CDEF and XPORT; start one step on
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$db = test_dir() . '/x.rrd';
$s = 1699999800;
rrd_create($db, ['--start', $s, '--step', 300, 'DS:in:GAUGE:600:U:U', 'DS:out:GAUGE:600:U:U',
    'RRA:AVERAGE:0.5:1:20']);
rrd_update($db, [($s + 300) . ':1:10', ($s + 600) . ':2:U', ($s + 900) . ':3:30']);

$r = rrd_xport(['--start', $s, '--end', $s + 900, '--step', 300,
    "DEF:i=$db:in:AVERAGE", "DEF:o=$db:out:AVERAGE", 'CDEF:sum=i,o,+',
    'XPORT:i:Incoming', 'XPORT:sum:Total', 'XPORT:i:Incoming']);
echo implode(',', array_keys($r)), "\n";
printf("start=+%d end=+%d step=%d\n", $r['start'] - $s, $r['end'] - $s, $r['step']);
var_dump(array_keys($r['data']));
foreach ($r['data'] as $column) {
    echo implode(',', array_keys($column)), ' ', $column['legend'], ':';
    foreach ($column['data'] as $t => $v) {
        echo ' ', is_int($t) ? '+' . ($t - $s) : "string $t", '=', is_nan($v) ? 'NaN' : $v;
    }
    echo "\n";
}

echo "-- failures: the fixed text without a line break, false, librrd's message\n";
rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(rrd_xport(["DEF:i=$db:in:AVERAGE"]));
echo rrd_error(), "\n";
var_dump(rrd_xport(['XPORT:nothing:x']));
echo rrd_error(), "\n";
echo "-- an empty options array\n";
var_dump(rrd_xport([]));
try {
    rrd_xport("DEF:i=$db:in:AVERAGE");
} catch (TypeError $e) {
    echo $e->getMessage(), "\n";
}
?>
--EXPECTF--
start,end,step,data
start=+300 end=+900 step=300
array(3) {
  [0]=>
  int(0)
  [1]=>
  int(1)
  [2]=>
  int(2)
}
legend,data Incoming: +300=1 +600=2 +900=3
legend,data Total: +300=11 +600=NaN +900=33
legend,data Incoming: +300=1 +600=2 +900=3
-- failures: the fixed text without a line break, false, librrd's message
rrd_xport failedbool(false)
no XPORT found, nothing to do
rrd_xport failedbool(false)
nothing is not a vname nor a number
-- an empty options array

Warning: cannot allocate arguments options in %s on line %d
bool(false)
rrd_xport(): Argument #1 ($options) must be of type array, string given
