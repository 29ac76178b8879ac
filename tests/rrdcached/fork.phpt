--TEST--
Through a real rrdcached: children forked after the parent connected each get a connection of their own, and right answers
--EXTENSIONS--
rrd
pcntl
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
$address = "unix:$socket";
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-b', $dir, '-B', '-p', "$dir/rrdcached.pid",
    '-w', '3600', '-z', '1'], [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'],
    2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
var_dump(daemon_wait($socket));
putenv("RRDCACHED_ADDRESS=$address");
$t = 1700000000 - 1700000000 % 60;
$fetch = fn (string $file) => rrd_fetch($file, ['AVERAGE', '--start', (string) $t, '--end', (string) ($t + 1800)]);
// A file of each child's, its values its own, created and filled through the daemon: the
// parent holds a connection when it forks.
$want = [];
for ($c = 1; $c <= 4; $c++) {
    $file = "$dir/c$c.rrd";
    rrd_create($file, ['--start', (string) $t, '--step', '60', 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:100']);
    rrd_update($file, array_map(fn ($i) => ($t + 60 * $i) . ':' . (100 * $c + $i), range(1, 10)));
    $want[$c] = json_encode($fetch($file));
}
$go = "$dir/go";
$children = [];
for ($c = 1; $c <= 4; $c++) {
    $pid = pcntl_fork();
    if ($pid === 0) {
        for ($i = 0; $i < 1000 && !file_exists($go); $i++) {
            usleep(5000);
        }
        $file = "$dir/c$c.rrd";
        [$right, $wrong] = [0, 0];
        for ($i = 0; $i < 40; $i++) {
            json_encode($fetch($file)) === $want[$c] ? $right++ : $wrong++;
        }
        // Updates through the daemon, read back through it.
        $updated = rrd_update($file, array_map(fn ($i) => ($t + 60 * $i) . ':' . (100 * $c + $i), range(11, 20)));
        $last = rrd_lastupdate($file);
        $values = $fetch($file)['data']['v'] ?? [];
        $stored = $updated && $last['last_update'] === $t + 1200 && $last['data'] === [(string) (100 * $c + 20)]
            && ($values[$t + 1200] ?? null) == 100 * $c + 20;
        file_put_contents("$dir/child$c", "child $c: $right right, $wrong wrong, updates "
            . ($stored ? 'stored' : 'lost: ' . rrd_error()) . "\n");
        // Not exit(): the shutdown functions are the parent's (test_dir's removes the folder).
        exec('kill -9 ' . getmypid());
    }
    $children[$pid] = $c;
}
touch($go);
// Children that wait for ever are killed, and reported so, before run-tests.php gives up
// on the test (60 s).
$deadline = microtime(true) + 45;
while ($children && microtime(true) < $deadline) {
    $pid = pcntl_waitpid(-1, $status, WNOHANG);
    if ($pid > 0) {
        unset($children[$pid]);
    } else {
        usleep(20000);
    }
}
foreach ($children as $pid => $c) {
    exec('kill -9 ' . (int) $pid);
    pcntl_waitpid($pid, $status);
    file_put_contents("$dir/child$c", "child $c: killed after 45 s\n");
}
for ($c = 1; $c <= 4; $c++) {
    echo file_get_contents("$dir/child$c");
}
// The parent's own connection is still good.
var_dump(json_encode($fetch("$dir/c1.rrd")) === $want[1]);
putenv('RRDCACHED_ADDRESS');
proc_terminate($daemon);
proc_close($daemon);
?>
--EXPECT--
bool(true)
child 1: 40 right, 0 wrong, updates stored
child 2: 40 right, 0 wrong, updates stored
child 3: 40 right, 0 wrong, updates stored
child 4: 40 right, 0 wrong, updates stored
bool(true)
