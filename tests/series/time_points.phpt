--TEST--
rrd_first, rrd_last, rrd_lastupdate on a real file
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
$db = test_dir() . '/t.rrd';
$s = 1699999800;
rrd_create($db, ['--start', $s, '--step', 300, 'DS:in:GAUGE:600:U:U', 'DS:out:COUNTER:600:U:U',
    'RRA:AVERAGE:0.5:1:10', 'RRA:MAX:0.5:4:5']);
rrd_update($db, [($s + 300) . ':1.5:100', ($s + 600) . ':U:250']);

echo "-- first of each archive; no index means archive 0\n";
var_dump(rrd_first($db) - $s, rrd_first($db, 0) - $s, rrd_first($db, 1) - $s);
var_dump(rrd_first($db) === (int) rrdtool('first', $db), rrd_first($db, 1) === (int) rrdtool('first', '--rraindex', '1', $db));
echo "-- last\n";
var_dump(rrd_last($db) - $s);
echo "-- lastupdate: four keys in order, the values as librrd's texts\n";
var_dump(rrd_lastupdate($db));

echo "-- failures\n";
var_dump(rrd_first($db, 2));
echo rrd_error(), "\n";
rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(rrd_first($db, -1), rrd_error(), rrd_error());
var_dump(rrd_first($db, PHP_INT_MAX), rrd_error());
var_dump(rrd_first($db, 2147483648), rrd_error());
foreach (['rrd_first', 'rrd_last', 'rrd_lastupdate'] as $f) {
    var_dump($f(test_dir() . '/none.rrd'));
    echo str_replace(test_dir(), 'DIR', rrd_error()), "\n";
}
echo "-- a pending error is cleared before each call\n";
rrd_update(test_dir() . '/none.rrd', ['N:1']);
var_dump(is_int(rrd_last($db)), rrd_error());
try {
    rrd_first($db, 'x');
} catch (TypeError $e) {
    echo $e->getMessage(), "\n";
}
?>
--EXPECT--
-- first of each archive; no index means archive 0
int(-2100)
int(-2100)
int(-4200)
bool(true)
bool(true)
-- last
int(600)
-- lastupdate: four keys in order, the values as librrd's texts
array(4) {
  ["last_update"]=>
  int(1700000400)
  ["ds_cnt"]=>
  int(2)
  ["ds_navm"]=>
  array(2) {
    [0]=>
    string(2) "in"
    [1]=>
    string(3) "out"
  }
  ["data"]=>
  array(2) {
    [0]=>
    string(1) "U"
    [1]=>
    string(3) "250"
  }
}
-- failures
bool(false)
invalid rraindex number
bool(false)
string(46) "invalid rraindex number, rraindex must be >= 0"
bool(false)
bool(false)
string(66) "invalid rraindex number, rraindex must be between 0 and 2147483647"
bool(false)
string(66) "invalid rraindex number, rraindex must be between 0 and 2147483647"
bool(false)
opening 'DIR/none.rrd': No such file or directory
bool(false)
opening 'DIR/none.rrd': No such file or directory
bool(false)
opening 'DIR/none.rrd': No such file or directory
-- a pending error is cleared before each call
bool(true)
bool(false)
rrd_first(): Argument #2 ($raaindex) must be of type int, string given
