--TEST--
A fetch or export result larger than memory_limit ends the request with the engine's fatal error, shutdown functions run; without a limit it is built
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// 200,000 rows of 4 sources: about 42 MB of result arrays.
rrd_create("$dir/big.rrd", ['--start', 1000000000, '--step', 1, 'DS:a:GAUGE:2:U:U', 'DS:b:GAUGE:2:U:U',
    'DS:c:GAUGE:2:U:U', 'DS:d:GAUGE:2:U:U', 'RRA:AVERAGE:0.5:1:200000']);
$calls = [
    'fetch' => "rrd_fetch('$dir/big.rrd', ['AVERAGE', '--start', 1000000000, '--end', 1000200000])",
    'xport' => "rrd_xport(['--start', 1000000000, '--end', 1000200000, '--step', 1, '--maxrows', 300000,"
        . " 'DEF:a=$dir/big.rrd:a:AVERAGE', 'DEF:b=$dir/big.rrd:b:AVERAGE', 'XPORT:a', 'XPORT:b'])",
];
foreach ($calls as $label => $call) {
    foreach (['16M', '256M', '-1'] as $limit) {
        $code = 'register_shutdown_function(function () { echo "shutdown ran\n"; });'
            . "\$r = $call; echo 'rows: ', count(\$r['data'][" . ($label === 'fetch' ? "'a'" : "0]['data'") . "]), \"\\n\";";
        exec(php_with_module() . ' -d memory_limit=' . $limit . ' -d display_errors=1 -r ' . escapeshellarg($code) . ' 2>&1', $lines, $status);
        echo "$label at $limit: exit $status: ", implode(' / ', $lines), "\n";
        $lines = [];
    }
}
?>
--EXPECTF--
fetch at 16M: exit 255: %AFatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran
fetch at 256M: exit 0: rows: 200001 / shutdown ran
fetch at -1: exit 0: rows: 200001 / shutdown ran
xport at 16M: exit 255: %AFatal error: Allowed memory size of 16777216 bytes exhausted (tried to allocate %d bytes) in Command line code on line 1 / shutdown ran
xport at 256M: exit 0: rows: 200000 / shutdown ran
xport at -1: exit 0: rows: 200000 / shutdown ran
