--TEST--
open_basedir covers the RRD files named inside graph, export and create options
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// Not test_dir(): its removal at shutdown would be refused once open_basedir is tightened.
// One of its own per run (other runs of the suite may be under way), removed at shutdown by
// a program that open_basedir does not bind.
$base = sys_get_temp_dir() . '/rrd-test-named-files-' . getmypid();
remove_tree($base);
mkdir($base);
register_shutdown_function(fn () => exec('rm -rf ' . escapeshellarg($base)));
$in = "$base/in";
$colon = "$in/a:b"; // a folder whose name holds a colon
$out = "$base/out";
foreach ([$in, $colon, $out] as $dir) {
    mkdir($dir);
    make_database("$dir/db.rrd");
    rrd_update("$dir/db.rrd", ['1700000300:5']);
}
$window = ['--start', 1700000000, '--end', 1700000600];
$definitions = ['DS:value:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:12'];
$def = fn ($file) => 'DEF:v=' . str_replace(':', '\:', $file) . ':value:AVERAGE';
$graph = fn ($file) => rrd_graph("$in/g.png", array_merge($window, [$def($file), 'LINE1:v#ff0000']));
$xport = fn ($file) => rrd_xport(array_merge($window, [$def($file), 'XPORT:v']));

echo "-- without open_basedir nothing is checked\n";
var_dump(is_array($graph("$out/db.rrd")), is_array($xport("$out/db.rrd")), rrd_create("$in/c.rrd", ['--source', "$out/db.rrd", ...$definitions]));

// Relative to the working directory, which librrd resolves against.
$relative = fn ($file) => str_repeat('../', substr_count(rtrim(getcwd(), '/'), '/')) . ltrim($file, '/');
ini_set('open_basedir', "$in:" . dirname(__DIR__));

echo "-- inside: allowed, also relative and with an escaped colon\n";
var_dump(is_array($graph("$in/db.rrd")), is_array($graph($relative("$in/db.rrd"))), is_array($graph("$colon/db.rrd")),
    is_array($xport("$colon/db.rrd")), rrd_create("$in/c2.rrd", ['--source', $relative("$in/db.rrd"), ...$definitions]));
$g = new RRDGraph("$in/g.png");
$g->setOptions(array_merge($window, [$def("$in/db.rrd"), 'LINE1:v#ff0000']));
var_dump(is_array($g->save()), is_array($g->saveVerbose()));

echo "-- outside: refused, librrd not called, a pending error kept\n";
rrd_update("$in/none.rrd", ['N:1']);
$forms = [
    'graph' => fn () => $graph("$out/db.rrd"),
    'relative' => fn () => $graph($relative("$out/db.rrd")),
    'keyed form' => fn () => rrd_graph("$in/g.png", array_merge($window, ["DEF:vname=v:rrd=$out/db.rrd:ds=value:cf=AVERAGE", 'LINE1:v#ff0000'])),
    'the escaped colon is part of the name' => fn () => $graph("$colon/../../out/db.rrd"),
    'after other elements and options' => fn () => rrd_graph("$in/g.png", array_merge($window, ['--title', 'x', $def("$in/db.rrd"), $def("$out/db.rrd"), 'LINE1:v#ff0000'])),
    'export' => fn () => $xport("$out/db.rrd"),
    'create --source' => fn () => rrd_create("$in/c3.rrd", ['--source', "$out/db.rrd"]),
    'create --source=' => fn () => rrd_create("$in/c3.rrd", ["--source=$out/db.rrd"]),
    'create -r' => fn () => rrd_create("$in/c3.rrd", ['-O', "-r$out/db.rrd"]),
    'create -Ot' => fn () => rrd_create("$in/c3.rrd", ['-Ot', "$out/db.rrd"]),
];
foreach ($forms as $label => $call) {
    echo "$label: ";
    var_dump(@$call());
    echo '   ', str_replace([$base, dirname(__DIR__)], ['BASE', 'TESTS'], error_get_last()['message'] ?? 'no warning'), "\n";
    error_clear_last();
}
$g->setOptions(array_merge($window, [$def("$out/db.rrd"), 'LINE1:v#ff0000']));
var_dump(@$g->save(), @$g->saveVerbose());
echo str_replace($base, 'BASE', rrd_error()), "\n";
var_dump(file_exists("$in/c3.rrd"));

echo "-- what is not a file is not checked\n";
var_dump(is_array(rrd_graph("$in/g.png", array_merge($window, [$def("$in/db.rrd"), 'CDEF:w=v,2,*',
    'LINE1:w#ff0000:DEF\:v=/etc/x.rrd', 'COMMENT:DEF=/etc/x.rrd']))));
echo "after \"--\" there are no options: librrd reads \"-r\" as a definition\n";
var_dump(rrd_create("$in/c4.rrd", ['--start', 1700000000, 'DS:x:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5', '--', '-r']));
echo rrd_error(), "\n";
?>
--EXPECTF--
-- without open_basedir nothing is checked
bool(true)
bool(true)
bool(true)
-- inside: allowed, also relative and with an escaped colon
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
-- outside: refused, librrd not called, a pending error kept
graph: bool(false)
   rrd_graph(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
relative: bool(false)
   rrd_graph(): open_basedir restriction in effect. File(%s/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
keyed form: bool(false)
   rrd_graph(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
the escaped colon is part of the name: bool(false)
   rrd_graph(): open_basedir restriction in effect. File(BASE/in/a:b/../../out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
after other elements and options: bool(false)
   rrd_graph(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
export: bool(false)
   rrd_xport(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
create --source: bool(false)
   rrd_create(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
create --source=: bool(false)
   rrd_create(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
create -r: bool(false)
   rrd_create(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
create -Ot: bool(false)
   rrd_create(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
bool(false)
bool(false)
opening 'BASE/in/none.rrd': No such file or directory
bool(false)
-- what is not a file is not checked
bool(true)
after "--" there are no options: librrd reads "-r" as a definition
bool(false)
can't parse argument '-r'
