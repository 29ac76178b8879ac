<?php
// SPDX-License-Identifier: MIT
// Makes the benchmark's database: 4 data sources, one archive of 1,000,000 rows, every
// row filled. Prints the fetch window as "start end".
[, $file, $rows] = $argv + [null, null, 1000000];
$rows = (int) $rows;
$step = 60;
$end = 1700000000 - 1700000000 % $step;
$start = $end - $rows * $step;
if (!file_exists($file)) {
    rrd_create($file, ['--start', $start - $step, '--step', $step,
        'DS:a:GAUGE:120:U:U', 'DS:b:GAUGE:120:U:U', 'DS:c:GAUGE:120:U:U', 'DS:d:GAUGE:120:U:U',
        "RRA:AVERAGE:0.5:1:$rows"]) or die(rrd_error() . "\n");
    $batch = [];
    for ($i = 1; $i <= $rows; $i++) {
        $t = $start - $step + $i * $step;
        $batch[] = sprintf('%d:%d:%.3f:%d:%.1f', $t, $i, sin($i / 1000), $i % 97, $i / 7);
        if (count($batch) === 20000 || $i === $rows) {
            rrd_update($file, $batch) or die(rrd_error() . "\n");
            $batch = [];
        }
    }
}
echo $start, ' ', $end - $step, "\n";
