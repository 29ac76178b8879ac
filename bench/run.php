<?php
// SPDX-License-Identifier: MIT
// The module's side: rrd_fetch and rrd_xport with the benchmark's arguments, timed around
// the call alone, best of N runs. With "memory" as the fifth argument: one call of each,
// with the memory that the result arrays hold, the engine's peak while building them, and
// the process's peak resident memory (which also counts librrd's own buffers). With "load":
// N fetches, untimed (the load test runs many of these at once).
[, $file, $start, $end, $runs] = $argv;
$memory = ($argv[5] ?? '') === 'memory';
$defs = [];
foreach (['a', 'b', 'c', 'd'] as $ds) {
    $defs[] = "DEF:$ds=$file:$ds:AVERAGE";
}
$calls = [
    'fetch' => fn () => rrd_fetch($file, ['AVERAGE', '--start', $start, '--end', $end]),
    'xport' => fn () => rrd_xport(array_merge(['--start', $start, '--end', $end, '--step', '60',
        '--maxrows', '2000000'], $defs, ['XPORT:a:a', 'XPORT:b:b', 'XPORT:c:c', 'XPORT:d:d'])),
];

function resident(string $field): int
{
    preg_match("/^$field:\\s+(\\d+) kB/m", file_get_contents('/proc/self/status'), $m);
    return (int) $m[1] * 1024;
}

if (($argv[5] ?? '') === 'load') {
    for ($i = 0; $i < $runs; $i++) {
        is_array($calls['fetch']()) or exit(1);
    }
    exit(0);
}

if ($memory) {
    $name = $argv[6];
    $rss = resident('VmRSS');
    $before = memory_get_usage();
    memory_reset_peak_usage();
    $result = $calls[$name]();
    $size = memory_get_usage() - $before;
    $peak = memory_get_peak_usage() - $before;
    $hwm = resident('VmHWM') - $rss;
    printf("%s %d %d %d\n", $name, $size, $peak, $hwm);
    exit(0);
}

foreach ($calls as $name => $call) {
    $best = INF;
    for ($i = 0; $i < $runs; $i++) {
        $t0 = hrtime(true);
        $result = $call();
        $t1 = hrtime(true);
        if (!is_array($result)) {
            fwrite(STDERR, "$name: " . rrd_error() . "\n");
            exit(1);
        }
        $best = min($best, ($t1 - $t0) / 1e6);
        $rows = $name === 'fetch' ? count(reset($result['data'])) : count($result['data'][0]['data']);
        unset($result);
    }
    printf("%s %.3f %d\n", $name, $best, $rows);
}
