--TEST--
Through a real rrdcached that holds values: rrd_first, rrd_last and rrd_lastupdate see what the daemon holds, not the file as it is on disk
--EXTENSIONS--
rrd
--SKIPIF--
<?php if (!shell_exec('command -v rrdcached')) die('skip rrdcached is not installed'); ?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$socket = "$dir/rrdcached.sock";
$address = "unix:$socket";
// Nothing is written out for an hour unless a client asks for it.
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-p', "$dir/rrdcached.pid", '-w', '3600', '-z', '1'],
    [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'], 2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
daemon_wait($socket);
register_shutdown_function(function () use ($daemon) {
    proc_terminate($daemon);
    proc_close($daemon);
});
$t = 1700000000 - 1700000000 % 60;
$db = "$dir/db.rrd";
rrd_create($db, ['--start', $t, '--step', 60, 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:5']);

putenv("RRDCACHED_ADDRESS=$address");
$reads = [
    'rrd_last' => fn () => rrd_last($db) - $t,
    'rrd_lastupdate' => fn () => rrd_lastupdate($db)['last_update'] - $t . ' ' . json_encode(rrd_lastupdate($db)['data']),
    // The first row of a 5-row archive moves with the last update.
    'rrd_first' => fn () => rrd_first($db) - $t,
];
// The file as it is on disk: the rrdtool program would itself ask the daemon to flush it.
$on_disk = function () use ($db, $t) {
    preg_match('/^last_update = (\d+)$/m', shell_exec('env -u RRDCACHED_ADDRESS rrdtool info ' . escapeshellarg($db)), $m);
    return $m[1] - $t;
};
$n = 0;
foreach ($reads as $label => $read) {
    ++$n;
    rrd_update($db, [($t + 60 * $n) . ":$n"]);
    $before = $on_disk();
    echo "$label: the file still ends at $before, the call sees ", $read(), "\n";
}
echo "-- a flush that fails is a failure with librrd's message, the daemon named\n";
putenv("RRDCACHED_ADDRESS=unix:$dir/none.sock");
var_dump(rrd_last($db), str_replace($dir, 'DIR', rrd_error()));
putenv('RRDCACHED_ADDRESS');
?>
--EXPECT--
rrd_last: the file still ends at 0, the call sees 60
rrd_lastupdate: the file still ends at 60, the call sees 120 ["2"]
rrd_first: the file still ends at 120, the call sees -60
-- a flush that fails is a failure with librrd's message, the daemon named
bool(false)
string(91) "Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)"
