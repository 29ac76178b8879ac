<?php
// SPDX-License-Identifier: MIT
// The calls a dashboard or a collector makes, through the module; bench/small.c makes the
// same calls of librrd from C.
//   php small.php make DIR      makes DIR's files but fetch.rrd (bench/make_file.php, 600 rows)
//   php small.php DIR START END GROUPS RUNS [TO_C FROM_C]
// A run times a sample of each kind of call in turn (a few calls, the table below, after one
// untimed); prints "KIND US US ...", the microseconds of one call, best of RUNS runs, for
// each of GROUPS groups of runs. Each result replaces the one before, so its release is
// timed with the call, as C's release of librrd's lists. With two FIFOs, each sample takes
// turns with bench/small.c's sample of the same kind, this program first.
const UPDATE_FROM = 1700000000; // the update files' last update

if ($argv[1] === 'make') {
    $dir = $argv[2];
    // 20 sources and 10 archives, for rrd_info, rrd_lastupdate, rrd_first and rrd_last.
    if (!file_exists("$dir/small.rrd")) {
        $options = ['--start', 1700000000, '--step', 60];
        for ($i = 0; $i < 20; $i++) {
            $options[] = "DS:source$i:GAUGE:120:U:U";
        }
        foreach (['AVERAGE', 'MIN', 'MAX', 'LAST', 'AVERAGE', 'MIN', 'MAX', 'LAST', 'AVERAGE', 'MAX'] as $i => $cf) {
            $options[] = "RRA:$cf:0.5:" . (1 + $i) . ':100';
        }
        rrd_create("$dir/small.rrd", $options) or die(rrd_error() . "\n");
        for ($t = 1700000060; $t <= 1700003000; $t += 60) {
            rrd_update("$dir/small.rrd", [$t . str_repeat(':' . ($t % 1000) / 7, 20)]) or die(rrd_error() . "\n");
        }
    }
    // A collector's file, a value a second: copied afresh for each program that updates it.
    if (!file_exists("$dir/update.rrd")) {
        rrd_create("$dir/update.rrd", ['--start', UPDATE_FROM, '--step', 1, 'DS:a:GAUGE:5:U:U',
            'DS:b:GAUGE:5:U:U', 'DS:c:GAUGE:5:U:U', 'DS:d:GAUGE:5:U:U', 'RRA:AVERAGE:0.5:1:3600',
            'RRA:AVERAGE:0.5:60:1440', 'RRA:MAX:0.5:60:1440']) or die(rrd_error() . "\n");
    }
    exit(0);
}

[, $dir, $start, $end, $groups, $runs] = $argv;
$to_c = $from_c = null;
if (isset($argv[7])) {
    // In the order bench/small.c opens them, or both would wait.
    $from_c = fopen($argv[7], 'r');
    $to_c = fopen($argv[6], 'w');
}
$fetch = "$dir/fetch.rrd";
$small = "$dir/small.rrd";
$defs = ["DEF:a=$fetch:a:AVERAGE", "DEF:b=$fetch:b:AVERAGE", "DEF:c=$fetch:c:AVERAGE"];
$fetch_options = ['AVERAGE', '--start', $start, '--end', $end];
$xport_options = ['--start', $start, '--end', $end, '--step', '60', '--maxrows', '1000', ...$defs,
    'CDEF:s=a,b,+,c,+', 'XPORT:a:a', 'XPORT:b:b', 'XPORT:c:c', 'XPORT:s:sum'];
$graph_options = ['--start', $start, '--end', $end, '--width', '600', '--height', '200', $defs[0], $defs[1],
    'LINE1:a#cc0000:a', 'LINE1:b#0000cc:b', 'PRINT:a:AVERAGE:%.2lf', 'PRINT:b:MAX:%.2lf'];
$updater = new RRDUpdater("$dir/update-php-method.rrd");
$next = [UPDATE_FROM + 1, UPDATE_FROM + 1, UPDATE_FROM + 1];

function fail(string $kind): never
{
    fwrite(STDERR, "$kind: " . rrd_error() . "\n");
    exit(1);
}

$kinds = [
    'fetch' => [10, function (int $calls) use ($fetch, $fetch_options) {
        for ($i = 0; $i < $calls; $i++) {
            $result = rrd_fetch($fetch, $fetch_options) or fail('fetch');
        }
    }],
    'xport' => [4, function (int $calls) use ($xport_options) {
        for ($i = 0; $i < $calls; $i++) {
            $result = rrd_xport($xport_options) or fail('xport');
        }
    }],
    'graph' => [1, function (int $calls) use ($dir, $graph_options) {
        for ($i = 0; $i < $calls; $i++) {
            $result = rrd_graph("$dir/graph-php.png", $graph_options) or fail('graph');
        }
    }],
    'update_function' => [10, function (int $calls) use ($dir, &$next) {
        for ($i = 0; $i < $calls; $i++) {
            $t = $next[0]++;
            rrd_update("$dir/update-php-function.rrd", ["$t:" . $t % 100 . ':' . $t % 7 . ':' . $t % 1000 . ':' . $t % 13])
                or fail('update');
        }
    }],
    'update_method' => [10, function (int $calls) use ($updater, &$next) {
        for ($i = 0; $i < $calls; $i++) {
            $t = $next[1]++;
            $updater->update(['a' => $t % 100, 'b' => $t % 7, 'c' => $t % 1000, 'd' => $t % 13], (string) $t)
                or fail('update');
        }
    }],
    // librrd's own rrd_update called through FFI from this process, without the module: what
    // the PHP process itself adds to librrd's call.
    'update_ffi' => [10, function (int $calls) use ($dir, &$next) {
        static $ffi, $argv, $parts;
        if (!class_exists('FFI')) {
            return; // without the FFI extension: the turn is taken, nothing is printed
        }
        if ($ffi === null) {
            $ffi = FFI::cdef('int rrd_update(int argc, char **argv);', 'librrd.so.8');
            $argv = FFI::new('char *[5]', false);
            foreach (['update', "$dir/update-php-ffi.rrd", '--template=a:b:c:d', str_repeat("\0", 100)] as $i => $text) {
                $parts[$i] = FFI::new('char[' . (strlen($text) + 1) . ']', false);
                FFI::memcpy($parts[$i], $text, strlen($text));
            }
        }
        for ($i = 0; $i < $calls; $i++) {
            $t = $next[2]++;
            $values = "$t:" . $t % 100 . ':' . $t % 7 . ':' . $t % 1000 . ':' . $t % 13 . "\0";
            FFI::memcpy($parts[3], $values, strlen($values));
            // librrd's option parser reorders the vector: it is laid out again each call.
            foreach ($parts as $j => $part) {
                $argv[$j] = FFI::cast('char *', FFI::addr($part[0]));
            }
            $argv[4] = null;
            $ffi->rrd_update(4, $argv) === 0 or fail('update');
        }
    }],
    'info' => [4, function (int $calls) use ($small) {
        for ($i = 0; $i < $calls; $i++) {
            $result = rrd_info($small) or fail('info');
        }
    }],
    'lastupdate' => [15, function (int $calls) use ($small) {
        for ($i = 0; $i < $calls; $i++) {
            $result = rrd_lastupdate($small) or fail('lastupdate');
        }
    }],
    'first' => [20, function (int $calls) use ($small) {
        for ($i = 0; $i < $calls; $i++) {
            rrd_first($small) !== false or fail('first');
        }
    }],
    'last' => [20, function (int $calls) use ($small) {
        for ($i = 0; $i < $calls; $i++) {
            rrd_last($small) !== false or fail('last');
        }
    }],
];

$best = [];
$first = true;
for ($group = 0; $group < $groups; $group++) {
    for ($run = 0; $run < $runs; $run++) {
        foreach ($kinds as $kind => [$calls, $call]) {
            if ($from_c && !$first) {
                fread($from_c, 1) === '.' or exit("small.php: the other program left\n");
            }
            $first = false;
            $call(1); // after another kind of call: untimed
            $t0 = hrtime(true);
            $call($calls);
            $spent = (hrtime(true) - $t0) / 1e3 / $calls;
            $best[$kind][$group] = min($best[$kind][$group] ?? INF, $spent);
            if ($to_c) {
                fwrite($to_c, '.');
                fflush($to_c);
            }
        }
    }
}
if (!class_exists('FFI')) {
    unset($best['update_ffi']);
}
foreach ($best as $kind => $groups_best) {
    echo $kind, ' ', implode(' ', array_map(fn ($us) => sprintf('%.3f', $us), $groups_best)), "\n";
}
