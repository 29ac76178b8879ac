<?php
// SPDX-License-Identifier: MIT
// Four children fetching at once through the store, forked after their parent connected:
// each child's fetches, as "child N: A right, B wrong, C failed (first failure)" or "child N: killed after S s" for one still running at the deadline.
//
//   RRD_CLUSTER_DAEMON=ADDRESS:PORT php -d extension=rrd.so fork.php FILE SECONDS

[, $file, $seconds] = $argv;
$address = getenv('RRD_CLUSTER_DAEMON');
putenv("RRDCACHED_ADDRESS=$address");
$t = 1700000000;
$fetch = fn () => rrd_fetch($file, ['AVERAGE', '--start', (string) $t, '--end', (string) ($t + 600)]);
$values = [];
for ($i = 1; $i <= 10; $i++) {
    $values[] = ($t + 60 * $i) . ":$i";
}
if (!rrd_create($file, ['--start', (string) $t, '--step', '60', 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:100'])
    || !rrd_update($file, $values) || ($want = $fetch()) === false) {
    fwrite(STDERR, rrd_error() . "\n");
    exit(1);
}
$want = json_encode($want);
// The children begin together, when the file GO appears.
$go = "$file.go";
$children = [];
for ($c = 1; $c <= 4; $c++) {
    $pid = pcntl_fork();
    if ($pid === 0) {
        for ($i = 0; $i < 500 && !file_exists($go); $i++) {
            usleep(2000);
        }
        [$right, $wrong, $failed, $first] = [0, 0, 0, ''];
        for ($i = 0; $i < 50; $i++) {
            $r = $fetch();
            if ($r === false) {
                $failed++;
                $first = $first ?: str_replace($address, 'ADDRESS', (string) rrd_error());
            } elseif (json_encode($r) === $want) {
                $right++;
            } else {
                $wrong++;
            }
        }
        // One write of the whole line: the children end at once, and pieces written
        // apart would interleave with another child's.
        fwrite(STDOUT, "child $c: $right right, $wrong wrong, $failed failed" . ($first === '' ? '' : " ($first)") . "\n");
        exit(0);
    }
    $children[$pid] = $c;
}
touch($go);
$deadline = microtime(true) + (float) $seconds;
while ($children && microtime(true) < $deadline) {
    $pid = pcntl_waitpid(-1, $status, WNOHANG);
    if ($pid > 0) {
        unset($children[$pid]);
    } else {
        usleep(20000);
    }
}
foreach ($children as $pid => $c) {
    exec('kill -KILL ' . (int) $pid);
    pcntl_waitpid($pid, $status);
    echo "child $c: killed after $seconds s\n";
}
