--TEST--
open_basedir: fetch and the time-point queries refuse outside paths; a negative index is refused first
--EXTENSIONS--
rrd
--INI--
open_basedir={PWD}/..:{TMP}
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$db = test_dir() . '/db.rrd';
make_database($db);
$out = '/var/lib/rrd-outside/a.rrd';

var_dump(is_array(rrd_fetch($db, ['AVERAGE'])), is_int(rrd_first($db)), is_int(rrd_last($db)),
    is_array(rrd_lastupdate($db)));

rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(rrd_fetch($out, ['AVERAGE']), rrd_first($out), rrd_first($out, 3), rrd_last($out), rrd_lastupdate($out));
echo str_replace(test_dir(), 'DIR', rrd_error()), "\n";

echo "-- a negative index: no warning, the library's text replaced\n";
rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(rrd_first($out, -1), rrd_error());
?>
--EXPECTF--
bool(true)
bool(true)
bool(true)
bool(true)

Warning: rrd_fetch(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d

Warning: rrd_first(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d

Warning: rrd_first(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d

Warning: rrd_last(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d

Warning: rrd_lastupdate(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)
bool(false)
bool(false)
bool(false)
bool(false)
opening 'DIR/none.rrd': No such file or directory
-- a negative index: no warning, the library's text replaced
bool(false)
string(46) "invalid rraindex number, rraindex must be >= 0"
