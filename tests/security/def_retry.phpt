--TEST--
open_basedir tests the file librrd reads for a DEF: after its second reading (a key whose first byte it changes becomes "end" or "start"), and the first 1023 bytes of a name, all of it librrd keeps
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// Not test_dir(): its removal at shutdown would be refused once open_basedir is tightened.
$base = sys_get_temp_dir() . '/rrd-test-def-retry-' . md5(__DIR__);
remove_tree($base);
mkdir($base);
foreach (['in' => 5, 'out' => 777] as $dir => $value) {
    mkdir("$base/$dir");
    make_database("$base/$dir/db.rrd");
    rrd_update("$base/$dir/db.rrd", ["1700000300:$value", "1700000600:$value"]);
}
$in = "$base/in";
$out = "$base/out/db.rrd";
chdir($in); // the usual web set-up: the working directory inside the allowed tree
$window = ['--start', 1700000000, '--end', 1700000600];
// librrd's first reading fails ("\xE5nd" is no key it knows, so the DEF's fields take the
// wrong places); it then adds 128 to that key's first byte, which makes it "end" or
// "start", and the second reading takes the file from the field after it.
// librrd keeps the first 1023 bytes of a DEF's file: here a link inside to the outside file,
// while the whole text names a file inside that does not exist.
symlink($out, "$in/ab");
$first = "$in/" . str_repeat('/', 1023 - strlen("$in/ab")) . 'ab';
$attacks = [
    'end' => "DEF:\xE5nd=1700000600:v=$out:value:AVERAGE",
    'start' => "DEF:\xF3tart=1700000000:v=$out:value:AVERAGE",
    '1023 bytes' => "DEF:v={$first}c.rrd:value:AVERAGE",
];
$calls = [
    'rrd_xport' => fn ($def) => ($r = rrd_xport(array_merge($window, [$def, 'XPORT:v']))) === false
        ? false : max(array_filter($r['data'][0]['data'], fn ($v) => !is_nan($v))),
    'rrd_graph with PRINT' => fn ($def) => ($r = rrd_graph("$in/g.png", array_merge($window, [$def, 'PRINT:v:MAX:%.0lf', 'LINE1:v#ff0000'])))
        === false ? false : (float) $r['calcpr'][0],
    'RRDGraph::saveVerbose' => function ($def) use ($in, $window) {
        $g = new RRDGraph("$in/g.png");
        $g->setOptions(array_merge($window, [$def, 'PRINT:v:MAX:%.0lf', 'LINE1:v#ff0000']));
        return ($r = $g->saveVerbose()) === false ? false : (float) $r['print[0]'];
    },
];

echo "-- without open_basedir: librrd reads the outside file's value\n";
foreach ($attacks as $key => $def) {
    foreach ($calls as $label => $call) {
        echo "$key, $label: ", var_export($call($def), true), "\n";
    }
}

function single_slashes(string $text): string
{
    while (str_contains($text, '//')) {
        $text = str_replace('//', '/', $text);
    }
    return $text;
}
ini_set('open_basedir', "$in:" . dirname(__DIR__));
echo "-- with open_basedir: refused\n";
foreach ($attacks as $key => $def) {
    foreach ($calls as $label => $call) {
        echo "$key, $label: ", var_export(@$call($def), true), ': ',
            single_slashes(str_replace($base, 'BASE', error_get_last()['message'] ?? 'no warning')), "\n";
        error_clear_last();
    }
}
?>
--CLEAN--
<?php
require __DIR__ . '/../fixtures.inc';
remove_tree(sys_get_temp_dir() . '/rrd-test-def-retry-' . md5(__DIR__));
?>
--EXPECTF--
-- without open_basedir: librrd reads the outside file's value
end, rrd_xport: 777.0
end, rrd_graph with PRINT: 777.0
end, RRDGraph::saveVerbose: 777.0
start, rrd_xport: 777.0
start, rrd_graph with PRINT: 777.0
start, RRDGraph::saveVerbose: 777.0
1023 bytes, rrd_xport: 777.0
1023 bytes, rrd_graph with PRINT: 777.0
1023 bytes, RRDGraph::saveVerbose: 777.0
-- with open_basedir: refused
end, rrd_xport: false: rrd_xport(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:%s)
end, rrd_graph with PRINT: false: rrd_graph(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:%s)
end, RRDGraph::saveVerbose: false: RRDGraph::saveVerbose(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:%s)
start, rrd_xport: false: rrd_xport(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:%s)
start, rrd_graph with PRINT: false: rrd_graph(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:%s)
start, RRDGraph::saveVerbose: false: RRDGraph::saveVerbose(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:%s)
1023 bytes, rrd_xport: false: rrd_xport(): open_basedir restriction in effect. File(BASE/in/ab) is not within the allowed path(s): (BASE/in:%s)
1023 bytes, rrd_graph with PRINT: false: rrd_graph(): open_basedir restriction in effect. File(BASE/in/ab) is not within the allowed path(s): (BASE/in:%s)
1023 bytes, RRDGraph::saveVerbose: false: RRDGraph::saveVerbose(): open_basedir restriction in effect. File(BASE/in/ab) is not within the allowed path(s): (BASE/in:%s)
