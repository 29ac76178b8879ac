--TEST--
rrd_tune changes a real database; rrd_restore writes one from an XML dump
--EXTENSIONS--
rrd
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
$dir = test_dir();
make_database("$dir/db.rrd");
rrd_update("$dir/db.rrd", ['1700000300:4', '1700000600:8']);

echo "-- tune\n";
var_dump(rrd_tune("$dir/db.rrd", ['--heartbeat', 'value:900', '--maximum', 'value:100']));
var_dump(rrd_tune("$dir/db.rrd", ['--data-source-rename', 'value:level']));
$info = rrdtool_info("$dir/db.rrd");
echo $info['ds[level].minimal_heartbeat'], ' ', $info['ds[level].max'], "\n";
var_dump(rrd_tune("$dir/db.rrd", ['--heartbeat', 'nope:900']), rrd_error());
var_dump(rrd_tune("$dir/missing.rrd", ['--heartbeat', 'level:900']));
echo str_replace($dir, 'DIR', rrd_error()), "\n";

echo "-- restore\n";
file_put_contents("$dir/db.xml", rrdtool('dump', "$dir/db.rrd"));
var_dump(rrd_restore("$dir/db.xml", "$dir/copy.rrd"));
echo rrdtool('lastupdate', "$dir/copy.rrd"), "\n";
$copy = rrdtool_info("$dir/copy.rrd");
var_dump($copy['ds[level].minimal_heartbeat'], $copy['rra[0].rows']);

echo "an existing file is kept: ";
var_dump(rrd_restore("$dir/db.xml", "$dir/copy.rrd"));
echo str_replace($dir, 'DIR', rrd_error()), "\n";
echo "unless the options say so: ";
var_dump(rrd_restore("$dir/db.xml", "$dir/copy.rrd", ['--force-overwrite']));
echo "a missing dump: ";
var_dump(rrd_restore("$dir/missing.xml", "$dir/other.rrd", []));
echo str_replace($dir, 'DIR', rrd_error()), "\n";
var_dump(file_exists("$dir/other.rrd"));
?>
--EXPECT--
-- tune
bool(true)
bool(true)
900 1.0000000000e+02
bool(false)
string(31) "unknown data source name 'nope'"
bool(false)
opening 'DIR/missing.rrd': No such file or directory
-- restore
bool(true)
 level

1700000600: 8
string(3) "900"
string(2) "12"
an existing file is kept: bool(false)
creating 'DIR/copy.rrd': File exists
unless the options say so: bool(true)
a missing dump: bool(false)
Could not create xml reader for: DIR/missing.xml
bool(false)
