--TEST--
rrd_fetch with results real librrd never gives: empty parts, a step of 0, times near the 64-bit limit
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start();

function show($r) {
    if (!is_array($r)) {
        var_dump($r);
        return;
    }
    echo "start={$r['start']} end={$r['end']} step={$r['step']} data=";
    echo $r['data'] === null ? 'null' : json_encode(array_map(function ($series) {
        return array_map(fn ($v) => is_nan($v) ? 'NaN' : $v, $series);
    }, $r['data']));
    echo "\n";
}

$max = PHP_INT_MAX;
$cases = [
    'three rows, two sources, NaN kept' => ['set start 1000', 'set end 1900', 'set step 300',
        'set ds_namv a b', 'set data 1 10 2 nan 3 30 99 99'],
    'end before the first row' => ['set start 1000', 'set end 1100', 'set step 300',
        'set ds_namv a b', 'set data 1 2'],
    'a step of 0' => ['set start 1000', 'set end 1900', 'set step 0', 'set ds_namv a', 'set data 1 2 3'],
    'a count of 0' => ['set start 1000', 'set end 1900', 'set step 300', 'set ds_namv a', 'set ds_cnt 0',
        'set data 1 2 3'],
    'a null name list' => ['set start 1000', 'set end 1900', 'set step 300', 'set ds_namv null',
        'set ds_cnt 2', 'set data 1 2 3 4 5 6'],
    'a null value block' => ['set start 1000', 'set end 1900', 'set step 300', 'set ds_namv a b',
        'set data null'],
    'start near the 64-bit limit' => ['set start ' . ($max - 700), "set end $max", 'set step 300',
        'set ds_namv a', 'set data 7 8'],
    'the whole range up to the limit, a step past it' => ['set start ' . ($max - 10), "set end $max",
        'set step 9223372036854775807', 'set ds_namv a', 'set data 1'],
    'times past 2106 and before 1970' => ['set start 4294967000', 'set end 4294967600', 'set step 300',
        'set ds_namv a', 'set data 1 2'],
    'names that collide, a numeric name' => ['set start 0', 'set end 600', 'set step 300',
        'set ds_namv x 42 x', 'set data 1 2 3 4 5 6'],
];
foreach ($cases as $label => $script) {
    echo "-- $label\n";
    standin_script(array_map(fn ($line) => "rrd_fetch $line", array_merge(['return 0'], $script)));
    show(rrd_fetch('db.rrd', ['AVERAGE', '-s', -3600]));
}
standin_calls();

echo "-- librrd's failure\n";
standin_script(['rrd_fetch return -1', 'rrd_fetch error scripted failure', 'rrd_fetch set ds_namv a']);
show(rrd_fetch('db.rrd', ['AVERAGE', 'x' => 5]));
var_dump(rrd_error());
standin_print_calls();
?>
--EXPECT--
-- three rows, two sources, NaN kept
start=1000 end=1900 step=300 data={"a":{"1300":1,"1600":2,"1900":3},"b":{"1300":10,"1600":"NaN","1900":30}}
-- end before the first row
start=1000 end=1100 step=300 data={"a":[],"b":[]}
-- a step of 0
start=1000 end=1900 step=0 data={"a":[]}
-- a count of 0
start=1000 end=1900 step=300 data=null
-- a null name list
start=1000 end=1900 step=300 data=null
-- a null value block
start=1000 end=1900 step=300 data=null
-- start near the 64-bit limit
start=9223372036854775107 end=9223372036854775807 step=300 data={"a":{"9223372036854775407":7,"9223372036854775707":8}}
-- the whole range up to the limit, a step past it
start=9223372036854775797 end=9223372036854775807 step=9223372036854775807 data={"a":[]}
-- times past 2106 and before 1970
start=4294967000 end=4294967600 step=300 data={"a":{"4294967300":1,"4294967600":2}}
-- names that collide, a numeric name
start=0 end=600 step=300 data={"x":{"300":3,"600":6},"42":{"300":2,"600":5}}
-- librrd's failure
bool(false)
string(16) "scripted failure"
rrd_fetch "argc=4" "fetch" "db.rrd" "AVERAGE" "5"
