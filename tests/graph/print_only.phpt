--TEST--
A graph with nothing to draw (PRINT alone) makes no image and succeeds, as in librrd and the rrdtool program
--EXTENSIONS--
rrd
--SKIPIF--
<?php
if (trim((string) shell_exec('command -v rrdtool')) === '') {
    die('skip needs the rrdtool program (Debian: rrdtool)');
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$db = "$dir/p.rrd";
make_database($db, 1700000000);
rrd_update($db, ['1700000300:5', '1700000600:7']);
$head = ['--start', 1700000000, '--end', 1700000600, "DEF:v=$db:value:AVERAGE", 'VDEF:m=v,MAXIMUM'];
$shown = fn ($value) => is_array($value) ? '[' . implode(', ', $value) . ']' : var_export($value, true);
// librrd draws a picture only for a script with LINE, AREA, TICK, HRULE, VRULE or GPRINT;
// data (--imgformat CSV, ...) it writes whatever the script holds.
foreach ([
    'PRINT of a VDEF' => ['PRINT:m:%.1lf'],
    'PRINT of a DEF, COMMENT' => ['PRINT:v:AVERAGE:%.2lf', 'COMMENT:text'],
    'PRINT, as SVG' => ['--imgformat', 'SVG', 'PRINT:m:%.1lf'],
    'GPRINT' => ['GPRINT:m:%.1lf'],
    'HRULE and PRINT' => ['HRULE:5#ff0000', 'PRINT:m:%.1lf'],
    'CSV of an XPORT, PRINT' => ['-aCSV', 'XPORT:v', 'PRINT:m:%.1lf'],
] as $case => $script) {
    $options = array_merge($head, $script);
    $file = "$dir/graph";
    $r = rrd_graph($file, $options);
    $line = $r === false ? 'false: ' . rrd_error()
        : "{$r['xsize']}x{$r['ysize']}, calcpr {$shown($r['calcpr'])}, " . (file_exists($file) ? 'an image' : 'no image');
    @unlink($file);
    exec('rrdtool graph ' . implode(' ', array_map('escapeshellarg', array_merge([$file], $options))) . ' 2>&1',
        $unused, $status);
    $line .= "; the program: exit $status, " . (file_exists($file) ? 'an image' : 'no image');
    @unlink($file);
    $graph = new RRDGraph($file);
    $graph->setOptions($options);
    try {
        $saved = $graph->save();
        $line .= '; save: ' . (file_exists($file) ? 'an image' : 'no image');
        @unlink($file);
        $verbose = $graph->saveVerbose();
        $line .= ', saveVerbose: ' . (file_exists($file) ? 'an image' : 'no image')
            . ', print[0] ' . $shown($verbose['print[0]'] ?? null) . ', image_width ' . $shown($verbose['image_width'] ?? null);
        $memory = new RRDGraph('-');
        $memory->setOptions($options);
        $line .= ', in memory ' . strlen($memory->saveVerbose()['image']) . ' bytes';
    } catch (Exception $e) {
        $line .= '; ' . $e->getMessage();
    }
    @unlink($file);
    echo "$case: $line\n";
}

echo "-- data librrd could not write (its folder is missing) is still no image\n";
// In a process of its own: librrd writes the data to the process's standard output instead.
$code = 'echo "result ", json_encode([rrd_graph(' . var_export("$dir/none/graph.csv", true) . ', '
    . var_export(array_merge($head, ['--imgformat', 'CSV', 'XPORT:v', 'PRINT:m:%.1lf']), true) . '), rrd_error()]);';
$out = shell_exec(php_with_module() . ' -r ' . escapeshellarg($code));
preg_match('/result (\[[^]]*\])/', $out, $m);
echo $m[1], "\n";
?>
--EXPECTF--
PRINT of a VDEF: 0x0, calcpr [5.7], no image; the program: exit 0, no image; save: no image, saveVerbose: no image, print[0] '5.7', image_width NULL, in memory 0 bytes
PRINT of a DEF, COMMENT: 0x0, calcpr [5.67], no image; the program: exit 0, no image; save: no image, saveVerbose: no image, print[0] '5.67', image_width NULL, in memory 0 bytes
PRINT, as SVG: 0x0, calcpr [5.7], no image; the program: exit 0, no image; save: no image, saveVerbose: no image, print[0] '5.7', image_width NULL, in memory 0 bytes
GPRINT: %dx%d, calcpr NULL, an image; the program: exit 0, an image; save: an image, saveVerbose: an image, print[0] NULL, image_width %d, in memory %d bytes
HRULE and PRINT: %dx%d, calcpr [5.7], an image; the program: exit 0, an image; save: an image, saveVerbose: an image, print[0] '5.7', image_width %d, in memory %d bytes
CSV of an XPORT, PRINT: 0x0, calcpr [5.7], an image; the program: exit 0, an image; save: an image, saveVerbose: an image, print[0] '5.7', image_width NULL, in memory %d bytes
-- data librrd could not write (its folder is missing) is still no image
[false,"graph made no image: librrd gave no reason"]
