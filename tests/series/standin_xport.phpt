--TEST--
rrd_xport with results real librrd never gives: empty parts, times before 1970, a step of 0
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start();

function show($r) {
    echo "start={$r['start']} end={$r['end']} step={$r['step']} data=";
    echo $r['data'] === null ? 'null' : json_encode(array_map(function ($column) {
        return [$column['legend'] => array_map(fn ($v) => is_nan($v) ? 'NaN' : $v, $column['data'])];
    }, $r['data']));
    echo "\n";
}

$max = PHP_INT_MAX;
$cases = [
    'two columns, the same legend twice, NaN kept' => ['set start 1000', 'set end 1600', 'set step 300',
        'set legend_v in in', 'set data 1 nan 2 20'],
    'end before the first row: start after end' => ['set start 1000', 'set end 1200', 'set step 300',
        'set legend_v a', 'set data 1'],
    'times before 1970' => ['set start -1200', 'set end -300', 'set step 300', 'set legend_v a',
        'set data 1 2 3'],
    'a step of 0' => ['set start 1000', 'set end 1600', 'set step 0', 'set legend_v a', 'set data 1 2'],
    'a column count of 0 with a block' => ['set start 1000', 'set end 1600', 'set step 300',
        'set legend_v a', 'set col_cnt 0', 'set data 1 2'],
    'a null value block, legends returned' => ['set start 1000', 'set end 1600', 'set step 300',
        'set legend_v a b', 'set data null'],
    'a null legend list with a block' => ['set start 1000', 'set end 1600', 'set step 300',
        'set legend_v null', 'set col_cnt 1', 'set data 1 2'],
    'start near the 64-bit limit' => ['set start ' . ($max - 700), "set end $max", 'set step 300',
        'set legend_v a', 'set data 7 8'],
    'times past 2106' => ['set start 4294967000', 'set end 4294967600', 'set step 300', 'set legend_v a',
        'set data 1 2'],
];
foreach ($cases as $label => $script) {
    echo "-- $label\n";
    standin_script(array_map(fn ($line) => "rrd_xport $line", array_merge(['return 0'], $script)));
    show(rrd_xport(['DEF:a=db.rrd:a:AVERAGE', 'XPORT:a']));
}
echo "-- librrd receives no file slot\n";
standin_print_calls();
?>
--EXPECT--
-- two columns, the same legend twice, NaN kept
start=1300 end=1600 step=300 data=[{"in":{"1300":1,"1600":2}},{"in":{"1300":"NaN","1600":20}}]
-- end before the first row: start after end
start=1300 end=1200 step=300 data=[{"a":[]}]
-- times before 1970
start=-900 end=-300 step=300 data=[{"a":{"-900":1,"-600":2,"-300":3}}]
-- a step of 0
start=1000 end=1600 step=0 data=[{"a":[]}]
-- a column count of 0 with a block
start=1300 end=1600 step=300 data=[]
-- a null value block, legends returned
start=1300 end=1600 step=300 data=null
-- a null legend list with a block
start=1300 end=1600 step=300 data=[{"":{"1300":1,"1600":2}}]
-- start near the 64-bit limit
start=9223372036854775407 end=9223372036854775807 step=300 data=[{"a":{"9223372036854775407":7,"9223372036854775707":8}}]
-- times past 2106
start=4294967300 end=4294967600 step=300 data=[{"a":{"4294967300":1,"4294967600":2}}]
-- librrd receives no file slot
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
rrd_xport "argc=3" "xport" "DEF:a=db.rrd:a:AVERAGE" "XPORT:a"
