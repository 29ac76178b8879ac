--TEST--
Databases on which librrd's fetch writes past its memory (step x steps per row x (rows + 1) of 2^62 seconds or more) or divides by zero: refused where a script would make one, and where librrd would fetch from one made around the module
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$show = fn ($text) => str_replace($dir, 'DIR', (string) $text);
// Runs a call; what it returned, or the warning or exception it gave instead.
function outcome(callable $call): string
{
    try {
        $result = @$call();
    } catch (Exception $e) {
        return 'exception: ' . $e->getMessage();
    }
    $warning = error_get_last()['message'] ?? '';
    error_clear_last();
    return is_array($result) ? 'an array' : var_export($result, true) . ($warning !== '' ? ": $warning" : '');
}
// A header field of a file librrd made, rewritten as another program could write it
// (librrd's layout on this platform: rrd_format.h).
function set_field(string $file, int $offset, int $value): void
{
    $h = fopen($file, 'r+');
    fseek($h, $offset);
    fwrite($h, pack('P', $value));
    fclose($h);
}
const STEP = 40, DS_COUNT = 24, ARCHIVE = 128 + 120; // one data source before the archives
const ROWS = ARCHIVE + 24, PER_ROW = ARCHIVE + 32;
$good = "$dir/good.rrd";
make_database($good);

echo "-- the ways a script makes such a database: each refused, nothing written\n";
copy($good, "$dir/made5.rrd");
rrd_create("$dir/made6.rrd", ['--step', '2305843009213693951', 'DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:1']);
// A dump as rrdtool writes one, of one data source and one archive of 10 rows.
file_put_contents("$dir/huge.xml", '<rrd><version>0003</version><step>9223372036854775807</step>'
    . '<lastupdate>1700000000</lastupdate><ds><name>v</name><type>GAUGE</type><minimal_heartbeat>600'
    . '</minimal_heartbeat><min>NaN</min><max>NaN</max><last_ds>U</last_ds><value>NaN</value><unknown_sec>0'
    . '</unknown_sec></ds><rra><cf>AVERAGE</cf><pdp_per_row>1</pdp_per_row><params><xff>0.5</xff></params>'
    . '<cdp_prep><ds><primary_value>NaN</primary_value><secondary_value>NaN</secondary_value><value>NaN</value>'
    . '<unknown_datapoints>0</unknown_datapoints></ds></cdp_prep><database>'
    . str_repeat('<row><v>NaN</v></row>', 10) . '</database></rra></rrd>');
$n = 0;
foreach ([
    '--step 2^63-1' => fn ($f) => rrd_create($f, ['--step', PHP_INT_MAX, 'DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10']),
    'RRA of 10^16 steps per row' => fn ($f) => rrd_create($f, ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:10000000000000000:10']),
    'steps per row as a duration' => fn ($f) => rrd_create($f, ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:100000000000y:10']),
    'template file, larger step' => fn ($f) => rrd_create($f, ['--template', $GLOBALS['good'], '-s', '922337203685477580']),
    'RRDCreator, step PHP_INT_MAX' => function ($f) {
        $c = new RRDCreator($f, '1700000000', PHP_INT_MAX);
        $c->addDataSource('v:GAUGE:600:U:U');
        $c->addArchive('AVERAGE:0.5:1:10');
        return $c->save();
    },
    'tune adding such an archive' => fn ($f) => rrd_tune($f, ['RRA:MAX:0.5:10000000000000000:10']),
    // (2^61 - 1) x (1 + 1) is below the limit, (2^61 - 1) x (2 + 1) is not
    'tune growing an archive' => fn ($f) => rrd_tune($f, ['RRA#0:=2']),
    'restore of a dump with <step>9223372036854775807</step>' => fn ($f) => rrd_restore("$GLOBALS[dir]/huge.xml", $f),
] as $way => $make) {
    $file = "$dir/made" . $n++ . '.rrd';
    $before = is_file($file) ? md5_file($file) : null;
    echo "$way: ", $show(outcome(fn () => $make($file))), "\n";
    if ((is_file($file) ? md5_file($file) : null) !== $before) {
        echo "  the file was written\n";
    }
}

echo "-- the boundary: S x (R + 1) = 2^62 - 4 is made and fetched; S one more is refused\n";
foreach (['419244183493398900', '419244183493398901'] as $step) {
    $file = "$dir/edge$step.rrd";
    echo "create, step $step: ", $show(outcome(fn () => rrd_create($file, ['--start', 1700000000, '--step', $step,
        'DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10']))), "\n";
}
echo 'fetch: ', outcome(fn () => rrd_fetch("$dir/edge419244183493398900.rrd", ['AVERAGE'])), "\n";

echo "-- a file made around the module: refused wherever librrd would fetch from it\n";
$wide = "$dir/wide.rrd";
copy($good, $wide);
set_field($wide, STEP, PHP_INT_MAX);
$window = ['--start', 1700000000, '--end', 1700000600];
$graph = function (string $method, array $options) use ($dir) {
    $g = new RRDGraph("$dir/g.png");
    $g->setOptions($options);
    return $g->$method();
};
foreach ([
    'rrd_fetch' => fn () => rrd_fetch($wide, ['AVERAGE']),
    'rrd_fetch, file among the options' => fn () => rrd_fetch('', ['--start', 1700000000, $wide, 'AVERAGE']),
    'rrd_graph' => fn () => rrd_graph("$dir/g.png", array_merge($window, ["DEF:v=$wide:value:AVERAGE", 'LINE1:v#f00'])),
    'rrd_graph, second DEF' => fn () => rrd_graph('-', array_merge($window,
        ["DEF:a=$good:value:AVERAGE", "DEF:v=$wide:value:AVERAGE", 'LINE1:v#f00'])),
    'rrd_graph, DEF through a daemon' => fn () => rrd_graph("$dir/g.png", array_merge($window,
        ["DEF:v=$wide:value:AVERAGE:daemon=unix:$dir/none.sock", 'LINE1:v#f00'])),
    'rrd_xport' => fn () => rrd_xport(array_merge($window, ["DEF:v=$wide:value:AVERAGE", 'XPORT:v'])),
    'RRDGraph::save' => fn () => $graph('save', array_merge($window, ["DEF:v=$wide:value:AVERAGE", 'LINE1:v#f00'])),
    'RRDGraph::saveVerbose' => fn () => $graph('saveVerbose', ["DEF:v=$wide:value:AVERAGE", 'LINE1:v#f00']),
] as $entry => $call) {
    echo "$entry: ", $show(outcome($call)), "\n";
}
echo 'the same file as an image to draw, not fetched from: ',
    outcome(fn () => rrd_graph($wide, array_merge($window, ["DEF:v=$good:value:AVERAGE", 'LINE1:v#f00']))), "\n";

echo "-- headers no librrd writes, on which its fetch divides by zero or overflows\n";
foreach ([
    'no step' => [STEP, 0],
    'no steps per row' => [PER_ROW, 0],
    'no rows' => [ROWS, 0],
    'rows past 32 bits' => [ROWS, 1 << 32],
    'a data source count whose header size wraps' => [DS_COUNT, (1 << 61) + 1],
    'a row step past 64 bits' => [PER_ROW, 1 << 60],
] as $case => [$offset, $value]) {
    $file = "$dir/crafted.rrd";
    copy($good, $file);
    set_field($file, $offset, $value);
    echo "$case: ", $show(outcome(fn () => rrd_fetch($file, ['AVERAGE']))), "\n";
}
// Past what one read of the header holds.
$many = "$dir/many.rrd";
rrd_create($many, array_merge(['--start', 1700000000, 'DS:value:GAUGE:600:U:U'],
    array_map(fn ($i) => 'RRA:AVERAGE:0.5:' . ($i + 1) . ':2', range(0, 59))));
echo 'a file of 60 archives: ', outcome(fn () => rrd_fetch($many, ['AVERAGE'])), "\n";
set_field($many, ARCHIVE + 59 * 120 + 32, 1 << 60);
echo 'its last archive rewritten: ', $show(outcome(fn () => rrd_fetch($many, ['AVERAGE']))), "\n";
echo 'not a database, or no file: left to librrd: ', outcome(fn () => rrd_fetch(__FILE__, ['AVERAGE'])), ', ',
    $show(outcome(fn () => rrd_fetch("$dir/none.rrd", ['AVERAGE']))), "\n";
var_dump(rrd_error() !== false);

echo "-- what librrd's own making of a file divides by zero on or reads past a block for\n";
$one_source = "$dir/one.rrd";
rrd_create($one_source, ['--start', 1700000000, 'DS:v:GAUGE:600:U:U', 'RRA:MAX:0.5:2:5']);
$coarse = "$dir/coarse.rrd";
make_database($coarse, 1700000000, ['RRA:MAX:0.5:1073741824:3']);
$n = 0;
foreach ([
    'HWPREDICT with a period of 0' => ['DS:v:GAUGE:600:U:U', 'RRA:HWPREDICT:10:0.1:0.1:0'],
    'HWPREDICT with a period of 65536' => ['DS:v:GAUGE:600:U:U', 'RRA:HWPREDICT:10:0.1:0.1:65536'],
    'HWPREDICT with a period of 5' => ['DS:v:GAUGE:600:U:U', 'RRA:HWPREDICT:10:0.1:0.1:5'],
    'HWPREDICT with a period of 0 and its own archives' => ['DS:v:GAUGE:600:U:U', 'RRA:HWPREDICT:10:0.1:0.1:0:2',
        'RRA:SEASONAL:10:0.1:1'],
    '--source, a row step of 2^32 s' => ['--source', $good, '--step', '4294967296', 'DS:value:GAUGE:600:U:U',
        'RRA:AVERAGE:0.5:1:10'],
    'the same without --source' => ['--step', '4294967296', 'DS:value:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10'],
    '--source, a row step of 2^31 s' => ['--source', $good, '--step', '2147483648', 'DS:value:GAUGE:600:U:U',
        'RRA:AVERAGE:0.5:1:10'],
    '--source of a file with a row step of 300 s x 2^30' => ['--source', $coarse, 'DS:value:GAUGE:600:U:U',
        'RRA:AVERAGE:0.5:1:10'],
    '--source and --template of one source, one archive' => ['--source', $one_source, '--template', $one_source],
    'the same with an AVERAGE archive of 1 step per row, 4 rows' => ['--source', $one_source, '--template',
        $one_source, 'RRA:AVERAGE:0.5:1:4'],
    'the same with 3 rows' => ['--source', $one_source, '--template', $one_source, 'RRA:AVERAGE:0.5:1:3'],
    'the same with a second data source' => ['--source', $one_source, '--template', $one_source,
        'DS:w:GAUGE:600:U:U'],
] as $case => $options) {
    $file = "$dir/new" . $n++ . '.rrd';
    echo "$case: ", $show(outcome(fn () => rrd_create($file, $options))), "\n";
}
// rrd_tune fills the rows it adds from the archives the file has, with row steps in 32 bits.
foreach ([
    'tune adding an archive to a file of a row step of 2^32 s' => ['4294967296', ['RRA:AVERAGE:0.5:1:2']],
    'tune growing an archive of a row step of 300 s x 2^30' => ['300', ['RRA#1:=3']],
    'tune shrinking it' => ['300', ['RRA#1:=1']],
    'tune to a step of 2 s (a ratio of 2^39, 0 as an int) and growing' => ['1099511627776', ['--step', '2', 'RRA#0:=5']],
    'tune growing the other archive' => ['300', ['RRA#0:=5']],
] as $case => [$step, $options]) {
    $file = "$dir/new" . $n++ . '.rrd';
    rrd_create($file, ['--start', 1700000000, '--step', $step, 'DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:3',
        'RRA:MAX:0.5:' . ($step === '300' ? '1073741824' : '1') . ':2']);
    echo "$case: ", $show(outcome(fn () => rrd_tune($file, $options))), "\n";
}
?>
--EXPECT--
-- the ways a script makes such a database: each refused, nothing written
--step 2^63-1: false: "DIR/made0.rrd" would get archive 0 from "RRA:AVERAGE:0.5:1:10" (step 9223372036854775807 s, steps per row 1, rows 10), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
RRA of 10^16 steps per row: false: "DIR/made1.rrd" would get archive 0 from "RRA:AVERAGE:0.5:10000000000000000:10" (step 300 s, steps per row 10000000000000000, rows 10), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
steps per row as a duration: false: "DIR/made2.rrd" would get archive 0 from "RRA:AVERAGE:0.5:100000000000y:10" (step 300 s, steps per row 10540800000000000, rows 10), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
template file, larger step: false: "DIR/made3.rrd" would get archive 0 (step 922337203685477580 s, steps per row 1, rows 12), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
RRDCreator, step PHP_INT_MAX: exception: "DIR/made4.rrd" would get archive 0 from "RRA:AVERAGE:0.5:1:10" (step 9223372036854775807 s, steps per row 1, rows 10), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
tune adding such an archive: false: "DIR/made5.rrd" would get archive 1 from "RRA:MAX:0.5:10000000000000000:10" (step 300 s, steps per row 10000000000000000, rows 10), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
tune growing an archive: false: "DIR/made6.rrd" would get archive 0 from "RRA#0:=2" (step 2305843009213693951 s, steps per row 1, rows 2), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
restore of a dump with <step>9223372036854775807</step>: false: "DIR/made7.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 10) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
-- the boundary: S x (R + 1) = 2^62 - 4 is made and fetched; S one more is refused
create, step 419244183493398900: true
create, step 419244183493398901: false: "DIR/edge419244183493398901.rrd" would get archive 0 from "RRA:AVERAGE:0.5:1:10" (step 419244183493398901 s, steps per row 1, rows 10), which spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
fetch: an array
-- a file made around the module: refused wherever librrd would fetch from it
rrd_fetch: false: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
rrd_fetch, file among the options: false: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
rrd_graph: false: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
rrd_graph, second DEF: false: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
rrd_graph, DEF through a daemon: false: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
rrd_xport: false: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
RRDGraph::save: exception: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
RRDGraph::saveVerbose: exception: "DIR/wide.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
the same file as an image to draw, not fetched from: an array
-- headers no librrd writes, on which its fetch divides by zero or overflows
no step: false: "DIR/crafted.rrd": archive 0 (step 0 s, steps per row 1, rows 12) has a row step of 0 seconds, by which librrd's fetch divides
no steps per row: false: "DIR/crafted.rrd": archive 0 (step 300 s, steps per row 0, rows 12) has a row step of 0 seconds, by which librrd's fetch divides
no rows: false: "DIR/crafted.rrd": archive 0 (step 300 s, steps per row 1, rows 0) has no rows, by which librrd's fetch divides
rows past 32 bits: false: "DIR/crafted.rrd": archive 0 (step 300 s, steps per row 1, rows 4294967296) has more than 2147483647 rows, which librrd's fetch counts in 32 bits
a data source count whose header size wraps: false: "DIR/crafted.rrd": its header declares 2305843009213693953 data sources and 1 archives, more than any file can hold: librrd would read it as a smaller one and write past its memory
a row step past 64 bits: false: "DIR/crafted.rrd": archive 0 (step 300 s, steps per row 1152921504606846976, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
a file of 60 archives: an array
its last archive rewritten: false: "DIR/many.rrd": archive 59 (step 300 s, steps per row 1152921504606846976, rows 2) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
not a database, or no file: left to librrd: false, false
bool(true)
-- what librrd's own making of a file divides by zero on or reads past a block for
HWPREDICT with a period of 0: false: "DIR/new0.rrd" would get archive 0 from "RRA:HWPREDICT:10:0.1:0.1:0" with a seasonal period of 0 as librrd stores it (modulo 65536), by which librrd divides as it adds the archives that depend on it
HWPREDICT with a period of 65536: false: "DIR/new1.rrd" would get archive 0 from "RRA:HWPREDICT:10:0.1:0.1:65536" with a seasonal period of 0 as librrd stores it (modulo 65536), by which librrd divides as it adds the archives that depend on it
HWPREDICT with a period of 5: true
HWPREDICT with a period of 0 and its own archives: true
--source, a row step of 2^32 s: false: "DIR/new4.rrd" would get archive 0 from "RRA:AVERAGE:0.5:1:10" (step 4294967296 s, steps per row 1), a row step that is a multiple of 2^32 seconds, which librrd's copy from a --source takes as 0 in 32 bits and divides by
the same without --source: true
--source, a row step of 2^31 s: true
--source of a file with a row step of 300 s x 2^30: false: "DIR/coarse.rrd", a --source of "DIR/new7.rrd": archive 1 (step 300 s, steps per row 1073741824) has a row step that is a multiple of 2^32 seconds, which librrd's copy from a source takes as 0 in 32 bits and divides by
--source and --template of one source, one archive: false: "DIR/new8.rrd" with --source would get 1 archive(s) for 1 data source(s) and no AVERAGE archive of 1 step per row with at least 4 rows: librrd's copy from a source then reads past its memory (an archive such as RRA:AVERAGE:0.5:1:4 avoids it)
the same with an AVERAGE archive of 1 step per row, 4 rows: true
the same with 3 rows: false: "DIR/new10.rrd" with --source would get 2 archive(s) for 1 data source(s) and no AVERAGE archive of 1 step per row with at least 4 rows: librrd's copy from a source then reads past its memory (an archive such as RRA:AVERAGE:0.5:1:4 avoids it)
the same with a second data source: true
tune adding an archive to a file of a row step of 2^32 s: false: "DIR/new12.rrd": archive 0 (step 4294967296 s, steps per row 1) has a row step that is a multiple of 2^32 seconds, which librrd's tune takes as 0 in 32 bits and divides by as it fills the rows it adds
tune growing an archive of a row step of 300 s x 2^30: false: "DIR/new13.rrd": archive 1 (step 300 s, steps per row 1073741824) has a row step that is a multiple of 2^32 seconds, which librrd's tune takes as 0 in 32 bits and divides by as it fills the rows it adds
tune shrinking it: true
tune to a step of 2 s (a ratio of 2^39, 0 as an int) and growing: false: "DIR/new15.rrd": archive 0 (step 1099511627776 s, steps per row 1) has a row step that is a multiple of 2^32 seconds, which librrd's tune takes as 0 in 32 bits and divides by as it fills the rows it adds
tune growing the other archive: true
