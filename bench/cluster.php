<?php
// SPDX-License-Identifier: MIT
// The calls of bench/cluster.sh, on a file of the store: through rrdcached when
// RRDCACHED_ADDRESS names it (the file then named relative to its base folder), else on
// the file itself.
//
//   php cluster.php updates FILE COUNT GO   creates FILE, waits for the file GO to appear,
//                                           makes COUNT updates of one value each; prints
//                                           the times of the first's start and the last's end
//   php cluster.php fill FILE               FILE with 600 rows of 4 values
//   php cluster.php fetch FILE ROUNDS       the median time of a fetch of the 600 rows, in s

const T0 = 1700000000;
[, $mode, $file] = $argv;
$fail = function (string $what) {
    fwrite(STDERR, "$what: " . rrd_error() . "\n");
    exit(1);
};
switch ($mode) {
    case 'updates':
        [, , , $count, $go] = $argv;
        rrd_create($file, ['--start', (string) T0, '--step', '1', 'DS:v:GAUGE:10:U:U', 'RRA:LAST:0.5:1:100000'])
            || $fail('create');
        for ($i = 0; $i < 3000 && !file_exists($go); $i++) {
            usleep(2000);
        }
        $began = microtime(true);
        for ($i = 1; $i <= (int) $count; $i++) {
            rrd_update($file, [(T0 + $i) . ":$i"]) || $fail('update');
        }
        printf("%.6f %.6f\n", $began, microtime(true));
        break;
    case 'fill':
        rrd_create($file, ['--start', (string) T0, '--step', '60', 'DS:a:GAUGE:120:U:U', 'DS:b:GAUGE:120:U:U',
            'DS:c:GAUGE:120:U:U', 'DS:d:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:600']) || $fail('create');
        $values = [];
        for ($i = 1; $i <= 600; $i++) {
            $values[] = (T0 + 60 * $i) . ":$i:" . (2 * $i) . ':' . (3 * $i) . ':' . (4 * $i);
        }
        rrd_update($file, $values) || $fail('update');
        break;
    case 'fetch':
        $times = [];
        for ($i = 0; $i < (int) $argv[3]; $i++) {
            $began = hrtime(true);
            $r = rrd_fetch($file, ['AVERAGE', '--start', (string) T0, '--end', (string) (T0 + 60 * 600)]);
            $times[] = (hrtime(true) - $began) / 1e9;
            ($r !== false && count($r['data']['a']) >= 600) || $fail('fetch');
        }
        sort($times);
        printf("%.6f\n", $times[intdiv(count($times), 2)]);
        break;
}
