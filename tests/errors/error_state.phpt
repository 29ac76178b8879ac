--TEST--
Library error state: read once, kept by refusals, discarded by the next call into librrd
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();

echo "before any failure: "; var_dump(rrd_error());

echo "failing create: "; var_dump(rrd_create("$dir/missing/a.rrd", ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10']));
var_dump(rrd_error(), rrd_error());

echo "-- a refusal keeps the pending message\n";
rrd_update("$dir/none.rrd", ['N:1']);
var_dump(@rrd_update("$dir/none.rrd", []));
var_dump(@rrd_tune("$dir/none.rrd", []));
var_dump(rrd_error());

echo "-- the next call into librrd discards it\n";
rrd_update("$dir/none.rrd", ['N:1']);
var_dump(make_database("$dir/ok.rrd"));
var_dump(rrd_error());
rrd_update("$dir/none.rrd", ['N:1']);
var_dump(rrd_create("$dir/bad.rrd", ['--step', 'x', 'DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10']));
var_dump(rrd_error());

echo "-- parameter errors are the engine's and touch nothing\n";
rrd_update("$dir/none.rrd", ['N:1']);
foreach (['rrd_error', 'rrd_version'] as $f) {
    try {
        $f(1);
    } catch (ArgumentCountError $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}
var_dump(rrd_error());
var_dump(rrd_version() === phpversion() ? 'no' : rrd_version());
?>
--EXPECTF--
before any failure: bool(false)
failing create: bool(false)
string(28) "Cannot create temporary file"
bool(false)
-- a refusal keeps the pending message
bool(false)
bool(false)
string(%d) "opening '%s/none.rrd': No such file or directory"
-- the next call into librrd discards it
bool(true)
bool(false)
bool(false)
string(51) "step size: value must be (suffixed) positive number"
-- parameter errors are the engine's and touch nothing
ArgumentCountError: rrd_error() expects exactly 0 arguments, 1 given
ArgumentCountError: rrd_version() expects exactly 0 arguments, 1 given
string(%d) "opening '%s/none.rrd': No such file or directory"
string(5) "%d.%d.%d"
