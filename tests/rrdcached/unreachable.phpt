--TEST--
With its daemon down, a call that was to go through it names the daemon in librrd's message, also where librrd fell back to a local file that is not there
--EXTENSIONS--
rrd
--FILE--
<?php
// SPDX-License-Identifier: MIT
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
chdir($dir);
$t = 1700000000 - 1700000000 % 60;
rrd_create('here.rrd', ['--start', (string) $t, '--step', '60', 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:10']);
// A port nobody listens on: taken from the system, then given back.
$probe = stream_socket_server('tcp://127.0.0.1:0');
$port = (int) substr(strrchr(stream_socket_get_name($probe, false), ':'), 1);
fclose($probe);
$calls = [
    'fetch' => fn ($f, $d) => rrd_fetch($f, ['AVERAGE', '--start', (string) $t, '--end', (string) ($t + 60), ...$d]),
    'graph' => fn ($f, $d) => rrd_graph('g.png', ['--start', (string) $t, '--end', (string) ($t + 60), ...$d,
        "DEF:a=$f:v:AVERAGE", 'LINE1:a#ff0000']),
    'info' => fn ($f) => rrd_info($f),
    'lastupdate' => fn ($f) => rrd_lastupdate($f),
    'update' => fn ($f, $d) => rrd_update($f, [...$d, ($t + 60) . ':1']),
];
// rrd_info returns the local file's header when it has one, and leaves librrd's message
// pending as it is. How the daemon is named: RRDCACHED_ADDRESS (a unix socket, a TCP port), or the command's
// --daemon option over an RRDCACHED_ADDRESS that names another.
$daemons = [
    'socket' => ["unix:$dir/none.sock", []],
    'tcp' => ["127.0.0.1:$port", []],
    'option' => ['unix:/nowhere.sock', ['--daemon', "unix:$dir/none.sock"]],
];
foreach ($daemons as $how => [$address, $option]) {
    putenv("RRDCACHED_ADDRESS=$address");
    foreach (['missing.rrd', 'here.rrd'] as $file) {
        foreach ($calls as $label => $call) {
            if ($option && in_array($label, ['info', 'lastupdate'], true)) {
                continue; // no daemon option of their own
            }
            $r = $call($file, $option);
            $message = strtr((string) rrd_error(), [$dir => 'DIR', (string) $port => 'PORT']);
            echo "$how, $file, $label: ", is_array($r) ? 'array' : var_export($r, true), ", $message\n";
        }
    }
}
putenv('RRDCACHED_ADDRESS');
echo "no daemon: ", var_export(rrd_fetch('missing.rrd', ['AVERAGE']), true), ', ', rrd_error(), "\n";
?>
--EXPECT--
socket, missing.rrd, fetch: false, opening 'missing.rrd': No such file or directory (rrdcached at unix:DIR/none.sock could not be reached: No such file or directory)
socket, missing.rrd, graph: false, opening 'missing.rrd': No such file or directory (rrdcached at unix:DIR/none.sock could not be reached: No such file or directory)
socket, missing.rrd, info: false, opening 'missing.rrd': No such file or directory (rrdcached at unix:DIR/none.sock could not be reached: No such file or directory)
socket, missing.rrd, lastupdate: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
socket, missing.rrd, update: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
socket, here.rrd, fetch: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
socket, here.rrd, graph: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
socket, here.rrd, info: array, Unable to connect to rrdcached: No such file or directory
socket, here.rrd, lastupdate: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
socket, here.rrd, update: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
tcp, missing.rrd, fetch: false, opening 'missing.rrd': No such file or directory (rrdcached at 127.0.0.1:PORT could not be reached: Connection refused)
tcp, missing.rrd, graph: false, opening 'missing.rrd': No such file or directory (rrdcached at 127.0.0.1:PORT could not be reached: Connection refused)
tcp, missing.rrd, info: false, opening 'missing.rrd': No such file or directory (rrdcached at 127.0.0.1:PORT could not be reached: Connection refused)
tcp, missing.rrd, lastupdate: false, Unable to connect to rrdcached: Connection refused (rrdcached at 127.0.0.1:PORT)
tcp, missing.rrd, update: false, Unable to connect to rrdcached: Connection refused (rrdcached at 127.0.0.1:PORT)
tcp, here.rrd, fetch: false, Unable to connect to rrdcached: Connection refused (rrdcached at 127.0.0.1:PORT)
tcp, here.rrd, graph: false, Unable to connect to rrdcached: Connection refused (rrdcached at 127.0.0.1:PORT)
tcp, here.rrd, info: array, Unable to connect to rrdcached: Connection refused
tcp, here.rrd, lastupdate: false, Unable to connect to rrdcached: Connection refused (rrdcached at 127.0.0.1:PORT)
tcp, here.rrd, update: false, Unable to connect to rrdcached: Connection refused (rrdcached at 127.0.0.1:PORT)
option, missing.rrd, fetch: false, opening 'missing.rrd': No such file or directory (rrdcached at unix:DIR/none.sock could not be reached: No such file or directory)
option, missing.rrd, graph: false, opening 'missing.rrd': No such file or directory (rrdcached at unix:DIR/none.sock could not be reached: No such file or directory)
option, missing.rrd, update: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
option, here.rrd, fetch: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
option, here.rrd, graph: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
option, here.rrd, update: false, Unable to connect to rrdcached: No such file or directory (rrdcached at unix:DIR/none.sock)
no daemon: false, opening 'missing.rrd': No such file or directory