--TEST--
A daemon that does not answer, answers in part, or breaks off holds a call no longer than its bound (RRDCACHED_CONNECT_TIMEOUT, RRDCACHED_TIMEOUT), and the call fails, naming the daemon and the bound
--EXTENSIONS--
rrd
--FILE--
<?php
// SPDX-License-Identifier: MIT
require __DIR__ . '/../fixtures.inc';
require __DIR__ . '/../daemon_peer.inc';
$dir = test_dir();
chdir($dir);
// A daemon over TCP takes relative names only. Where librrd falls back to a file here, it
// opens the name in the process's working folder, which under the thread-safe engine is
// not this request's and is shared with other tests: a name no test makes.
$file = 'never-made.rrd';
$t = 1700000000 - 1700000000 % 60;
$calls = [
    'update' => fn () => rrd_update($file, [($t + 60) . ':1']),
    'RRDUpdater' => fn () => (new RRDUpdater($file))->update(['v' => 1], (string) ($t + 60)),
    'fetch' => fn () => rrd_fetch($file, ['AVERAGE', '--start', (string) $t, '--end', (string) ($t + 60)]),
    'graph' => fn () => rrd_graph("$dir/g.png", ['--start', (string) $t, '--end', (string) ($t + 60),
        "DEF:a=$file:v:AVERAGE", 'LINE1:a#ff0000']),
    'info' => fn () => rrd_info($file),
    'lastupdate' => fn () => rrd_lastupdate($file),
];
// The call's result and message; with $timed, whether it waited its bound.
function outcome(callable $call, array $names, bool $timed = false): string
{
    $warning = null;
    set_error_handler(function ($no, $message) use (&$warning) {
        $warning = $message;
        return true;
    });
    $started = microtime(true);
    try {
        $r = $call();
        $message = $warning ?? rrd_error();
    } catch (Exception $e) {
        $r = 'thrown';
        $message = $e->getMessage();
    }
    $took = microtime(true) - $started;
    restore_error_handler();
    // Waited at least the bound, and not for ever (librrd alone waits as long as TCP does).
    $when = !$timed ? '' : ($took >= 0.45 && $took < 60 ? 'after its bound, ' : sprintf('after %.2f s, ', $took));
    return (is_array($r) ? 'array' : (is_string($r) ? $r : var_export($r, true))) . ", $when"
        . strtr((string) $message, $names);
}

putenv('RRDCACHED_TIMEOUT=0.5');
foreach (['silent', 'half', 'cut', 'reset'] as $mode) {
    [$peer, $address] = peer_start($mode);
    putenv("RRDCACHED_ADDRESS=$address");
    foreach ($calls as $label => $call) {
        if ($mode !== 'silent' && $label !== 'update' && $label !== 'fetch') {
            continue;
        }
        echo "$mode, $label: ", outcome($call, [$address => 'ADDRESS', $dir => 'DIR'], $mode === 'silent' || $mode === 'half'), "\n";
    }
    proc_terminate($peer, 9);
    proc_close($peer);
}

// A listener whose queue is full drops new connections: librrd's connect would wait for
// TCP's retries. Filled until one more connection is not made.
$listener = stream_socket_server('tcp://127.0.0.1:0', $errno, $error, STREAM_SERVER_BIND | STREAM_SERVER_LISTEN,
    stream_context_create(['socket' => ['backlog' => 0]]));
$address = stream_socket_get_name($listener, false);
$queued = [];
while ($client = @stream_socket_client("tcp://$address", $errno, $error, 0.3)) {
    $queued[] = $client;
}
putenv("RRDCACHED_ADDRESS=$address");
putenv('RRDCACHED_CONNECT_TIMEOUT=0.5');
foreach (['update', 'fetch'] as $label) {
    echo "full queue, $label: ", outcome($calls[$label], [$address => 'ADDRESS', $dir => 'DIR'], true), "\n";
}

// Values that are not a number of seconds are refused before librrd runs, as a function
// and a method refuse.
foreach (['RRDCACHED_TIMEOUT' => ['x', '-1', '1.2345', '1e3', ' 2'], 'RRDCACHED_CONNECT_TIMEOUT' => ['5s']] as $name => $values) {
    foreach ($values as $value) {
        putenv("$name=$value");
        foreach (['update', 'RRDUpdater'] as $label) {
            echo "$name=\"$value\", $label: ", outcome($calls[$label], []), "\n";
        }
    }
    putenv($name);
}
?>
--EXPECT--
silent, update: false, after its bound, request: internal error while talking to rrdcached (rrdcached at ADDRESS did not answer within 0.5 s)
silent, RRDUpdater: thrown, after its bound, Unable to connect to rrdcached: Connection timed out (rrdcached at ADDRESS did not answer within 0.5 s)
silent, fetch: false, after its bound, request: internal error while talking to rrdcached (rrdcached at ADDRESS did not answer within 0.5 s)
silent, graph: false, after its bound, request: internal error while talking to rrdcached (rrdcached at ADDRESS did not answer within 0.5 s)
silent, info: false, after its bound, request: internal error while talking to rrdcached (rrdcached at ADDRESS did not answer within 0.5 s)
silent, lastupdate: false, after its bound, request: internal error while talking to rrdcached (rrdcached at ADDRESS did not answer within 0.5 s)
half, update: false, after its bound, update failed (rrdcached at ADDRESS did not answer within 0.5 s)
half, fetch: false, after its bound, rrdc_fetch: Premature end of response packet (rrdcached at ADDRESS did not answer within 0.5 s)
cut, update: false, Failed sending the values to rrdcached: Operation not permitted (rrdcached at ADDRESS closed the connection in the middle of its answer)
cut, fetch: false, rrdc_fetch: Unable to parse header `FlushVersion' (rrdcached at ADDRESS closed the connection in the middle of its answer)
reset, update: false, request: internal error while talking to rrdcached (rrdcached at ADDRESS broke off its answer: Connection reset by peer)
reset, fetch: false, request: internal error while talking to rrdcached (rrdcached at ADDRESS broke off its answer: Connection reset by peer)
full queue, update: false, after its bound, Unable to connect to rrdcached: Connection timed out (rrdcached at ADDRESS could not be reached within 0.5 s)
full queue, fetch: false, after its bound, opening 'never-made.rrd': No such file or directory (rrdcached at ADDRESS could not be reached within 0.5 s)
RRDCACHED_TIMEOUT="x", update: false, RRDCACHED_TIMEOUT is "x", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT="x", RRDUpdater: thrown, RRDCACHED_TIMEOUT is "x", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT="-1", update: false, RRDCACHED_TIMEOUT is "-1", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT="-1", RRDUpdater: thrown, RRDCACHED_TIMEOUT is "-1", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT="1.2345", update: false, RRDCACHED_TIMEOUT is "1.2345", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT="1.2345", RRDUpdater: thrown, RRDCACHED_TIMEOUT is "1.2345", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT="1e3", update: false, RRDCACHED_TIMEOUT is "1e3", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT="1e3", RRDUpdater: thrown, RRDCACHED_TIMEOUT is "1e3", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT=" 2", update: false, RRDCACHED_TIMEOUT is " 2", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_TIMEOUT=" 2", RRDUpdater: thrown, RRDCACHED_TIMEOUT is " 2", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_CONNECT_TIMEOUT="5s", update: false, RRDCACHED_CONNECT_TIMEOUT is "5s", not a number of seconds (such as 5 or 0.5; 0 for no bound)
RRDCACHED_CONNECT_TIMEOUT="5s", RRDUpdater: thrown, RRDCACHED_CONNECT_TIMEOUT is "5s", not a number of seconds (such as 5 or 0.5; 0 for no bound)
