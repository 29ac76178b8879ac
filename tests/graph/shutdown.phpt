--TEST--
A failing graph just before the process ends: the engine's shutdown does not crash
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// A graph that fails after librrd has started loading fonts in a thread of its own; the
// process then ends at once, while that thread may still run.
$db = test_dir() . '/s.rrd';
make_database($db);
$script = test_dir() . '/child.php';
file_put_contents($script, '<?php rrd_graph($argv[1] . ".png", ["DEF:i=" . $argv[1] . ":nosuch:AVERAGE", "LINE1:i#ff0000"]);');
// Eight at a time, since a loaded machine widens the window.
$codes = [];
$out = '';
for ($round = 0; $round < 4; $round++) {
    $children = [];
    for ($i = 0; $i < 8; $i++) {
        $children[] = proc_open(php_with_module() . ' ' . escapeshellarg($script) . ' ' . escapeshellarg($db),
            [1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes[$i]);
    }
    foreach ($children as $i => $child) {
        $out .= stream_get_contents($pipes[$i][1]);
        fclose($pipes[$i][1]);
        $code = proc_close($child);
        $codes[$code] = ($codes[$code] ?? 0) + 1;
    }
}
var_dump($codes, $out);
?>
--EXPECT--
array(1) {
  [0]=>
  int(32)
}
string(0) ""
