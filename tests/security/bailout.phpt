--TEST--
A fatal error raised by the error handler while open_basedir refuses a DEF's file loses no memory
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// Under the test command's memcheck leg (the engine's allocator off), memory the module
// held outside the request's allocator when the handler ended the request shows as lost.
$base = sys_get_temp_dir() . '/rrd-test-bailout';
remove_tree($base);
mkdir($base);
make_database("$base/db.rrd");
ini_set('open_basedir', dirname(__DIR__));
set_error_handler(function ($level, $message) use ($base) {
    echo str_replace($base, 'BASE', $message), "\n";
    trigger_error('the handler ends the request', E_USER_ERROR);
});
rrd_xport(['--start', 1700000000, '--end', 1700000600, "DEF:\xE5nd=1700000600:v=$base/db.rrd:value:AVERAGE", 'XPORT:v']);
echo "not reached\n";
?>
--CLEAN--
<?php
require __DIR__ . '/../fixtures.inc';
remove_tree(sys_get_temp_dir() . '/rrd-test-bailout');
?>
--EXPECTF--
rrd_xport(): open_basedir restriction in effect. File(BASE/db.rrd) is not within the allowed path(s): (%s)

Fatal error: the handler ends the request in %s on line %d
