--TEST--
RRDCreator writes a real database as described; its messages and their order
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();

$c = new RRDCreator("$dir/c.rrd", '1699999800', 60);
$c->addArchive('AVERAGE:0.5:1:100');
$c->addDataSource('temp:GAUGE:120:-20:50');
$c->addArchive('MAX:0.5:10:20');
$c->addDataSource('hits:COUNTER:120:0:U');
var_dump($c->save());
$info = rrd_info("$dir/c.rrd");
foreach (['step', 'last_update', 'ds[temp].type', 'ds[temp].min', 'ds[temp].max', 'ds[hits].type',
          'rra[0].cf', 'rra[0].rows', 'rra[1].cf', 'rra[1].pdp_per_row'] as $key) {
    echo "$key = ", var_export($info[$key], true), "\n";
}

echo "-- saved again: librrd's own failure, thrown, then cleared\n";
$c = new RRDCreator("$dir/missing/c.rrd");
$c->addDataSource('x:GAUGE:120:U:U');
$c->addArchive('AVERAGE:0.5:1:10');
rrd_update("$dir/none.rrd", ['N:1']);
try {
    $c->save();
} catch (Exception $e) {
    echo get_class($e), ' ', $e->getCode(), ': ', $e->getMessage(), "\n";
}
var_dump(rrd_error());

echo "-- a start time alone still reaches librrd\n";
try {
    (new RRDCreator("$dir/s.rrd", 'now-1h'))->save();
} catch (Exception $e) {
    echo $e->getMessage(), "\n";
}

echo "-- nothing to create\n";
rrd_update("$dir/none.rrd", ['N:1']);
var_dump((new RRDCreator("$dir/n.rrd"))->save());
echo str_replace($dir, 'DIR', rrd_error()), "\n";

echo "-- constructor and description checks, in order\n";
$bad = [
    ['', 'x', 0], [''], ["$dir/a.rrd", '', 0], ["$dir/a.rrd", ''], ["$dir/a.rrd", 'now', 0],
    ["$dir/a.rrd", 'now', -300], ["$dir/a.rrd", 'now', PHP_INT_MIN],
];
foreach ($bad as $args) {
    try {
        new RRDCreator(...$args);
    } catch (Exception $e) {
        echo get_class($e), ' ', $e->getCode(), ': ', $e->getMessage(), "\n";
    }
}
foreach (['addDataSource', 'addArchive'] as $method) {
    try {
        (new RRDCreator("$dir/a.rrd"))->$method('');
    } catch (Exception $e) {
        echo $method, ': ', $e->getMessage(), "\n";
    }
}
$types = [['x', 'y', 1, 2], ["a\0b"], ['a.rrd', 'now', 'x'], ['a.rrd', [], 1]];
foreach ($types as $args) {
    try {
        new RRDCreator(...$args);
    } catch (TypeError|ValueError|ArgumentCountError $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}
try {
    (new RRDCreator("$dir/a.rrd"))->save(1);
} catch (ArgumentCountError $e) {
    echo $e->getMessage(), "\n";
}
?>
--EXPECTF--
bool(true)
step = 60
last_update = 1699999800
ds[temp].type = 'GAUGE'
ds[temp].min = -20.0
ds[temp].max = 50.0
ds[hits].type = 'COUNTER'
rra[0].cf = 'AVERAGE'
rra[0].rows = 100
rra[1].cf = 'MAX'
rra[1].pdp_per_row = 10
-- saved again: librrd's own failure, thrown, then cleared
Exception 0: Cannot create temporary file
bool(false)
-- a start time alone still reaches librrd
you must define at least one Round Robin Archive
-- nothing to create

Warning: cannot allocate arguments options in %s on line %d
bool(false)
opening 'DIR/none.rrd': No such file or directory
-- constructor and description checks, in order
Exception 0: path for rrd file cannot be empty string
Exception 0: path for rrd file cannot be empty string
Exception 0: startTime cannot be empty string
Exception 0: startTime cannot be empty string
Exception 0: step parameter must be greater then 0
Exception 0: step parameter must be greater then 0
Exception 0: step parameter must be greater then 0
addDataSource: description parameter cannot be empty string
addArchive: description parameter cannot be empty string
ArgumentCountError: RRDCreator::__construct() expects at most 3 arguments, 4 given
ValueError: RRDCreator::__construct(): Argument #1 ($path) must not contain any null bytes
TypeError: RRDCreator::__construct(): Argument #3 ($step) must be of type ?int, string given
TypeError: RRDCreator::__construct(): Argument #2 ($startTime) must be of type string|int|null, array given
RRDCreator::save() expects exactly 0 arguments, 1 given
