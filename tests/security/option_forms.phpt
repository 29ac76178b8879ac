--TEST--
open_basedir checks a file in every form in which librrd's option parser reads it, and only there
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// Not test_dir(): its removal at shutdown would be refused once open_basedir is tightened.
$base = sys_get_temp_dir() . '/rrd-test-option-forms-' . getmypid();
remove_tree($base);
mkdir($base);
register_shutdown_function(fn () => exec('rm -rf ' . escapeshellarg($base)));
$in = "$base/in";
$out = "$base/out";
foreach ([$in, $out] as $dir) {
    mkdir($dir);
    make_database("$dir/db.rrd");
    rrd_update("$dir/db.rrd", ['1700000300:5']);
}
$window = ['--start', 1700000000, '--end', 1700000600];
$definitions = ['DS:x:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:12'];
$def = fn ($file) => "DEF:v=$file:value:AVERAGE";
ini_set('open_basedir', "$in:" . dirname(__DIR__));

$cases = [
    // librrd reads the outside file: refused before librrd runs.
    'create --template=' => fn () => rrd_create("$in/n.rrd", ["--template=$out/db.rrd"]),
    'create -r in a cluster, its file next' => fn () => rrd_create("$in/n.rrd", ['-Or', "$out/db.rrd", ...$definitions]),
    'create --source after the definitions' => fn () => rrd_create("$in/n.rrd", [...$definitions, '--source', "$out/db.rrd"]),
    'graph: a DEF after "--"' => fn () => rrd_graph("$in/g.png", [...$window, '--', $def("$out/db.rrd"), 'LINE1:v#ff0000']),
    // The byte of --units (code 255) as a short option reads as the end of the options.
    'graph: a DEF after the byte of --units' => fn () => rrd_graph("$in/g.png", [...$window, "-\xffsi", $def("$out/db.rrd"), 'LINE1:v#ff0000']),
    'export: a DEF after a cluster' => fn () => rrd_xport(['-tm', '100', ...$window, $def("$out/db.rrd"), 'XPORT:v']),
    // librrd does not read it as a file: no warning, librrd's own outcome. Its parser
    // takes no abbreviations of long options.
    'create --sour=' => fn () => rrd_create("$in/n.rrd", ["--sour=$out/db.rrd", ...$definitions]),
    'create --templ' => fn () => rrd_create("$in/n.rrd", ['--templ', "$out/db.rrd", ...$definitions]),
    'graph: an outside DEF as the title' => fn () => is_array(rrd_graph("$in/g.png",
        [...$window, '--title', $def("$out/db.rrd"), $def("$in/db.rrd"), 'LINE1:v#ff0000'])),
    'graph: a DEF after an option librrd refuses' => fn () => rrd_graph("$in/g.png",
        [...$window, '--bogus', $def("$out/db.rrd"), 'LINE1:v#ff0000']),
    'export: a DEF as the value of --start' => fn () => rrd_xport(['-s', $def("$out/db.rrd"), $def("$in/db.rrd"), 'XPORT:v']),
];
foreach ($cases as $label => $call) {
    error_clear_last();
    echo "$label: ";
    var_dump(@$call());
    echo '   ', str_replace([$base, dirname(__DIR__)], ['BASE', 'TESTS'], error_get_last()['message'] ?? 'librrd: ' . rrd_error()), "\n";
}
var_dump(file_exists("$in/n.rrd"));
?>
--EXPECTF--
create --template=: bool(false)
   rrd_create(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
create -r in a cluster, its file next: bool(false)
   rrd_create(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
create --source after the definitions: bool(false)
   rrd_create(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
graph: a DEF after "--": bool(false)
   rrd_graph(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
graph: a DEF after the byte of --units: bool(false)
   rrd_graph(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
export: a DEF after a cluster: bool(false)
   rrd_xport(): open_basedir restriction in effect. File(BASE/out/db.rrd) is not within the allowed path(s): (BASE/in:TESTS)
create --sour=: bool(false)
   librrd: invalid option -- 'sour=%s
create --templ: bool(false)
   librrd: invalid option -- 'templ'
graph: an outside DEF as the title: bool(true)
   librrd: 
graph: a DEF after an option librrd refuses: bool(false)
   librrd: invalid option -- 'bogus'
export: a DEF as the value of --start: rrd_xport failedbool(false)
   librrd: start time: %s
bool(false)
