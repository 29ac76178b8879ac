--TEST--
Locale: graphs' PRINT and GPRINT texts are formatted in the caller's LC_NUMERIC, as the rrdtool program formats them: "3,25" under de_DE.UTF-8, "3.25" under "C"; the caller's locale stays as it was
--EXTENSIONS--
rrd
--SKIPIF--
<?php
if (setlocale(LC_ALL, 'de_DE.UTF-8') === false) {
    die('skip needs the de_DE.UTF-8 locale (Debian: the locales package, then localedef -i de_DE -f UTF-8 de_DE.UTF-8)');
}
if (trim((string) shell_exec('command -v rrdtool')) === '') {
    die('skip needs the rrdtool program (Debian: rrdtool)');
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$db = "$dir/db.rrd";
rrd_create($db, ['--start', 1700000000, '--step', 10, 'DS:a:GAUGE:20:U:U', 'RRA:AVERAGE:0.5:1:10']) or die(rrd_error());
rrd_update($db, ['1700000010:3.25', '1700000020:3.25', '1700000030:1.5']) or die(rrd_error());
$span = ['--start', 1700000000, '--end', 1700000030, "DEF:a=$db:a:AVERAGE"];
$prints = ['PRINT:a:MAX:%.2lf', 'PRINT:a:MIN:min %.3lf'];

// [what the script sets, the category]; LC_NUMERIC alone decides.
$locales = [
    'C' => [LC_ALL, 'C'],
    'de_DE.UTF-8' => [LC_ALL, 'de_DE.UTF-8'],
    'LC_NUMERIC de_DE.UTF-8 alone' => [LC_NUMERIC, 'de_DE.UTF-8'],
    'C, all but LC_NUMERIC de_DE.UTF-8' => [LC_ALL, 'de_DE.UTF-8', LC_NUMERIC, 'C'],
];
foreach ($locales as $label => $settings) {
    echo "-- $label\n";
    setlocale(LC_ALL, 'C');
    for ($i = 0; $i < count($settings); $i += 2) {
        setlocale($settings[$i], $settings[$i + 1]);
    }
    $before = setlocale(LC_ALL, 0);
    $numeric = setlocale(LC_NUMERIC, 0);

    $image = rrd_graph("$dir/g.png", [...$span, 'LINE1:a#ff0000', ...$prints]) or die(rrd_error());
    echo 'rrd_graph with a line: ', implode(' | ', $image['calcpr']), "\n";
    $alone = rrd_graph("$dir/none.png", [...$span, ...$prints]) or die(rrd_error());
    echo 'rrd_graph, PRINT alone: ', implode(' | ', $alone['calcpr']), "\n";
    $graph = new RRDGraph('-');
    $graph->setOptions([...$span, 'LINE1:a#ff0000:a', 'GPRINT:a:MAX:max %.2lf', ...$prints]);
    $verbose = $graph->saveVerbose();
    echo 'RRDGraph::saveVerbose: ', $verbose['print[0]'], ' | ', $verbose['print[1]'], ', GPRINT ', $verbose['legend[1]'], "\n";
    // The rrdtool program takes its locale from the environment.
    putenv("LC_ALL=$numeric");
    $lines = explode("\n", (string) rrdtool('graph', "$dir/t.png", ...array_map('strval', [...$span, 'LINE1:a#ff0000', ...$prints])));
    putenv('LC_ALL');
    echo 'the rrdtool program: ', implode(' | ', array_slice($lines, 1)), "\n";
    if (setlocale(LC_ALL, 0) !== $before) {
        echo 'the locale changed to ', setlocale(LC_ALL, 0), "\n";
    }
}
?>
--EXPECT--
-- C
rrd_graph with a line: 3.25 | min 1.500
rrd_graph, PRINT alone: 3.25 | min 1.500
RRDGraph::saveVerbose: 3.25 | min 1.500, GPRINT max 3.25
the rrdtool program: 3.25 | min 1.500
-- de_DE.UTF-8
rrd_graph with a line: 3,25 | min 1,500
rrd_graph, PRINT alone: 3,25 | min 1,500
RRDGraph::saveVerbose: 3,25 | min 1,500, GPRINT max 3,25
the rrdtool program: 3,25 | min 1,500
-- LC_NUMERIC de_DE.UTF-8 alone
rrd_graph with a line: 3,25 | min 1,500
rrd_graph, PRINT alone: 3,25 | min 1,500
RRDGraph::saveVerbose: 3,25 | min 1,500, GPRINT max 3,25
the rrdtool program: 3,25 | min 1,500
-- C, all but LC_NUMERIC de_DE.UTF-8
rrd_graph with a line: 3.25 | min 1.500
rrd_graph, PRINT alone: 3.25 | min 1.500
RRDGraph::saveVerbose: 3.25 | min 1.500, GPRINT max 3.25
the rrdtool program: 3.25 | min 1.500
