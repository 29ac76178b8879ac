--TEST--
rrd_graph and rrd_info with results real librrd never gives; what librrd receives
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start();
// librrd draws nothing here: the image it would have made is there.
$png = test_dir() . '/g.png';
touch($png);

echo "-- graph results\n";
$cases = [
    'a null list' => ['set prdata null', 'set xsize 400', 'set ysize 100'],
    'a list whose first entry is null' => ['set prdata ~ lost', 'set xsize 400', 'set ysize 100'],
    'texts up to the null entry' => ['set prdata one two\sthree', 'set xsize 1', 'set ysize 2'],
    'a negative size' => ['set prdata null', 'set xsize -3', 'set ysize -2147483648'],
];
foreach ($cases as $label => $script) {
    standin_script(array_map(fn ($line) => "rrd_graph $line", array_merge(['return 0'], $script)));
    echo "$label: ", json_encode(rrd_graph($png, ['x'])), "\n";
}
standin_calls();

echo "-- what librrd receives: keys play no part; an empty file name leaves no slot\n";
standin_script(['rrd_graph return 0']);
rrd_graph($png, ['b' => '--width', 'a' => 300, 'DEF:x=a.rrd:x:AVERAGE']);
rrd_graph($png, ['--width', 300, 'DEF:x=a.rrd:x:AVERAGE']);
rrd_graph('', ['--width', 300]);
standin_print_calls([$png => 'g.png']);

echo "-- info nodes\n";
$count = 2 ** 31 + 5;
standin_script([
    'rrd_info return 0',
    'rrd_info node value 0 1.5',
    'rrd_info node unknown 0 nan',
    'rrd_info node count 1 ' . $count,
    'rrd_info node huge 1 18446744073709551615',
    'rrd_info node text 2 some\stext',
    'rrd_info node minus 3 -1',
    'rrd_info node blob 4 a\0b\0c',
    'rrd_info node empty 4',
    'rrd_info node strange 7 1',
    'rrd_info node negative -1 1',
    'rrd_info node 42 3 7',
    'rrd_info node value 2 later',
    'rrd_info node last 3 2147483647',
]);
$info = rrd_info('db.rrd');
foreach ($info as $k => $v) {
    echo var_export($k, true), ' => ', get_debug_type($v), ' ', json_encode(is_float($v) && is_nan($v) ? 'NaN' : $v), "\n";
}
var_dump($info['blob'] === "a\0b\0c", strlen($info['blob']));

echo "-- info receives a fixed vector, an empty file name included\n";
rrd_info('');
standin_print_calls([$png => 'g.png']);
standin_script(['rrd_info return null', 'rrd_info error scripted']);
var_dump(rrd_info('db.rrd'), rrd_error());
standin_print_calls([$png => 'g.png']);
?>
--EXPECT--
-- graph results
a null list: {"xsize":400,"ysize":100,"calcpr":null}
a list whose first entry is null: {"xsize":400,"ysize":100,"calcpr":[]}
texts up to the null entry: {"xsize":1,"ysize":2,"calcpr":["one","two three"]}
a negative size: {"xsize":-3,"ysize":-2147483648,"calcpr":null}
-- what librrd receives: keys play no part; an empty file name leaves no slot
rrd_graph "argc=5" "graph" "g.png" "--width" "300" "DEF:x=a.rrd:x:AVERAGE"
rrd_graph "argc=5" "graph" "g.png" "--width" "300" "DEF:x=a.rrd:x:AVERAGE"
rrd_graph "argc=3" "graph" "--width" "300"
-- info nodes
'value' => string "later"
'unknown' => float "NaN"
'count' => int 2147483653
'huge' => int 9223372036854775807
'text' => string "some text"
'minus' => int -1
'blob' => string "a\u0000b\u0000c"
'empty' => string ""
42 => int 7
'last' => int 2147483647
bool(true)
int(5)
-- info receives a fixed vector, an empty file name included
rrd_info "argc=2" "info" "db.rrd"
rrd_info_free "list"
rrd_info "argc=2" "info" ""
rrd_info_free "list"
bool(false)
string(8) "scripted"
rrd_info "argc=2" "info" "db.rrd"
