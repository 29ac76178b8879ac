--TEST--
open_basedir: rrd_graph and rrd_info refuse outside paths before librrd
--EXTENSIONS--
rrd
--INI--
open_basedir={PWD}/..:{TMP}
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$db = test_dir() . '/db.rrd';
make_database($db);
$out = '/var/lib/rrd-outside';
var_dump(is_array(rrd_graph(test_dir() . '/in.png', ["DEF:v=$db:value:AVERAGE", 'LINE1:v#ff0000'])),
    is_array(rrd_info($db)));
rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(rrd_graph("$out/a.png", ["DEF:v=$db:value:AVERAGE", 'LINE1:v#ff0000']), rrd_info("$out/a.rrd"));
var_dump(@rrd_graph('', ["DEF:v=$db:value:AVERAGE"]));
echo str_replace(test_dir(), 'DIR', rrd_error()), "\n";
?>
--EXPECTF--
bool(true)
bool(true)

Warning: rrd_graph(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.png) is not within the allowed path(s): (%s) in %s on line %d

Warning: rrd_info(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)
bool(false)
bool(false)
opening 'DIR/none.rrd': No such file or directory
