<?php
// SPDX-License-Identifier: MIT
// The small calls through the module: rrd_info and rrd_lastupdate on one file, CALLS calls
// a run, best of RUNS runs; the microseconds of one call. With "make" first: makes the file,
// 20 data sources and 10 archives, with a few updates.
if (($argv[1] ?? '') === 'make') {
    $file = $argv[2];
    if (!file_exists($file)) {
        $options = ['--start', 1700000000, '--step', 60];
        for ($i = 0; $i < 20; $i++) {
            $options[] = "DS:source$i:GAUGE:120:U:U";
        }
        foreach (['AVERAGE', 'MIN', 'MAX', 'LAST', 'AVERAGE', 'MIN', 'MAX', 'LAST', 'AVERAGE', 'MAX'] as $i => $cf) {
            $options[] = "RRA:$cf:0.5:" . (1 + $i) . ':100';
        }
        rrd_create($file, $options) or die(rrd_error() . "\n");
        for ($t = 1700000060; $t <= 1700003000; $t += 60) {
            rrd_update($file, [$t . str_repeat(':' . ($t % 1000) / 7, 20)]) or die(rrd_error() . "\n");
        }
    }
    exit(0);
}
// With "fetch FILE START END RUNS CALLS": the module's rrd_fetch of that window instead.
if ($argv[1] === 'fetch') {
    [, , $file, $start, $end, $runs, $calls] = $argv;
    $best = INF;
    for ($run = 0; $run < $runs; $run++) {
        $t0 = hrtime(true);
        for ($i = 0; $i < $calls; $i++) {
            $result = rrd_fetch($file, ['AVERAGE', '--start', $start, '--end', $end]);
        }
        $best = min($best, (hrtime(true) - $t0) / 1e3 / $calls);
        if (!is_array($result)) {
            fwrite(STDERR, 'fetch: ' . rrd_error() . "\n");
            exit(1);
        }
    }
    printf("module_fetch %.3f\n", $best);
    exit(0);
}
[, $file, $runs, $calls] = $argv;
foreach (['info' => 'rrd_info', 'lastupdate' => 'rrd_lastupdate'] as $name => $function) {
    $best = INF;
    $results = [];
    for ($run = 0; $run < $runs; $run++) {
        $t0 = hrtime(true);
        for ($i = 0; $i < $calls; $i++) {
            $results[$i] = $function($file);
        }
        $t1 = hrtime(true);
        if (!is_array($results[0])) {
            fwrite(STDERR, "$name: " . rrd_error() . "\n");
            exit(1);
        }
        $best = min($best, ($t1 - $t0) / 1e3 / $calls);
        $results = [];
    }
    printf("%s %.3f\n", $name, $best);
}
