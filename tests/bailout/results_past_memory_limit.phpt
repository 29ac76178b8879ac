--TEST--
A result built from librrd's memory that does not fit under memory_limit ends the request with the engine's fatal error before any of it is built (shutdown functions run; the process's memory never passed the limit); with room it is built
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// Each result below is some 2 to 5 MB: past a 2M limit, and past twice the limit, where an
// engine that lets allocations run on past the limit ends the process without a word.
rrd_create("$dir/rows.rrd", ['--start', 1000000000, '--step', 1, 'DS:a:GAUGE:2:U:U', 'RRA:AVERAGE:0.5:1:100000']);
rrd_create("$dir/archives.rrd", array_merge(['--start', 1000000000, 'DS:a:GAUGE:600:U:U'],
    array_fill(0, 3000, 'RRA:AVERAGE:0.5:1:1')));
// Names and values of the longest librrd keeps: some 2 MB for 14,000 sources.
rrd_create("$dir/sources.rrd", array_merge(['--start', 1000000000],
    array_map(fn ($i) => sprintf('DS:%05d_source_named:GAUGE:600:U:U', $i), range(1, 14000)),
    ['RRA:AVERAGE:0.5:1:1']));
rrd_update("$dir/sources.rrd", ['1000000001:' . implode(':', array_fill(0, 14000, '0.1234567890123456789012345'))]);

$graph = "['--start', 999900000, '--end', 1000000000, 'DEF:a=$dir/rows.rrd:a:AVERAGE', 'LINE1:a#ff0000']";
// 1,500 texts of 2,000 characters each.
$prints = "array_merge($graph, array_fill(0, 1500, 'PRINT:a:AVERAGE:%2000.0lf'))";
$cases = [
    'rrd_info, 3,000 archives' => "count(rrd_info('$dir/archives.rrd'))",
    'rrd_lastupdate, 14,000 sources' => "count(rrd_lastupdate('$dir/sources.rrd')['data'])",
    'rrd_graph, 1,500 PRINT lines' => "count(rrd_graph('$dir/g.png', $prints)['calcpr'])",
    'RRDGraph::save, 1,500 PRINT lines' => "(function () { \$g = new RRDGraph('$dir/g.png'); \$g->setOptions($prints); return count(\$g->save()['calcpr']); })()",
    'RRDGraph::saveVerbose, 1,500 PRINT lines' => "(function () { \$g = new RRDGraph('$dir/g.png'); \$g->setOptions($prints); return count(preg_grep('/^print\[/', array_keys(\$g->saveVerbose()))); })()",
    'RRDGraph::saveVerbose, a CSV image of 100,000 rows' => "(function () { \$g = new RRDGraph('-'); \$g->setOptions(array_merge($graph, ['--imgformat', 'CSV', '--step', 1, '--width', 100000, 'CDEF:b=a,1,+', 'LINE1:b#00ff00', 'CDEF:c=a,2,+', 'LINE1:c#0000ff'])); return substr_count(\$g->saveVerbose()['image'], \"\\n\"); })()",
    'rrd_xport, 2,500 legends' => "count(rrd_xport(array_merge(['--start', 999999990, '--end', 1000000000, '--step', 1, 'DEF:a=$dir/rows.rrd:a:AVERAGE'], array_map(fn (\$i) => \"XPORT:a:legend \$i of the export\", range(1, 2500))))['data'])",
    'rrd_fetch, 100,000 rows' => "count(rrd_fetch('$dir/rows.rrd', ['AVERAGE', '--start', 999900000, '--end', 1000000000])['data']['a'])",
];
foreach ($cases as $label => $call) {
    foreach (['2M', '64M'] as $limit) {
        $code = 'register_shutdown_function(function () {'
            . ' echo "shutdown ran, memory ", memory_get_peak_usage(true) <= ' . (int) $limit . ' << 20 ? "within" : "past", " the limit\n"; });'
            . " \$built = $call; echo \"built: \$built\\n\";";
        exec('USE_ZEND_ALLOC=1 ' . php_with_module() . " -d memory_limit=$limit -d display_errors=1 -r " . escapeshellarg($code) . ' 2>&1', $lines, $status);
        echo "$label at $limit: exit $status: ", implode(' / ', array_filter($lines)), "\n";
        $lines = [];
    }
}
// Small results in a request whose mapped memory has reached its limit: the room left in
// it is what they take.
$small = [
    'rrd_fetch, 11 rows' => "count(rrd_fetch('$dir/rows.rrd', ['AVERAGE', '--start', 999999990, '--end', 1000000000])['data']['a'])",
    'rrd_xport, 11 rows' => "count(rrd_xport(['--start', 999999990, '--end', 1000000000, '--step', 1, 'DEF:a=$dir/rows.rrd:a:AVERAGE', 'XPORT:a'])['data'][0]['data'])",
    'rrd_info, 1 archive' => "count(rrd_info('$dir/rows.rrd'))",
];
foreach ($small as $label => $call) {
    $code = "\$held = str_repeat('x', 1800000); \$real = memory_get_usage(true); \$built = $call;"
        . ' echo "built: $built; mapped memory at the limit: ", $real === 4 << 20 ? "yes" : "no", "\n";';
    exec('USE_ZEND_ALLOC=1 ' . php_with_module() . " -d memory_limit=4M -d display_errors=1 -r " . escapeshellarg($code) . ' 2>&1', $lines, $status);
    echo "$label beside 1.8 MB held at 4M: exit $status: ", implode(' / ', array_filter($lines)), "\n";
    $lines = [];
}
?>
--EXPECTF--
rrd_info, 3,000 archives at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
rrd_info, 3,000 archives at 64M: exit 0: built: %d / shutdown ran, memory within the limit
rrd_lastupdate, 14,000 sources at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
rrd_lastupdate, 14,000 sources at 64M: exit 0: built: 14000 / shutdown ran, memory within the limit
rrd_graph, 1,500 PRINT lines at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
rrd_graph, 1,500 PRINT lines at 64M: exit 0: built: 1500 / shutdown ran, memory within the limit
RRDGraph::save, 1,500 PRINT lines at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
RRDGraph::save, 1,500 PRINT lines at 64M: exit 0: built: 1500 / shutdown ran, memory within the limit
RRDGraph::saveVerbose, 1,500 PRINT lines at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
RRDGraph::saveVerbose, 1,500 PRINT lines at 64M: exit 0: built: 1500 / shutdown ran, memory within the limit
RRDGraph::saveVerbose, a CSV image of 100,000 rows at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
RRDGraph::saveVerbose, a CSV image of 100,000 rows at 64M: exit 0: built: %d / shutdown ran, memory within the limit
rrd_xport, 2,500 legends at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
rrd_xport, 2,500 legends at 64M: exit 0: built: 2500 / shutdown ran, memory within the limit
rrd_fetch, 100,000 rows at 2M: exit 255: Fatal error: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran, memory within the limit
rrd_fetch, 100,000 rows at 64M: exit 0: built: 100001 / shutdown ran, memory within the limit
rrd_fetch, 11 rows beside 1.8 MB held at 4M: exit 0: built: 11; mapped memory at the limit: yes
rrd_xport, 11 rows beside 1.8 MB held at 4M: exit 0: built: 10; mapped memory at the limit: yes
rrd_info, 1 archive beside 1.8 MB held at 4M: exit 0: built: %d; mapped memory at the limit: yes
