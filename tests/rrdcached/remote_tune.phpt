--TEST--
rrd_tune through an rrdcached over TCP, named by RRDCACHED_ADDRESS or by tune's daemon option: librrd 1.7's tune, which would change a local file of that name and leave the daemon's as it was, is refused before it runs; librrd 1.8's asks the daemon; through a unix socket tune changes the file
--EXTENSIONS--
rrd
--SKIPIF--
<?php if (!shell_exec('command -v rrdcached')) die('skip rrdcached is not installed'); ?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
mkdir("$dir/base");
mkdir("$dir/here");
chdir("$dir/here");
$probe = stream_socket_server('tcp://127.0.0.1:0');
$port = (int) substr(strrchr(stream_socket_get_name($probe, false), ':'), 1);
fclose($probe);
$address = "127.0.0.1:$port";
$socket = "unix:$dir/rrdcached.sock";
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-l', $socket, '-b', "$dir/base", '-B',
    '-p', "$dir/rrdcached.pid", '-w', '3600', '-z', '1'],
    [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'], 2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
daemon_wait("$dir/rrdcached.sock");
register_shutdown_function(function () use ($daemon) {
    proc_terminate($daemon);
    proc_close($daemon);
});
$asks = version_compare(rrd_version(), '1.8.0', '>=');
$layout = ['--start', 1700000000, '--step', 60, 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:5'];
// The daemon's file and one of the same name here: a tune that changed this one would report
// success while the daemon's kept its heartbeat. Made and read by its whole path: the
// thread-safe engine's working folder is the request's own, not the process's, where
// librrd would make a relative one.
$local = "$dir/here/a.rrd";
rrd_create("$dir/base/a.rrd", $layout);
rrd_create($local, $layout);
rrd_create("$dir/base/u.rrd", $layout);
$heartbeat = function (string $file) {
    putenv('RRDCACHED_ADDRESS');
    return rrd_info($file)['ds[v].minimal_heartbeat'];
};
$refusal = fn (string $to) => "tune cannot go through rrdcached at $to with librrd " . rrd_version()
    . ', whose tune changes a local file the daemon does not see';
$beat = 200;
foreach ([
    // label => [RRDCACHED_ADDRESS, the daemon option, the daemon it names, over TCP]
    'RRDCACHED_ADDRESS over TCP' => [$address, [], $address, true],
    '-D over TCP' => [null, ['-D', $address], $address, true],
    '--daemon over TCP, RRDCACHED_ADDRESS on the unix socket' => [$socket, ['--daemon', $address], $address, true],
    'the unix socket' => [$socket, [], $socket, false],
    '-D on the unix socket, RRDCACHED_ADDRESS over TCP' => [$address, ['-D', $socket], $socket, false],
] as $label => [$configured, $option, $named, $tcp]) {
    $beat += 10;
    // The daemon's file, and the name tune is given: over TCP, relative to its folder.
    $daemons = $tcp ? "$dir/base/a.rrd" : "$dir/base/u.rrd";
    $file = $tcp ? 'a.rrd' : $daemons;
    $before = [$heartbeat($local), $heartbeat($daemons)];
    putenv($configured === null ? 'RRDCACHED_ADDRESS' : "RRDCACHED_ADDRESS=$configured");
    $r = rrd_tune($file, [...$option, '--heartbeat', "v:$beat"]);
    $error = rrd_error();
    $got = [$r, $error, $heartbeat($local), $heartbeat($daemons)];
    // Over TCP only librrd 1.8's tune changes the daemon's file; none changes the one here.
    $refused = $tcp && !$asks;
    $want = [!$refused, $refused ? $refusal($named) : false, $before[0], $refused ? $before[1] : $beat];
    echo "$label: ", $got === $want ? 'as expected' : str_replace($dir, 'DIR', json_encode($got)), "\n";
}
?>
--EXPECT--
RRDCACHED_ADDRESS over TCP: as expected
-D over TCP: as expected
--daemon over TCP, RRDCACHED_ADDRESS on the unix socket: as expected
the unix socket: as expected
-D on the unix socket, RRDCACHED_ADDRESS over TCP: as expected
