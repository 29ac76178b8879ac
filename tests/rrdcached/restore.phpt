--TEST--
rrd_restore with RRDCACHED_ADDRESS: over TCP it is refused, nothing written; on a unix socket the local file is the daemon's
--EXTENSIONS--
rrd
--SKIPIF--
<?php
if (trim((string) shell_exec('command -v rrdcached')) === '') {
    die('skip needs the rrdcached program (Debian: rrdcached)');
}
?>
--FILE--
<?php
// SPDX-License-Identifier: MIT
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$socket = "$dir/rrdcached.sock";
$daemon = proc_open(['rrdcached', '-g', '-l', "unix:$socket", '-b', $dir, '-B', '-p', "$dir/rrdcached.pid",
    '-w', '3600', '-z', '1'], [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'],
    2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
var_dump(daemon_wait($socket));
$t = 1700000000 - 1700000000 % 60;
rrd_create("$dir/source.rrd", ['--start', (string) $t, '--step', '60', 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:10']);
shell_exec('env -u RRDCACHED_ADDRESS rrdtool dump ' . escapeshellarg("$dir/source.rrd") . ' > ' . escapeshellarg("$dir/dump.xml"));
chdir($dir);
file_put_contents('other.rrd', 'not a database');

// RRDCACHED_ADDRESS, the target, and -f: each restore's result, message and what it left.
$cases = [
    'TCP, new file' => ['127.0.0.1:42217', 'tcp.rrd', []],
    'TCP, over a file with -f' => ['[::1]:42217', 'other.rrd', ['-f']],
    'unix socket' => ["unix:$socket", "$dir/unix.rrd", []],
];
foreach ($cases as $label => [$address, $target, $options]) {
    putenv("RRDCACHED_ADDRESS=$address");
    $before = @file_get_contents($target);
    $r = rrd_restore("$dir/dump.xml", $target, $options);
    $error = rrd_error();
    echo "$label: ", var_export($r, true), ', ', $error === false ? 'no message' : str_replace($dir, 'DIR', $error),
        ', ', is_file($target) ? (file_get_contents($target) === $before ? 'file untouched' : 'file written') : 'no file', "\n";
    if ($r) {
        // Written where the daemon sees it: an update through it, and a fetch through it.
        $u = rrd_update($target, [($t + 60) . ':7']);
        $f = rrd_fetch($target, ['AVERAGE', '--start', (string) $t, '--end', (string) ($t + 60)]);
        echo '  through the daemon: ', var_export($u, true), ', ', $f['data']['v'][$t + 60] ?? rrd_error(), "\n";
    }
}
putenv('RRDCACHED_ADDRESS');
proc_terminate($daemon);
proc_close($daemon);
?>
--EXPECT--
bool(true)
TCP, new file: false, restore cannot go through rrdcached at 127.0.0.1:42217: librrd writes the database into a local file, which a daemon over TCP does not see; unset RRDCACHED_ADDRESS to restore a local file, no file
TCP, over a file with -f: false, restore cannot go through rrdcached at [::1]:42217: librrd writes the database into a local file, which a daemon over TCP does not see; unset RRDCACHED_ADDRESS to restore a local file, file untouched
unix socket: true, no message, file written
  through the daemon: true, 7
