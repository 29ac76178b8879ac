--TEST--
rrd_tune through an rrdcached over TCP, named by RRDCACHED_ADDRESS or by tune's daemon option, tunes the daemon's file and never the local one of that name: librrd 1.8's tune asks the daemon, with librrd 1.7 (whose tune would change the local file) the module sends the request itself; a daemon before 1.8 knows no such request; through a unix socket tune changes the file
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
// librrd 1.8's tune asks the daemon; with librrd 1.7 the module does. Only a daemon of 1.8
// or later knows the request.
preg_match('/RRDCacheD ([0-9.]+)/', (string) shell_exec('rrdcached -h 2>&1'), $release);
$tunes = version_compare($release[1] ?? '0', '1.8.0', '>=');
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
    // Over TCP the daemon's file is tuned where the daemon knows the request; the one here
    // never is.
    $unknown = $tcp && !$tunes;
    $want = [!$unknown, $unknown ? "rrdcached@$named: Unknown command: tune" : false, $before[0],
        $unknown ? $before[1] : $beat];
    echo "$label: ", $got === $want ? 'as expected' : str_replace($dir, 'DIR', json_encode($got)), "\n";
}

// The request as the daemon receives it: a name and an argument with a space and a
// backslash, each field escaped, the count of librrd's vector. The module's own request
// (librrd 1.7) names the file where the caller gave it; librrd 1.8's puts it last.
require __DIR__ . '/../daemon_peer.inc';
[$peer, $recorder] = peer_start('record', "$dir/requests");
putenv("RRDCACHED_ADDRESS=$recorder");
$r = rrd_tune('b c.rrd', ['--data-source-rename', 'x\\y z\\', '-h', 'v:300']);
proc_terminate($peer, 9);
proc_close($peer);
$lines = file("$dir/requests", FILE_IGNORE_NEW_LINES);
$tune = preg_grep('/^tune /i', $lines);
// The fields as the daemon reads them: a backslash takes the next byte as it is, a space
// ends a field.
$fields = [''];
$line = (string) reset($tune);
for ($i = 0; $i < strlen($line); $i++) {
    if ($line[$i] === '\\') {
        $fields[count($fields) - 1] .= $line[++$i] ?? '';
    } elseif ($line[$i] === ' ') {
        $fields[] = '';
    } else {
        $fields[count($fields) - 1] .= $line[$i];
    }
}
$head = array_splice($fields, 0, 3);
sort($fields);
echo 'the request: ', var_export($r, true), ', ', json_encode($head), ' ', json_encode($fields), "\n";

// A daemon whose answer to TUNE never ends its line: the module's request stops reading
// at what any answer line holds (librrd 1.8's own client reads its answer in parts).
[$peer, $flood] = peer_start('flood', "$dir/flooded");
putenv("RRDCACHED_ADDRESS=$flood");
$r = rrd_tune('a.rrd', ['-h', 'v:300']);
$error = str_replace($flood, 'ADDRESS', rrd_error());
proc_terminate($peer, 9);
proc_close($peer);
echo 'an answer without end: ', version_compare(rrd_version(), '1.8.0', '>=') ? 'not the module\'s request'
    : var_export($r, true) . ", $error", "\n";
?>
--EXPECTF--
RRDCACHED_ADDRESS over TCP: as expected
-D over TCP: as expected
--daemon over TCP, RRDCACHED_ADDRESS on the unix socket: as expected
the unix socket: as expected
-D on the unix socket, RRDCACHED_ADDRESS over TCP: as expected
the request: true, ["tune","b c.rrd","6"] ["--data-source-rename","-h","b c.rrd","tune","v:300","x\\y z\\"]
an answer without end: %r(false, rrdcached@ADDRESS: no answer line to the tune request|not the module's request)%r
