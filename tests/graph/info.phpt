--TEST--
rrd_info on a real file: librrd's flat keys in list order with their PHP types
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
$db = "$dir/i.rrd";
rrd_create($db, ['--start', 1699999800, '--step', 300, 'DS:speed:COUNTER:600:0:U',
    'RRA:AVERAGE:0.5:1:24', 'RRA:MAX:0.5:6:10']);
rrd_update($db, ['1700000100:1000']);

$info = rrd_info($db);
echo implode("\n", array_slice(array_keys($info), 0, 14)), "\n...\n";
foreach (['filename', 'rrd_version', 'step', 'last_update', 'header_size', 'ds[speed].type',
          'ds[speed].minimal_heartbeat', 'ds[speed].min', 'ds[speed].max', 'ds[speed].last_ds',
          'rra[0].cf', 'rra[0].rows', 'rra[0].xff', 'rra[1].pdp_per_row', 'rra[0].cdp_prep[0].value'] as $key) {
    printf("%-26s %-7s %s\n", $key, get_debug_type($info[$key]), var_export($info[$key], true));
}
$keys = array_keys($info);
$tool = array_keys(rrdtool_info($db));
var_dump($keys === $tool);

echo "-- failures: false and librrd's message\n";
var_dump(rrd_info("$dir/missing.rrd"));
echo str_replace($dir, 'DIR', rrd_error()), "\n";
foreach ([1, 300] as $lines) {
    file_put_contents("$dir/text.rrd", str_repeat("not a database\n", $lines));
    var_dump(rrd_info("$dir/text.rrd"));
    echo str_replace($dir, 'DIR', rrd_error()), "\n";
}

echo "-- a pending error is not cleared before the call\n";
rrd_update("$dir/none.rrd", ['N:1']);
var_dump(is_array(rrd_info($db)));
echo str_replace($dir, 'DIR', rrd_error()), "\n";
?>
--EXPECTF--
filename
rrd_version
step
last_update
header_size
ds[speed].index
ds[speed].type
ds[speed].minimal_heartbeat
ds[speed].min
ds[speed].max
ds[speed].last_ds
ds[speed].value
ds[speed].unknown_sec
rra[0].cf
...
filename                   string  '%s/i.rrd'
rrd_version                string  '0003'
step                       int     300
last_update                int     1700000100
header_size                int     %d
ds[speed].type             string  'COUNTER'
ds[speed].minimal_heartbeat int     600
ds[speed].min              float   0.0
ds[speed].max              float   NAN
ds[speed].last_ds          string  '1000'
rra[0].cf                  string  'AVERAGE'
rra[0].rows                int     24
rra[0].xff                 float   0.5
rra[1].pdp_per_row         int     6
rra[0].cdp_prep[0].value   float   NAN
bool(true)
-- failures: false and librrd's message
bool(false)
opening 'DIR/missing.rrd': No such file or directory
bool(false)
reached EOF while loading header rrd->stat_head
bool(false)
'DIR/text.rrd' is not an RRD file
-- a pending error is not cleared before the call
bool(true)
opening 'DIR/none.rrd': No such file or directory
