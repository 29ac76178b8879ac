--TEST--
A "%" is refused exactly where librrd formats the caller's text a second time (a file it opens that is no database, a DEF, tune's texts), with or without open_basedir; "%%" passes where librrd formats once
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';

// The table, run in this process (no open_basedir) and in another under open_basedir.
function format_table(string $dir): void
{
    // Not a database: librrd's message about it holds its name, and librrd formats it again.
    $bad = "$dir/x%s%s%s%s%s%s%s%s%n.rrd";
    file_put_contents($bad, str_repeat("\0", 4096));
    $db = "$dir/db.rrd";
    make_database($db);
    $window = ['--start', 1700000000, '--end', 1700003600];
    $graph = fn (string $def) => array_merge($window, [$def, 'LINE1:v#ff0000']);
    $before_18 = version_compare(rrd_version(), '1.8', '<');
    $rows = [
        'rrd_info' => fn () => rrd_info($bad),
        'rrd_fetch' => fn () => rrd_fetch($bad, ['AVERAGE']),
        'rrd_update' => fn () => rrd_update($bad, ['N:1']),
        'rrd_tune' => fn () => rrd_tune($bad, ['--heartbeat', 'value:900']),
        'rrd_first' => fn () => rrd_first($bad),
        'rrd_last' => fn () => rrd_last($bad),
        'rrd_lastupdate' => fn () => rrd_lastupdate($bad),
        'rrd_create --source' => fn () => rrd_create("$dir/new.rrd", ['--source', $bad, 'DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10']),
        'rrd_create -t (--template)' => fn () => rrd_create("$dir/new.rrd", ["-t$bad", 'RRA:AVERAGE:0.5:1:10']),
        'rrd_xport DEF file' => fn () => rrd_xport(array_merge($window, ["DEF:v=$bad:value:AVERAGE", 'XPORT:v'])),
        'rrd_xport DEF CF (memory disclosure)' => fn () => rrd_xport(array_merge($window, ["DEF:v=$db:value:%lx.%lx.%lx", 'XPORT:v'])),
        'rrd_graph DEF reduce=' => fn () => rrd_graph("$dir/g.png", $graph("DEF:v=$db:value:AVERAGE:reduce=%s%s%s%s")),
        'rrd_graph DEF start=' => fn () => rrd_graph("$dir/g.png", $graph("DEF:v=$db:value:AVERAGE:start=%s%s%s%s")),
        'rrd_graph DEF, no CF' => fn () => rrd_graph("$dir/g.png", $graph("DEF:v=$dir/%s%s%s.rrd:value")),
        'rrd_tune unknown option' => fn () => rrd_tune($db, ['--x%s%s%s%n']),
        'rrd_tune file, "%%" (formatted twice over)' => fn () => rrd_tune("$dir/x%%s%%s.rrd", ['--heartbeat', 'value:900']),
        'RRDUpdater::update' => fn () => (new RRDUpdater($bad))->update(['value' => 1]),
        'RRDGraph::save DEF' => function () use ($dir, $graph, $db) {
            $g = new RRDGraph("$dir/g.png");
            $g->setOptions($graph("DEF:v=$db:value:%s%s%s%s"));
            return $g->save();
        },
        'RRDGraph::saveVerbose DEF' => function () use ($dir, $graph, $db) {
            $g = new RRDGraph("$dir/g.png");
            $g->setOptions($graph("DEF:v=$db:value:AVERAGE:step=%n%n"));
            return $g->saveVerbose();
        },
    ];
    foreach ($rows as $label => $call) {
        error_clear_last();
        try {
            $result = var_export(@$call(), true);
        } catch (Exception $e) {
            $result = 'Exception: ' . $e->getMessage();
        }
        echo $label, ': ', str_replace($dir, 'DIR', $result), (error_get_last() ? ', ' . str_replace($dir, 'DIR', error_get_last()['message']) : ''), "\n";
    }

    // Librrd 1.7 formats tune's operands again when a daemon is connected; later releases do not.
    $r = @rrd_tune($db, ['RRA:AVERAGE:0.5:1:%s%s%s']);
    $refused = str_contains(error_get_last()['message'] ?? '', 'is refused');
    echo 'rrd_tune operand: ', $refused === $before_18 ? 'refused on 1.7 only' : 'refused: ' . var_export($refused, true), "\n";

    // Where librrd formats the text once, "%%" is "%" the second time: passed on.
    echo 'rrd_info "%%": ', var_export(@rrd_info("$dir/a%%b.rrd"), true), ', ', str_replace($dir, 'DIR', rrd_error()), "\n";
    ob_start(); // "rrd_xport failed"
    $r = @rrd_xport(array_merge($window, ["DEF:v=$dir/a%%b.rrd:value:AVERAGE", 'XPORT:v']));
    ob_end_clean();
    echo 'rrd_xport DEF "%%": ', var_export($r, true), ', ', str_replace($dir, 'DIR', rrd_error()), "\n";

    // Where librrd does not format the text again, a "%" is passed on: it is only a name there.
    $odd = "$dir/odd%s%n";
    echo 'rrd_create (its file): ', var_export(rrd_create("$odd.rrd", ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10']), true), "\n";
    $c = new RRDCreator("$odd-2.rrd");
    $c->addDataSource('v:GAUGE:600:U:U');
    $c->addArchive('AVERAGE:0.5:1:10');
    echo 'RRDCreator::save: ', var_export($c->save(), true), "\n";
    echo 'rrd_graph (its image): ', var_export(is_array(rrd_graph("$odd.png", $graph("DEF:v=$db:value:AVERAGE"))), true),
        ', ', var_export(file_exists("$odd.png"), true), "\n";
    $answer = fn () => str_contains(error_get_last()['message'] ?? '', 'is refused') ? 'refused' : "librrd's answer";
    error_clear_last();
    echo 'rrd_restore: ', var_export(@rrd_restore("$odd.xml", "$odd-3.rrd"), true), ', ', $answer(), "\n";
    error_clear_last();
    echo 'rrd_update --template: ', var_export(@rrd_update($db, ['--template', 'val%sue', 'N:1']), true), ', ', $answer(), "\n";
}

if (($argv[1] ?? '') === 'table') {
    format_table($argv[2]);
    exit;
}
$dir = test_dir();
ob_start();
format_table($dir);
$here = ob_get_flush();
mkdir("$dir/confined");
exec(php_with_module() . ' -d open_basedir=' . escapeshellarg("$dir/confined:" . dirname(__DIR__)) . ' '
    . escapeshellarg(__FILE__) . ' table ' . escapeshellarg("$dir/confined") . ' 2>&1', $lines, $status);
echo '-- under open_basedir: ', implode("\n", $lines) . "\n" === $here ? 'the same' : implode("\n", $lines), ", exit $status\n";
?>
--EXPECT--
rrd_info: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_fetch: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_update: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_tune: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive (librrd formats it twice over: even "%%" is read as one)
rrd_first: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_last: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_lastupdate: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_create --source: false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_create -t (--template): false, File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_xport DEF file: false, The DEF "DEF:v=DIR/x%s%s%s%s%s%s%s%s%n.rrd:value:AVERAGE" is refused: librrd would read the "%" in it as a format directive
rrd_xport DEF CF (memory disclosure): false, The DEF "DEF:v=DIR/db.rrd:value:%lx.%lx.%lx" is refused: librrd would read the "%" in it as a format directive
rrd_graph DEF reduce=: false, The DEF "DEF:v=DIR/db.rrd:value:AVERAGE:reduce=%s%s%s%s" is refused: librrd would read the "%" in it as a format directive
rrd_graph DEF start=: false, The DEF "DEF:v=DIR/db.rrd:value:AVERAGE:start=%s%s%s%s" is refused: librrd would read the "%" in it as a format directive
rrd_graph DEF, no CF: false, The DEF "DEF:v=DIR/%s%s%s.rrd:value" is refused: librrd would read the "%" in it as a format directive
rrd_tune unknown option: false, The argument "--x%s%s%s%n" is refused: librrd would read the "%" in it as a format directive
rrd_tune file, "%%" (formatted twice over): false, File(DIR/x%%s%%s.rrd) is refused: librrd would read the "%" in its name as a format directive (librrd formats it twice over: even "%%" is read as one)
RRDUpdater::update: Exception: File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
RRDGraph::save DEF: Exception: The DEF "DEF:v=DIR/db.rrd:value:%s%s%s%s" is refused: librrd would read the "%" in it as a format directive
RRDGraph::saveVerbose DEF: Exception: The DEF "DEF:v=DIR/db.rrd:value:AVERAGE:step=%n%n" is refused: librrd would read the "%" in it as a format directive
rrd_tune operand: refused on 1.7 only
rrd_info "%%": false, opening 'DIR/a%%b.rrd': No such file or directory
rrd_xport DEF "%%": false, opening 'DIR/a%%b.rrd': No such file or directory
rrd_create (its file): true
RRDCreator::save: true
rrd_graph (its image): true, true
rrd_restore: false, librrd's answer
rrd_update --template: false, librrd's answer
-- under open_basedir: the same, exit 0
