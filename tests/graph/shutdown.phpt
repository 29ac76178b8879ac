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
$codes = [];
for ($i = 0; $i < 20; $i++) {
    exec(php_with_module() . ' ' . escapeshellarg($script) . ' ' . escapeshellarg($db) . ' 2>&1', $out, $code);
    $codes[$code] = ($codes[$code] ?? 0) + 1;
}
var_dump($codes, $out);
?>
--EXPECT--
array(1) {
  [0]=>
  int(20)
}
array(0) {
}
