--TEST--
rrd_create and rrd_update write a real database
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
$db = test_dir() . '/speed.rrd';

var_dump(rrd_create($db, [
    '--start', 1700000000, '--step', 300,
    'DS:speed:COUNTER:600:U:U', 'DS:temp:GAUGE:600:-40:60',
    'RRA:AVERAGE:0.5:1:24', 'RRA:MAX:0.5:6:10',
]));
$info = rrdtool_info($db);
foreach (['step', 'last_update', 'ds[speed].type', 'ds[temp].type', 'ds[temp].min',
          'rra[0].cf', 'rra[0].rows', 'rra[1].cf', 'rra[1].pdp_per_row'] as $key) {
    echo "$key = {$info[$key]}\n";
}

var_dump(rrd_update($db, ['1700000300:1000:20.5', '1700000600:1600:21']));
var_dump(rrd_update($db, ['--template', 'temp:speed', '1700000900:-3.25:2200']));
echo rrdtool('lastupdate', $db), "\n";

echo "-- librrd's failures: false, and its message\n";
$failures = [
    'time not after the last update' => [$db, ['1700000100:1:1']],
    'value that is not a number' => [$db, ['1700001200:abc:1']],
    'missing file' => [test_dir() . '/none.rrd', ['N:1:1']],
];
foreach ($failures as $label => [$file, $options]) {
    echo "$label: ";
    var_dump(rrd_update($file, $options));
    echo str_replace(test_dir(), 'DIR', rrd_error()), "\n";
}
echo "create over an existing file with --no-overwrite: ";
var_dump(rrd_create($db, ['--no-overwrite', 'DS:x:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']));
echo str_replace(test_dir(), 'DIR', rrd_error()), "\n";
echo "create without archives: ";
var_dump(rrd_create(test_dir() . '/x.rrd', ['DS:x:GAUGE:600:U:U']));
echo rrd_error(), "\n";
echo "unknown option: ";
var_dump(rrd_create(test_dir() . '/x.rrd', ['--bogus', 'DS:x:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']));
echo rrd_error(), "\n";
echo rrdtool('lastupdate', $db), "\n";
?>
--EXPECT--
bool(true)
step = 300
last_update = 1700000000
ds[speed].type = COUNTER
ds[temp].type = GAUGE
ds[temp].min = -4.0000000000e+01
rra[0].cf = AVERAGE
rra[0].rows = 24
rra[1].cf = MAX
rra[1].pdp_per_row = 6
bool(true)
bool(true)
 speed temp

1700000900: 2200 -3.25
-- librrd's failures: false, and its message
time not after the last update: bool(false)
DIR/speed.rrd: illegal attempt to update using time 1700000100 when last update time is 1700000900 (minimum one second step)
value that is not a number: bool(false)
DIR/speed.rrd: not a simple unsigned integer: 'abc'
missing file: bool(false)
opening 'DIR/none.rrd': No such file or directory
create over an existing file with --no-overwrite: bool(false)
creating 'DIR/speed.rrd': File exists
create without archives: bool(false)
you must define at least one Round Robin Archive
unknown option: bool(false)
invalid option -- 'bogus'
 speed temp

1700000900: 2200 -3.25
