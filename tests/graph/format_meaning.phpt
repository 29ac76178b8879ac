--TEST--
A "%" keeps its meaning where librrd gives it one (PRINT and GPRINT formats, --imginfo, strftime and axis formats) and stays text in legends, comments, titles and labels
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$db = "$dir/db.rrd";
make_database($db);
rrd_update($db, ['1700000300:5', '1700000600:7', '1700000900:9', '1700001200:2000']);
$window = ['--start', 1700000000, '--end', 1700001200, '--step', 300];
$defs = ["DEF:v=$db:value:AVERAGE", 'VDEF:m=v,MAXIMUM'];

// What each text does in a PNG graph (PRINT's results come back), and in its JSON output,
// which lists the legends, GPRINTs and comments as librrd wrote them.
$rows = [
    'PRINT %lf' => ['PRINT:m:%lf', 'LINE1:v#ff0000'],
    'PRINT %.1lf%%' => ['PRINT:m:%.1lf%%', 'LINE1:v#ff0000'],
    'PRINT %6.2lf %S (SI prefix)' => ['PRINT:m:%6.2lf %S', 'LINE1:v#ff0000'],
    'PRINT %s:strftime' => ['PRINT:m:peak at %s %%:strftime', 'LINE1:v#ff0000'],
    'PRINT %le, VDEF' => ['VDEF:a=v,AVERAGE', 'PRINT:a:%le', 'LINE1:v#ff0000'],
    'GPRINT %5.1lf%%' => ['LINE1:v#ff0000', 'GPRINT:m:%5.1lf%%'],
    'LINE legend' => ['LINE1:v#ff0000:50% load %s%n'],
    'AREA and TICK legends' => ['AREA:v#00ff00:100%% %d', 'TICK:v#0000ff:0.5:tick %s'],
    'COMMENT' => ['COMMENT:10%% of %s\\n', 'LINE1:v#ff0000'],
    '--title' => ['--title', '100% %s%n', 'LINE1:v#ff0000'],
    '--vertical-label' => ['--vertical-label', 'load %', 'LINE1:v#ff0000'],
    '--watermark' => ['--watermark', '%s%n 50%', 'LINE1:v#ff0000'],
    '--x-grid labels' => ['--x-grid', 'MINUTE:5:MINUTE:15:MINUTE:15:0:%H:%M %%', 'LINE1:v#ff0000'],
    '--left-axis-format' => ['--left-axis-format', '%.1lf%%', 'LINE1:v#ff0000'],
    '--week-fmt' => ['--week-fmt', 'week %V %%', 'LINE1:v#ff0000'],
    '--imginfo' => ['--imginfo', '<IMG SRC="%s" WIDTH="%lu" HEIGHT="%lu"> 100%%', 'LINE1:v#ff0000'],
    // librrd checks these formats itself: it refuses one it cannot format.
    'PRINT %s%s%n (librrd refuses)' => ['PRINT:m:%s%s%n', 'LINE1:v#ff0000'],
    '--imginfo %s%s (librrd refuses)' => ['--imginfo', '%s%s%s', 'LINE1:v#ff0000'],
];
foreach ($rows as $label => $elements) {
    $options = array_merge($window, $defs, $elements);
    $r = rrd_graph("$dir/g.png", $options);
    if ($r === false) {
        echo "$label: false, ", rrd_error(), "\n";
        continue;
    }
    $png = file_get_contents("$dir/g.png");
    echo "$label: ", str_starts_with($png, "\x89PNG") ? 'image' : 'no image', ', ',
        str_replace($dir, 'DIR', json_encode($r['calcpr'])), "\n";
    unlink("$dir/g.png");
    rrd_graph("$dir/g.json", array_merge(['--imgformat', 'JSON'], $options));
    // String functions rather than PCRE: valgrind cannot follow PCRE's JIT code.
    $texts = [];
    foreach (explode("\n", file_get_contents("$dir/g.json")) as $line) {
        $line = rtrim(trim($line), ',');
        foreach (['line', 'area', 'tick', 'gprint', 'comment'] as $key) {
            $head = "{ \"$key\": ";
            if (str_starts_with($line, $head) && str_ends_with($line, ' }') && $line !== "$head\"\" }") {
                $texts[] = substr($line, strlen($head), -2);
            }
        }
    }
    if ($texts) {
        echo '    json: ', implode(', ', $texts), "\n";
    }
}

echo "-- through RRDGraph\n";
$g = new RRDGraph("$dir/g.png");
$g->setOptions(array_merge($window, $defs, ['--imginfo', '%s %lux%lu', 'PRINT:m:%.1lf%%', 'LINE1:v#ff0000:50%']));
$r = $g->saveVerbose();
echo str_replace($dir, 'DIR', json_encode([$r['image_info'] ?? null, $r['print[0]']])), "\n";
?>
--EXPECT--
PRINT %lf: image, ["672.666667"]
PRINT %.1lf%%: image, ["672.7%"]
PRINT %6.2lf %S (SI prefix): image, ["672.67  "]
PRINT %s:strftime: image, ["peak at 1700001000 %"]
PRINT %le, VDEF: image, ["2.286667e+02"]
GPRINT %5.1lf%%: image, null
    json: "672.7%"
LINE legend: image, null
    json: "50% load %s%n"
AREA and TICK legends: image, null
    json: "  100%% %d"
COMMENT: image, null
    json: "10%% of %s\\n"
--title: image, null
--vertical-label: image, null
--watermark: image, null
--x-grid labels: image, null
--left-axis-format: image, null
--week-fmt: image, null
--imginfo: image, ["<IMG SRC=\"g.png\" WIDTH=\"481\" HEIGHT=\"141\"> 100%"]
PRINT %s%s%n (librrd refuses): false, invalid format string '%s%s%n' (should match '^(?:[^%]+|%%)*%[-+ 0#]?[0-9]*(?:[.][0-9]+)?l[eEfFgG](?:[^%]+|%%)*(?:%[sS])?(?:[^%]+|%%)*$')
--imginfo %s%s (librrd refuses): false, invalid format string '%s%s%s' (should match '^(?:[^%]+|%%)*%s(?:[^%]+|%%)*%lu(?:[^%]+|%%)*%lu(?:[^%]+|%%)*$')
-- through RRDGraph
["g.png 481x155","672.7%"]
