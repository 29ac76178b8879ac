--TEST--
What librrd's fetch would allocate (rows of the window over the chosen archive's step x data sources x 8 bytes) is weighed before fetch, export and graph call it: past memory_limit the request ends with the engine's fatal error before librrd allocates anything (the process stays small, shutdown functions run); the same fetch of several DEFs counts once, different ones add up, as does the block a graph with -Z makes up for a file it cannot fetch; ordinary calls pass
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// Ten rows of one second: a file of a few hundred bytes, whose fetch over years asks
// librrd for a block of gigabytes.
$f = "$dir/seconds.rrd";
rrd_create($f, ['--start', 1699999990, '--step', 1, 'DS:a:GAUGE:2:U:U', 'RRA:AVERAGE:0.5:1:10']);
rrd_update($f, ['1700000000:1']);
$end = 1700000000;
$window = fn (int $seconds) => "'--start', " . ($end - $seconds) . ", '--end', $end";
$fetch = fn (string $options) => "(\$r = rrd_fetch('$f', ['AVERAGE', $options])) ? count(\$r['data']['a']) : rrd_error()";
$xport = fn (string $options, ?string $def = null) => "count(rrd_xport([$options, '" . ($def ?? "DEF:a=$f:a:AVERAGE") . "', 'XPORT:a'])['data'][0]['data'])";
$graph = fn (string $options, string ...$defs) => "rrd_graph('$dir/g.png', [$options, "
    . implode(', ', array_map(fn ($d) => "'$d'", $defs ?: ["DEF:a=$f:a:AVERAGE"])) . ", 'LINE1:a#ff0000'])['xsize']";
$cases = [
    'fetch, an hour' => $fetch($window(3600)),
    'fetch, 150,000,000 s' => $fetch($window(150000000)),
    'fetch, "end-5years" before the end' => $fetch("'--end', $end, '--start', 'end-5years'"),
    'fetch, from the earliest start librrd takes (1979-12-29)' => $fetch("'--start', 315360001, '--end', $end"),
    'fetch, back to 1970 (librrd refuses the start itself)' => $fetch("'--end', $end, '--start', 'end-54years'"),
    'fetch, 150,000,000 s at a resolution of a day (the one archive is of a second)' => $fetch($window(150000000) . ", '-r', '1d'"),
    'xport, an hour at a step of 1 s' => $xport($window(3600) . ", '--step', 1"),
    'xport, 150,000,000 s (the step of 375,000 s from 400 rows is fetched at the archive\'s 1 s)' => $xport($window(150000000)),
    'xport, an hour with a DEF of 5 years from its start= at step=1' => $xport($window(3600), "DEF:a=$f:a:AVERAGE:step=1:start=end-5years"),
    'graph, a day' => $graph($window(86400)),
    'graph, 150,000,000 s' => $graph($window(150000000)),
    'graph, 1,250,000 s, the same DEF under two names (fetched once, 10 MB)' => $graph($window(1250000), "DEF:a=$f:a:AVERAGE", "DEF:b=$f:a:AVERAGE"),
    'graph, 1,250,000 s, AVERAGE and MAX of the source (two fetches, 20 MB)' => $graph($window(1250000), "DEF:a=$f:a:AVERAGE", "DEF:b=$f:a:MAX"),
    'graph -Z, 150,000,000 s at step=1 from a file that is not there (librrd makes up a block of NaN)' => "rrd_graph('$dir/g.png', ['-Z', " . $window(150000000) . ", 'DEF:a=$dir/missing.rrd:a:AVERAGE:step=1', 'LINE1:a#ff0000'])['xsize']",
    'RRDGraph::save, 150,000,000 s' => "(function () { \$g = new RRDGraph('$dir/g.png'); \$g->setOptions([" . $window(150000000) . ", 'DEF:a=$f:a:AVERAGE', 'LINE1:a#ff0000']); return \$g->save()['xsize']; })()",
];
foreach ($cases as $label => $call) {
    foreach (['16M', '128M'] as $limit) {
        // The process's peak resident memory (kB) stays far below the blocks refused.
        $code = 'register_shutdown_function(function () { echo "shutdown ran, resident ",'
            . ' getrusage()["ru_maxrss"] < 100 * 1024 ? "small" : "large", ", request memory ",'
            . ' memory_get_peak_usage(true) <= ' . (int) $limit . ' << 20 ? "within" : "past", " the limit\n"; });'
            . " \$built = $call; echo 'built: ', var_export(\$built, true), \"\\n\";";
        exec(php_with_module() . " -d memory_limit=$limit -d display_errors=1 -r " . escapeshellarg($code) . ' 2>&1', $lines, $status);
        echo "$label at $limit: exit $status: ", str_replace($dir, 'DIR', implode(' / ', array_filter($lines))), "\n";
        $lines = [];
    }
}
?>
--EXPECTF--
fetch, an hour at 16M: exit 0: built: 3601 / shutdown ran, resident small, request memory within the limit
fetch, an hour at 128M: exit 0: built: 3601 / shutdown ran, resident small, request memory within the limit
fetch, 150,000,000 s at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
fetch, 150,000,000 s at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
fetch, "end-5years" before the end at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
fetch, "end-5years" before the end at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
fetch, from the earliest start librrd takes (1979-12-29) at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 11077120008 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
fetch, from the earliest start librrd takes (1979-12-29) at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate 11077120008 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
fetch, back to 1970 (librrd refuses the start itself) at 16M: exit 0: built: 'the first entry to fetch should be after 1980' / shutdown ran, resident small, request memory within the limit
fetch, back to 1970 (librrd refuses the start itself) at 128M: exit 0: built: 'the first entry to fetch should be after 1980' / shutdown ran, resident small, request memory within the limit
fetch, 150,000,000 s at a resolution of a day (the one archive is of a second) at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
fetch, 150,000,000 s at a resolution of a day (the one archive is of a second) at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
xport, an hour at a step of 1 s at 16M: exit 0: built: 401 / shutdown ran, resident small, request memory within the limit
xport, an hour at a step of 1 s at 128M: exit 0: built: 401 / shutdown ran, resident small, request memory within the limit
xport, 150,000,000 s (the step of 375,000 s from 400 rows is fetched at the archive's 1 s) at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
xport, 150,000,000 s (the step of 375,000 s from 400 rows is fetched at the archive's 1 s) at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
xport, an hour with a DEF of 5 years from its start= at step=1 at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
xport, an hour with a DEF of 5 years from its start= at step=1 at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
graph, a day at 16M: exit 0: built: 481 / shutdown ran, resident small, request memory within the limit
graph, a day at 128M: exit 0: built: 481 / shutdown ran, resident small, request memory within the limit
graph, 150,000,000 s at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
graph, 150,000,000 s at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
graph, 1,250,000 s, the same DEF under two names (fetched once, 10 MB) at 16M: exit 0: built: 481 / shutdown ran, resident small, request memory within the limit
graph, 1,250,000 s, the same DEF under two names (fetched once, 10 MB) at 128M: exit 0: built: 481 / shutdown ran, resident small, request memory within the limit
graph, 1,250,000 s, AVERAGE and MAX of the source (two fetches, 20 MB) at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 20000032 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
graph, 1,250,000 s, AVERAGE and MAX of the source (two fetches, 20 MB) at 128M: exit 0: built: 481 / shutdown ran, resident small, request memory within the limit
graph -Z, 150,000,000 s at step=1 from a file that is not there (librrd makes up a block of NaN) at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
graph -Z, 150,000,000 s at step=1 from a file that is not there (librrd makes up a block of NaN) at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
RRDGraph::save, 150,000,000 s at 16M: exit 255: Fatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
RRDGraph::save, 150,000,000 s at 128M: exit 255: Fatal error: Allowed memory size of 134217728 bytes exhausted (tried to allocate 1200000016 bytes) in Command line code on line 1 / shutdown ran, resident small, request memory within the limit
