--TEST--
open_basedir: every path is checked before librrd, in order; a refusal keeps a pending error
--EXTENSIONS--
rrd
--INI--
open_basedir={PWD}/..:{TMP}
--SKIPIF--
<?php
foreach (['rrdtool'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$in = test_dir();
$out = '/var/lib/rrd-outside';

echo "-- inside: works as usual\n";
var_dump(make_database("$in/db.rrd"), rrd_update("$in/db.rrd", ['1700000300:1']));
var_dump(rrd_tune("$in/db.rrd", ['--heartbeat', 'value:900']));
file_put_contents("$in/db.xml", rrdtool('dump', "$in/db.rrd"));
var_dump(rrd_restore("$in/db.xml", "$in/copy.rrd"));

echo "-- outside: refused, false\n";
rrd_update("$in/none.rrd", ['N:1']);
$refused = [
    ['rrd_create', ["$out/a.rrd", ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']]],
    ['rrd_update', ["$out/a.rrd", ['N:1']]],
    ['rrd_tune', ["$out/a.rrd", ['--heartbeat', 'v:900']]],
    ['rrd_restore', ["$out/a.xml", "$out/b.rrd"]],
    ['rrd_restore', ["$in/db.xml", "$out/b.rrd", ['-f']]],
    ['rrd_create', ['', ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']]],
];
foreach ($refused as [$f, $args]) {
    var_dump($f(...$args));
}
echo "-- an empty options array is reported before the path\n";
var_dump(rrd_tune("$out/a.rrd", []));
echo "-- the earlier message is still pending\n";
echo str_replace($in, 'DIR', rrd_error()), "\n";
?>
--EXPECTF--
-- inside: works as usual
bool(true)
bool(true)
bool(true)
bool(true)
-- outside: refused, false

Warning: rrd_create(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)

Warning: rrd_update(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)

Warning: rrd_tune(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)

Warning: rrd_restore(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.xml) is not within the allowed path(s): (%s) in %s on line %d
bool(false)

Warning: rrd_restore(): open_basedir restriction in effect. File(/var/lib/rrd-outside/b.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)

Warning: rrd_create(): open_basedir restriction in effect. File() is not within the allowed path(s): (%s) in %s on line %d
bool(false)
-- an empty options array is reported before the path

Warning: options array mustn't be empty in %s on line %d
bool(false)
-- the earlier message is still pending
opening 'DIR/none.rrd': No such file or directory
