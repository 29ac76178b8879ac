--TEST--
Through rrdcached, an argument that librrd's client would send with a line break in it (a file name, an update value, a DEF's file) is refused before anything is sent: the daemon would read what follows it as a request of its own
--EXTENSIONS--
rrd
--FILE--
<?php
// SPDX-License-Identifier: MIT
require __DIR__ . '/../fixtures.inc';
require __DIR__ . '/../daemon_peer.inc';
$dir = test_dir();
chdir($dir);
[$peer, $address] = peer_start('record', "$dir/requests");
putenv("RRDCACHED_ADDRESS=$address");
$t = 1700000000;
$calls = [
    'an update value' => fn () => rrd_update('a.rrd', ["$t:1\nFLUSHALL"]),
    'a file name' => fn () => rrd_fetch("a.rrd\nFLUSHALL", ['AVERAGE']),
    'a file name, carriage return' => fn () => rrd_lastupdate("a.rrd\rFLUSHALL"),
    'rrd_info\'s file' => fn () => rrd_info("a.rrd\nFLUSHALL"),
    'a DEF\'s file' => fn () => rrd_xport(['DEF:v=a.rrd' . "\n" . 'FLUSHALL:v:AVERAGE', 'XPORT:v']),
    'a create argument' => fn () => rrd_create('a.rrd', ["DS:v:GAUGE:120:U:U\nFLUSHALL", 'RRA:AVERAGE:0.5:1:5']),
    'an RRDUpdater value' => fn () => (new RRDUpdater('a.rrd'))->update(['v' => "1\nFLUSHALL"], (string) $t),
];
foreach ($calls as $label => $call) {
    $warning = null;
    set_error_handler(function ($no, $message) use (&$warning) {
        $warning = $message;
        return true;
    });
    try {
        $r = var_export($call(), true);
    } catch (Exception $e) {
        $r = 'thrown';
        $warning = $e->getMessage();
    }
    restore_error_handler();
    echo "$label: $r, $warning\n";
}
// Where no line break reaches the daemon, the call goes to it: a COMMENT's text is librrd's.
rrd_graph("$dir/g.png", ['--start', (string) $t, '--end', (string) ($t + 60), 'DEF:v=a.rrd:v:AVERAGE',
    "COMMENT:two\nlines", 'LINE1:v#ff0000']);
proc_terminate($peer, 9);
proc_close($peer);
echo "the daemon received:\n", implode('', file("$dir/requests") ?: []);
?>
--EXPECTF--
an update value: false, "1700000000:1\nFLUSHALL": an argument with a line break cannot go through rrdcached, which would read what follows it as a request of its own
a file name: false, "a.rrd\nFLUSHALL": an argument with a line break cannot go through rrdcached, which would read what follows it as a request of its own
a file name, carriage return: false, "a.rrd\rFLUSHALL": an argument with a line break cannot go through rrdcached, which would read what follows it as a request of its own
rrd_info's file: false, "a.rrd\nFLUSHALL": an argument with a line break cannot go through rrdcached, which would read what follows it as a request of its own
a DEF's file: false, "DEF:v=a.rrd\nFLUSHALL:v:AVERAGE": an argument with a line break cannot go through rrdcached, which would read what follows it as a request of its own
a create argument: false, "DS:v:GAUGE:120:U:U\nFLUSHALL": an argument with a line break cannot go through rrdcached, which would read what follows it as a request of its own
an RRDUpdater value: thrown, "1700000000:1\nFLUSHALL": an argument with a line break cannot go through rrdcached, which would read what follows it as a request of its own
the daemon received:
FETCH a.rrd AVERAGE %d %d
