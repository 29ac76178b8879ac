--TEST--
rrd_restore: the range check (-r, --range-check) is each call's own: restores with and without it, in either order in one process, give the files the rrdtool program gives for each command alone
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// A bounded source, an unbounded one, one with a minimum only, and a COMPUTE source (whose
// definition holds a formula where the others hold their bounds: librrd's check reads
// those bytes as bounds all the same).
rrd_create("$dir/db.rrd", ['--start', 1700000000, '--step', 300, 'DS:a:GAUGE:600:0:10', 'DS:b:GAUGE:600:U:U',
    'DS:d:GAUGE:600:-5:U', 'DS:c:COMPUTE:a,2,*', 'RRA:LAST:0.5:1:4', 'RRA:MAX:0.5:2:3']);
// librrd's update never stores a value out of range: the dump gets them written in.
$rows = [['-3.0e+00', '1.0e+300', '2.0e+00', '1.0e+00'], ['1.0e+01', 'NaN', '-5.0e+00', '-1.0e+00'],
    ['0.0e+00', '3.0e+00', '-5.1e+00', '1.0e+02'], ['5.0e+01', '-7.0e+00', '-9.0e+00', '1.0e+01']];
$n = 0;
$xml = preg_replace_callback('~<row>.*?</row>~', function () use (&$n, $rows) {
    return '<row><v>' . implode('</v><v>', $rows[$n++ % count($rows)]) . '</v></row>';
}, rrdtool('dump', "$dir/db.rrd"));
file_put_contents("$dir/db.xml", $xml);

// What the program leaves for these options, each command in a process of its own.
function program(array $options): string
{
    global $dir;
    @unlink("$dir/program.rrd");
    $target = in_array('-', $options, true) ? [] : ["$dir/program.rrd"];
    exec('rrdtool restore ' . implode(' ', array_map('escapeshellarg', array_merge(array_diff($options, ['-']), ["$dir/db.xml"],
        $target ?: ['-']))) . ($target ? '' : ' > ' . escapeshellarg("$dir/program.rrd")) . ' 2>&1', $lines, $status);
    return $status === 0 ? rrdtool('dump', "$dir/program.rrd") : 'failed';
}
// The newest row of the first archive, source by source.
function newest(string $file): string
{
    $data = rrd_fetch($file, ['LAST', '--start', 1699999500, '--end', 1699999800])['data'];
    return implode(' ', array_map(fn ($s) => is_nan($s[1699999800]) ? 'NaN' : $s[1699999800] + 0, $data));
}

// One process: with, then without, and again; a call librrd refuses after reading -r; over
// an existing file; to standard output (in a further process).
$steps = [['-r'], [], ['--range-check'], [], ['-r', '--bogus'], [], ['-rf', 'over'], ['-f', 'over'], ['-fr', 'over'], ['-r', '-'], []];
foreach ($steps as $i => $options) {
    $target = "$dir/module$i.rrd";
    $flags = array_values(array_diff($options, ['over', '-']));
    if (in_array('over', $options, true)) {
        copy("$dir/db.rrd", $target);
    }
    if (in_array('-', $options, true)) {
        $code = 'rrd_restore(' . var_export("$dir/db.xml", true) . ', "-", ' . var_export($flags, true) . ');';
        file_put_contents($target, shell_exec(php_with_module() . ' -r ' . escapeshellarg($code)));
        $ok = true;
    } else {
        $ok = @rrd_restore("$dir/db.xml", $target, $flags);
    }
    $label = str_pad(implode(' ', $options) ?: '(none)', 14);
    if (!$ok) {
        echo "$label: ", rrd_error(), '; the program: ', program($flags), "\n";
        continue;
    }
    $same = rrdtool('dump', $target) === program(in_array('-', $options, true) ? array_merge($flags, ['-']) : $flags);
    echo "$label: newest row ", newest($target), '; ', $same ? 'as' : 'NOT as', " the program leaves it\n";
}
?>
--EXPECT--
-r            : newest row NaN -7 NaN NaN; as the program leaves it
(none)        : newest row 50 -7 -9 10; as the program leaves it
--range-check : newest row NaN -7 NaN NaN; as the program leaves it
(none)        : newest row 50 -7 -9 10; as the program leaves it
-r --bogus    : invalid option -- 'bogus'; the program: failed
(none)        : newest row 50 -7 -9 10; as the program leaves it
-rf over      : newest row NaN -7 NaN NaN; as the program leaves it
-f over       : newest row 50 -7 -9 10; as the program leaves it
-fr over      : newest row NaN -7 NaN NaN; as the program leaves it
-r -          : newest row NaN -7 NaN NaN; as the program leaves it
(none)        : newest row 50 -7 -9 10; as the program leaves it
