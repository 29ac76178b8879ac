<?php
// SPDX-License-Identifier: MIT
// A collector writing one sample after another to the store through --daemon: one line
// per call, "N SECONDS ok" or "N SECONDS failed: MESSAGE" (SECONDS: how long the call took),
// the sample's time being T0 + N seconds. Ends
// after COUNT calls or when the file STOP appears.
//
//   RRD_CLUSTER_DAEMON=ADDRESS:PORT php -d extension=rrd.so stream.php FILE COUNT PAUSE-MS STOP

[, $file, $count, $pause, $stop] = $argv;
$address = getenv('RRD_CLUSTER_DAEMON');
const T0 = 1700000000;
// Two days of one-second rows: every sample a row of its own.
if (!rrd_create($file, ['--daemon', $address, '--start', (string) (T0 - 1), '--step', '1', 'DS:n:GAUGE:10:U:U',
    'RRA:LAST:0.5:1:172800'])) {
    fwrite(STDERR, 'create: ' . rrd_error() . "\n");
    exit(1);
}
for ($n = 1; $n <= (int) $count && !file_exists($stop); $n++) {
    $began = microtime(true);
    $ok = rrd_update($file, ['--daemon', $address, (T0 + $n) . ":$n"]);
    printf('%d %.6f ', $n, microtime(true) - $began);
    echo $ok ? "ok\n" : 'failed: ' . str_replace($address, 'ADDRESS', (string) rrd_error()) . "\n";
    usleep((int) $pause * 1000);
}
