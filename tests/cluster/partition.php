<?php
// SPDX-License-Identifier: MIT
// A fetch on an established connection to the store while the link is down: the
// connection is made by a first fetch, "connected" is printed, and once the file GO
// appears (20 s at most) the second fetch is timed: "took SECONDS: ROWS rows" or
// "took SECONDS: failed: MESSAGE". With MENDED, once that file appears (60 s at most), a
// third fetch: "after: ROWS rows" or "after: failed: MESSAGE".
//
//   RRD_CLUSTER_DAEMON=ADDRESS:PORT php -d extension=rrd.so partition.php FILE GO [MENDED]

[, $file, $go] = $argv;
$mended = $argv[3] ?? null;
$address = getenv('RRD_CLUSTER_DAEMON');
$t = 1700000000;
$fetch = fn () => rrd_fetch($file, ['AVERAGE', '--daemon', $address, '--start', (string) $t, '--end', (string) ($t + 600)]);
if (!rrd_create($file, ['--daemon', $address, '--start', (string) $t, '--step', '60', 'DS:v:GAUGE:120:U:U',
    'RRA:AVERAGE:0.5:1:100']) || !rrd_update($file, ['--daemon', $address, ($t + 60) . ':1']) || $fetch() === false) {
    fwrite(STDERR, rrd_error() . "\n");
    exit(1);
}
echo "connected\n";
$await = function (string $path, int $seconds) {
    for ($i = 0; $i < $seconds * 100 && !file_exists($path); $i++) {
        usleep(10000);
    }
};
$await($go, 20);
$began = microtime(true);
$r = $fetch();
printf("took %.1f: %s\n", microtime(true) - $began,
    $r === false ? 'failed: ' . str_replace($address, 'ADDRESS', (string) rrd_error()) : count($r['data']['v']) . ' rows');
if ($mended !== null) {
    $await($mended, 60);
    $r = $fetch();
    echo 'after: ', $r === false ? 'failed: ' . str_replace($address, 'ADDRESS', (string) rrd_error())
        : count($r['data']['v']) . ' rows', "\n";
}
