--TEST--
Failures that librrd reports by a status other than -1 or by its message alone are failures, checked against what the file really holds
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
$db = "$dir/db.rrd";
make_database($db);
rrd_update($db, ['1700000300:5']);
mkdir("$dir/folder");
$missing = 'unix:/nonexistent/rrdcached.sock';
$window = ['--start', 1699999000, '--end', 1700000600];
$def = "DEF:v=$db:value:AVERAGE";
// What the rrdtool program sees in the file afterwards.
$stored = function () use ($db) {
    $info = rrdtool_info($db);
    return "last_update {$info['last_update']}, heartbeat {$info['ds[value].minimal_heartbeat']}";
};
file_put_contents("$dir/empty.xml", '<rrd/>');

$cases = [
    'update through an unreachable --daemon' => fn () => rrd_update($db, ['--daemon', $missing, '1700000600:7']),
    'update with a template through it' => fn () => rrd_update($db, ['--daemon', $missing, '--template', 'value', '1700000600:7']),
    'update through RRDCACHED_ADDRESS' => fn () => rrd_update($db, ['1700000600:7']),
    'RRDUpdater through RRDCACHED_ADDRESS' => fn () => (new RRDUpdater($db))->update(['value' => 7], '1700000600'),
    'tune through an unreachable --daemon' => fn () => rrd_tune($db, ['--daemon', $missing, '--heartbeat', 'value:900']),
    'fetch through RRDCACHED_ADDRESS' => fn () => rrd_fetch($db, ['AVERAGE', ...$window]),
    'xport through an unreachable --daemon' => fn () => rrd_xport(['--daemon', $missing, ...$window, $def, 'XPORT:v']),
    'last through RRDCACHED_ADDRESS' => fn () => rrd_last($db),
    'lastupdate through RRDCACHED_ADDRESS' => fn () => rrd_lastupdate($db),
    'first through RRDCACHED_ADDRESS' => fn () => rrd_first($db),
    'info through RRDCACHED_ADDRESS (its status alone counts)' => fn () => rrd_info($db),
    'graph into a missing folder' => fn () => rrd_graph("$dir/none/g.png", [...$window, $def, 'LINE1:v#ff0000']),
    'RRDGraph::save into a missing folder' => function () use ($dir, $window, $def) {
        $g = new RRDGraph("$dir/none/g.png");
        $g->setOptions([...$window, $def, 'LINE1:v#ff0000']);
        return $g->save();
    },
    'create onto a folder' => fn () => rrd_create("$dir/folder", ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']),
    'restore of a dump without data sources' => fn () => rrd_restore("$dir/empty.xml", "$dir/restored.rrd"),
    'graph of a DEF alone (librrd gives no reason)' => fn () => rrd_graph("$dir/g.png", [...$window, $def]),
    'RRDGraph::save of a DEF alone' => function () use ($dir, $window, $def) {
        $g = new RRDGraph("$dir/g.png");
        $g->setOptions([...$window, $def]);
        return $g->save();
    },
    'an image too large to draw in memory' => function () use ($window, $def) {
        $g = new RRDGraph('-');
        $g->setOptions(['--width', 100000, ...$window, $def, 'LINE1:v#ff0000']);
        return $g->saveVerbose();
    },
];
foreach ($cases as $label => $call) {
    if (str_contains($label, 'RRDCACHED_ADDRESS')) {
        putenv("RRDCACHED_ADDRESS=$missing");
    }
    ob_start();
    try {
        $result = $call();
        $message = rrd_error();
    } catch (Exception $e) {
        $result = 'Exception';
        $message = $e->getMessage();
    }
    $printed = ob_get_clean();
    putenv('RRDCACHED_ADDRESS');
    echo $label, ': ', is_array($result) ? 'array' : var_export($result, true), $printed !== '' ? " (printed \"$printed\")" : '', "\n",
        '   ', str_replace($dir, 'DIR', var_export($message, true)), "\n";
}
echo "-- afterwards the file holds what it held before\n";
echo $stored(), "\n";
var_dump(is_dir("$dir/folder"), file_exists("$dir/restored.rrd"), glob("$dir/none*"));
?>
--EXPECTF--
update through an unreachable --daemon: false
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
update with a template through it: false
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
update through RRDCACHED_ADDRESS: false
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
RRDUpdater through RRDCACHED_ADDRESS: 'Exception'
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
tune through an unreachable --daemon: false
   'Cannot connect to daemon (rrdcached at unix:/nonexistent/rrdcached.sock)'
fetch through RRDCACHED_ADDRESS: false
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
xport through an unreachable --daemon: false (printed "rrd_xport failed")
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
last through RRDCACHED_ADDRESS: false
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
lastupdate through RRDCACHED_ADDRESS: false
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
first through RRDCACHED_ADDRESS: false
   'Unable to connect to rrdcached: No such file or directory (rrdcached at unix:/nonexistent/rrdcached.sock)'
info through RRDCACHED_ADDRESS (its status alone counts): array
   'Unable to connect to rrdcached: No such file or directory'
graph into a missing folder: false
   'Could not save png to \'DIR/none/g.png\''
RRDGraph::save into a missing folder: 'Exception'
   'Could not save png to \'DIR/none/g.png\''
create onto a folder: false
   'Cannot rename temporary file to final file!'
restore of a dump without data sources: false
   'the xml ended while we were looking for an element'
graph of a DEF alone (librrd gives no reason): false
   'graph failed: librrd gave no reason'
RRDGraph::save of a DEF alone: 'Exception'
   'graph failed: librrd gave no reason'
%Aan image too large to draw in memory: 'Exception'
   'Could not save png to \'memory\''
-- afterwards the file holds what it held before
last_update 1700000300, heartbeat 600
bool(true)
bool(false)
array(0) {
}
