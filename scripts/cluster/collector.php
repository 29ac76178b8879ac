<?php
// SPDX-License-Identifier: MIT
// The cluster's PHP collector (scripts/cluster.sh): on a host of its own, it writes to the
// store on another through rrdcached (--daemon ADDRESS:PORT), never to a file here. Every
// INTERVAL seconds it records how long its previous update took and how many of its calls
// have failed, in HOST/rrdcached/collector.rrd under the daemon's folder (collectd's
// layout, so the dashboard draws it with the collectd hosts). A call that fails is said on
// standard error and the next one tries again: librrd connects anew.
//
//   php -d extension=rrd.so collector.php ADDRESS:PORT HOST [INTERVAL]

[, $address, $host] = $argv;
$interval = (int) ($argv[3] ?? 5);
$file = "$host/rrdcached/collector.rrd";
$now = fn () => intdiv(time(), $interval) * $interval;
$say = fn (string $what) => fwrite(STDERR, "collector: $what: " . str_replace($address, 'rrdcached', (string) rrd_error()) . "\n");
// Kept when it is there: a collector that restarts goes on in the same file.
while (!rrd_create($file, ['--daemon', $address, '--no-overwrite', '--start', (string) ($now() - $interval),
    '--step', (string) $interval, 'DS:latency:GAUGE:' . (3 * $interval) . ':0:U',
    'DS:failed:GAUGE:' . (3 * $interval) . ':0:U', 'RRA:AVERAGE:0.5:1:1440', 'RRA:MAX:0.5:12:720'])) {
    if (str_contains((string) rrd_error(), 'exists')) {
        break;
    }
    $say('create');
    sleep($interval);
}
$latency = 'U';
$failed = 0;
for ($t = $now() + $interval;; $t += $interval) {
    time_sleep_until($t);
    $began = microtime(true);
    if (rrd_update($file, ['--daemon', $address, "$t:$latency:$failed"])) {
        $latency = sprintf('%.3f', (microtime(true) - $began) * 1000);
    } else {
        $failed++;
        $latency = 'U';
        $say('update');
    }
}
