--TEST--
Every command checks each existing file librrd would open, whole, before librrd sees it: a broken file is refused by every command with "path": reason, a good one passes, one that is no database is left to librrd, and a file handed to a daemon is checked but handed on by its name
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$show = fn ($text) => str_replace($dir, 'DIR', (string) $text);
function outcome(callable $call): string
{
    error_clear_last();
    try {
        $result = @$call();
    } catch (Exception $e) {
        return 'exception: ' . $e->getMessage();
    }
    $warning = error_get_last()['message'] ?? '';
    $shown = is_array($result) ? 'an array' : (is_object($result) ? 'an object' : var_export($result, true));
    return $shown . ($result === false ? ': ' . ($warning !== '' ? $warning : rrd_error()) : '');
}
// Header fields rewritten as another program could write them (librrd's layout here).
function broken(string $good, string $file, int $offset, int $value): string
{
    copy($good, $file);
    $h = fopen($file, 'r+');
    fseek($h, $offset);
    fwrite($h, pack('P', $value));
    fclose($h);
    return $file;
}
$good = "$dir/good.rrd";
make_database($good);
$broken = [
    'step 0' => broken($good, "$dir/step0.rrd", 40, 0),
    'no rows' => broken($good, "$dir/rows0.rrd", 128 + 120 + 24, 0),
    'counts that wrap' => broken($good, "$dir/wrap.rrd", 24, (1 << 61) + 1),
];
$window = ['--start', '1700000000', '--end', '1700003600'];
// Each command with the file where it opens it; every call gets a fresh copy of the file.
$commands = [
    'rrd_fetch' => fn ($f) => rrd_fetch($f, array_merge(['AVERAGE'], $window)),
    'rrd_info' => fn ($f) => rrd_info($f),
    'rrd_first' => fn ($f) => rrd_first($f),
    'rrd_last' => fn ($f) => rrd_last($f),
    'rrd_lastupdate' => fn ($f) => rrd_lastupdate($f),
    'rrd_update' => fn ($f) => rrd_update($f, ['1700000300:1']),
    'rrd_tune in place' => fn ($f) => rrd_tune($f, ['--heartbeat', 'value:900']),
    'rrd_tune of archives' => fn ($f) => rrd_tune($f, ['RRA#0:+1']),
    'rrd_xport' => fn ($f) => rrd_xport(array_merge($window, ["DEF:v=$f:value:AVERAGE", 'XPORT:v'])),
    'rrd_graph' => fn ($f) => rrd_graph("$dir/g.png", array_merge($window, ["DEF:v=$f:value:AVERAGE", 'LINE1:v#f00'])),
    'rrd_graph, keyword DEF' => fn ($f) => rrd_graph("$dir/g.png",
        array_merge($window, ["DEF:vname=v:rrd=$f:ds=value:cf=AVERAGE", 'LINE1:v#f00'])),
    'RRDGraph::save' => function ($f) use ($dir, $window) {
        $g = new RRDGraph("$dir/g.png");
        $g->setOptions(array_merge($window, ["DEF:v=$f:value:AVERAGE", 'LINE1:v#f00']));
        return $g->save();
    },
    'RRDGraph::saveVerbose' => function ($f) use ($dir, $window) {
        $g = new RRDGraph("$dir/g.png");
        $g->setOptions(array_merge($window, ["DEF:v=$f:value:AVERAGE", 'LINE1:v#f00']));
        return $g->saveVerbose();
    },
    'RRDUpdater::update' => fn ($f) => (new RRDUpdater($f))->update(['value' => 1], '1700000300'),
    'rrd_create --source' => function ($f) use ($dir) {
        @unlink("$dir/new.rrd");
        return rrd_create("$dir/new.rrd", ['--start', '1700000000', '--source', $f,
            'DS:value:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:24']);
    },
    'rrd_create --template' => function ($f) use ($dir) {
        @unlink("$dir/new.rrd");
        return rrd_create("$dir/new.rrd", ["--template=$f"]);
    },
];
foreach ($commands as $command => $run) {
    echo "-- $command\n";
    copy($good, "$dir/copy.rrd");
    echo 'a good file: ', $show(outcome(fn () => $run("$dir/copy.rrd"))), "\n";
    foreach ($broken as $case => $file) {
        copy($file, "$dir/copy.rrd");
        $before = md5_file("$dir/copy.rrd");
        $result = $show(outcome(fn () => $run("$dir/copy.rrd")));
        echo "$case: ", str_contains($result, '"DIR/copy.rrd": ') ? 'refused, naming the file' : $result,
            md5_file("$dir/copy.rrd") === $before ? '' : ' (the file changed)', "\n";
    }
}
echo "-- the message\n";
echo $show(outcome(fn () => rrd_fetch($broken['step 0'], ['AVERAGE']))), "\n";
echo $show(outcome(fn () => (new RRDUpdater($broken['no rows']))->update(['value' => 1]))), "\n";
echo "-- no database: librrd's own message\n";
file_put_contents("$dir/text.rrd", str_repeat('not a database ', 40));
echo $show(outcome(fn () => rrd_fetch("$dir/text.rrd", ['AVERAGE']))), "\n";
echo $show(outcome(fn () => rrd_info("$dir/none.rrd"))), "\n";
echo "-- a DEF through a daemon: checked, since librrd reads the file here when it cannot reach the daemon\n";
echo $show(outcome(fn () => rrd_xport(array_merge($window,
    ["DEF:v={$broken['step 0']}:value:AVERAGE:daemon=$dir/none.sock", 'XPORT:v'])))), "\n";
echo $show(outcome(fn () => rrd_xport(array_merge($window,
    ["DEF:v=$good:value:AVERAGE:daemon=$dir/none.sock", 'XPORT:v'])))), "\n";
echo "-- librrd's messages name the caller's path, and info's filename is it\n";
echo $show(outcome(fn () => rrd_xport(array_merge($window, ["DEF:v=$good:nope:AVERAGE", 'XPORT:v'])))), "\n";
echo $show(outcome(fn () => rrd_update($good, ['1700000300:1:2']))), "\n";
echo $show(rrd_info($good)['filename']), "\n";
?>
--EXPECTF--
-- rrd_fetch
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_info
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_first
a good file: %d
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_last
a good file: 1700000000
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_lastupdate
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_update
a good file: true
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_tune in place
a good file: true
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_tune of archives
a good file: true
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_xport
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_graph
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_graph, keyword DEF
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- RRDGraph::save
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- RRDGraph::saveVerbose
a good file: an array
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- RRDUpdater::update
a good file: true
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_create --source
a good file: true
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- rrd_create --template
a good file: true
step 0: refused, naming the file
no rows: refused, naming the file
counts that wrap: refused, naming the file
-- the message
false: "DIR/step0.rrd": %s
exception: "DIR/rows0.rrd": %s
-- no database: librrd's own message
false: %s
false: opening 'DIR/none.rrd': No such file or directory
-- a DEF through a daemon: checked, since librrd reads the file here when it cannot reach the daemon
false: "DIR/step0.rrd": %s
%s
-- librrd's messages name the caller's path, and info's filename is it
rrd_xport failedfalse: No DS called 'nope' in 'DIR/good.rrd'
false: DIR/good.rrd: found extra data on update argument: 2
DIR/good.rrd
