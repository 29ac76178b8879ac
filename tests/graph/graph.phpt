--TEST--
rrd_graph draws real PNG and SVG images; sizes, PRINT texts, librrd's failures
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$db = "$dir/g.rrd";
$s = 1699999800;
rrd_create($db, ['--start', $s, '--step', 300, 'DS:in:GAUGE:600:U:U', 'DS:out:GAUGE:600:U:U',
    'RRA:AVERAGE:0.5:1:20', 'RRA:MAX:0.5:1:20']);
rrd_update($db, [($s + 300) . ':1:10', ($s + 600) . ':2:20', ($s + 900) . ':4:30']);
$window = ['--start', $s, '--end', $s + 1200];

$r = rrd_graph("$dir/g.png", array_merge($window, ['--width', 300, '--height', 120,
    "DEF:i=$db:in:AVERAGE", "DEF:o=$db:out:AVERAGE", 'LINE1:i#ff0000:in', 'LINE2:o#0000ff:out',
    'PRINT:i:AVERAGE:in average %.2lf', 'GPRINT:o:AVERAGE:out average %.2lf',
    'PRINT:o:MAX:out max %.0lf']));
echo implode(',', array_keys($r)), "\n";
$png = file_get_contents("$dir/g.png");
var_dump(substr($png, 0, 8) === "\x89PNG\r\n\x1a\n");
$header = unpack('Nwidth/Nheight', substr($png, 16, 8));
var_dump($r['xsize'] === $header['width'], $r['ysize'] === $header['height'], $r['xsize'] > 300);
echo "calcpr (PRINT only; GPRINT goes into the image):\n";
var_dump($r['calcpr']);

echo "-- SVG, without PRINT: calcpr null\n";
$r = rrd_graph("$dir/g.svg", array_merge($window, ['--imgformat', 'SVG', "DEF:i=$db:in:AVERAGE", 'AREA:i#00ff00']));
var_dump(str_starts_with(file_get_contents("$dir/g.svg"), '<?xml'), str_contains(file_get_contents("$dir/g.svg"), '<svg'));
var_dump($r['calcpr'], is_int($r['xsize']), is_int($r['ysize']));

echo "-- failures: false and librrd's message, a pending error cleared first\n";
rrd_update("$dir/none.rrd", ['N:1']);
var_dump(rrd_graph("$dir/x.png", ["DEF:i=$dir/missing.rrd:in:AVERAGE", 'LINE1:i#ff0000']));
echo str_replace($dir, 'DIR', rrd_error()), "\n";
var_dump(rrd_graph("$dir/x.png", ['--bogus', "DEF:i=$db:in:AVERAGE", 'LINE1:i#ff0000']), rrd_error());
var_dump(rrd_graph("$dir/x.png", ["DEF:i=$db:nosuch:AVERAGE", 'LINE1:i#ff0000']), rrd_error());
var_dump(file_exists("$dir/x.png"));
var_dump(rrd_graph("$dir/x.png", []));
?>
--EXPECTF--
xsize,ysize,calcpr
bool(true)
bool(true)
bool(true)
bool(true)
calcpr (PRINT only; GPRINT goes into the image):
array(2) {
  [0]=>
  string(15) "in average 2.33"
  [1]=>
  string(10) "out max 30"
}
-- SVG, without PRINT: calcpr null
bool(true)
bool(true)
NULL
bool(true)
bool(true)
-- failures: false and librrd's message, a pending error cleared first
bool(false)
opening 'DIR/missing.rrd': No such file or directory
bool(false)
string(25) "invalid option -- 'bogus'"
bool(false)
string(%d) "%s"
bool(false)

Warning: cannot allocate arguments options in %s on line %d
bool(false)
