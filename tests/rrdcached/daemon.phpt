--TEST--
Through a real rrdcached: values the daemon holds are seen by every read; a stopped daemon fails fast
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool', 'rrdcached'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
mkdir("$dir/base");
$socket = "$dir/rrdcached.sock";
$address = "unix:$socket";
// In the foreground, restricted to its base folder; nothing is written out for an hour.
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-b', "$dir/base", '-B', '-p', "$dir/rrdcached.pid",
    '-w', '3600', '-z', '1'], [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'],
    2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
daemon_wait($socket);
var_dump(file_exists($socket));
register_shutdown_function(function () use (&$daemon) {
    if (is_resource($daemon)) {
        proc_terminate($daemon);
        proc_close($daemon);
    }
});

$db = "$dir/base/cached.rrd";
$t = 1700000000 - 1700000000 % 60;
echo "-- create and update through the daemon's --daemon option\n";
var_dump(rrd_create($db, ['--daemon', $address, '--start', $t, '--step', 60, 'DS:v:GAUGE:120:U:U',
    'RRA:AVERAGE:0.5:1:30', 'RRA:MAX:0.5:5:10']));
var_dump(rrd_update($db, ['--daemon', $address, ($t + 60) . ':5', ($t + 120) . ':7']));
echo "the file itself still ends at ", rrdtool_info($db)['last_update'] - $t, "\n";

echo "-- reads through the daemon (RRDCACHED_ADDRESS)\n";
putenv("RRDCACHED_ADDRESS=$address");
var_dump((new RRDUpdater($db))->update(['v' => 9], (string) ($t + 180)));
var_dump(rrd_info($db)['last_update'] - $t, rrd_last($db) - $t, rrd_first($db) - $t, rrd_first($db, 1) - $t);
var_dump(rrd_lastupdate($db)['data']);
$series = fn ($values) => json_encode(array_map(fn ($v) => is_nan($v) ? 'NaN' : $v, $values));
echo $series(rrd_fetch($db, ['AVERAGE', '--start', $t, '--end', $t + 180])['data']['v']), "\n";
putenv('RRDCACHED_ADDRESS');
$x = rrd_xport(['--daemon', $address, '--start', $t, '--end', $t + 180, "DEF:a=$db:v:AVERAGE", 'XPORT:a']);
echo $series($x['data'][0]['data']), "\n";
$g = rrd_graph("$dir/g.png", ['--daemon', $address, '--start', $t, '--end', $t + 240, "DEF:a=$db:v:AVERAGE",
    'LINE1:a#ff0000', 'PRINT:a:MAX:%.0lf']);
var_dump($g['calcpr']);

// Without its daemon a call fails, as the rrdtool program reports it, the daemon named: reads that librrd
// lets fall back to the file leave the connection message pending, and that is a failure;
// the time points ask the daemon to flush the file first. rrd_info alone counts librrd's
// result only: it reads the file and keeps the message pending.
echo "-- the daemon stopped: librrd's message, quickly, no crash\n";
// Until the daemon has ended (it removes its socket first), a call could still find its
// end of the connection open; once it has, the connection librrd kept is broken.
proc_terminate($daemon);
proc_close($daemon);
var_dump(file_exists($socket));
$began = microtime(true);
$failures = [
    // The first call finds the kept connection broken, and librrd drops it; the next ones
    // find no daemon at the address.
    'update' => fn () => rrd_update($db, ['--daemon', $address, ($t + 240) . ':1']),
    'fetch' => fn () => rrd_fetch($db, ['AVERAGE', '--daemon', $address, '--start', $t, '--end', $t + 180]),
    'create' => fn () => rrd_create("$dir/base/new.rrd", ['--daemon', $address, 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:5']),
    'graph' => fn () => rrd_graph("$dir/g2.png", ['--daemon', $address, '--start', $t, '--end', $t + 180, "DEF:a=$db:v:AVERAGE", 'LINE1:a#ff0000']),
    'xport' => fn () => rrd_xport(['--daemon', $address, '--start', $t, '--end', $t + 180, "DEF:a=$db:v:AVERAGE", 'XPORT:a']),
];
foreach ($failures as $label => $call) {
    ob_start();
    $r = $call();
    ob_end_clean();
    echo "$label: ", is_array($r) ? 'array' : var_export($r, true), ', ', str_replace($dir, 'DIR', (string) rrd_error()), "\n";
}
// librrd (1.7.2 to 1.9.0) creates the file itself when the daemon cannot be reached.
echo 'created locally: ', var_export(file_exists("$dir/base/new.rrd"), true), "\n";
putenv("RRDCACHED_ADDRESS=$address");
foreach (['rrd_info', 'rrd_last', 'rrd_lastupdate'] as $f) {
    $r = $f($db);
    echo "$f: ", is_array($r) ? 'array' : var_export($r, true), ', ', str_replace($dir, 'DIR', (string) rrd_error()), "\n";
}
try {
    $r = (new RRDUpdater($db))->update(['v' => 1], (string) ($t + 300));
    echo 'RRDUpdater: ', var_export($r, true), "\n";
} catch (Exception $e) {
    echo 'RRDUpdater: ', str_replace($dir, 'DIR', $e->getMessage()), "\n";
}
putenv('RRDCACHED_ADDRESS');
var_dump(microtime(true) - $began < 5);
?>
--EXPECTF--
bool(true)
-- create and update through the daemon's --daemon option
bool(true)
bool(true)
the file itself still ends at 0
-- reads through the daemon (RRDCACHED_ADDRESS)
bool(true)
int(180)
int(180)
int(-1560)
int(-2580)
array(1) {
  [0]=>
  string(1) "9"
}
{"1700000040":5,"1700000100":7,"1700000160":9,"1700000220":"NaN"}
{"1700000040":5,"1700000100":7,"1700000160":9}
array(1) {
  [0]=>
  string(1) "9"
}
-- the daemon stopped: librrd's message, quickly, no crash
bool(false)
update: false, request: socket error (-1) while talking to rrdcached (rrdcached at unix:DIR/rrdcached.sock)
fetch: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/rrdcached.sock)
create: true, 
graph: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/rrdcached.sock)
xport: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/rrdcached.sock)
created locally: true
rrd_info: array, Unable to connect to rrdcached: No such file or directory
rrd_last: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/rrdcached.sock)
rrd_lastupdate: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/rrdcached.sock)
RRDUpdater: Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/rrdcached.sock)
bool(true)
