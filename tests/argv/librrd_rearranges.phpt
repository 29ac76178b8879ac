--TEST--
librrd rearranges the argument vector it is given, and writes past its end when an option lacks its value
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$db = test_dir() . '/db.rrd';
make_database($db);
// librrd's option parser moves entries about and, for a last option that wants a value,
// stores one entry past the end: none of that may reach what the module releases.
$calls = [
    'graph' => fn () => rrd_graph(test_dir() . '/g.png', ['-e', '645790911', '5961114813057723788', '263312124', '20', 'x', '--end']),
    'graph, the option alone' => fn () => rrd_graph(test_dir() . '/g.png', ['--end']),
    'fetch' => fn () => rrd_fetch($db, ['AVERAGE', 'x', '--start']),
    'xport' => fn () => rrd_xport(["DEF:v=$db:value:AVERAGE", 'XPORT:v', '--end']),
    'create' => fn () => rrd_create(test_dir() . '/c.rrd', ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5', '--step']),
    'update' => fn () => rrd_update($db, ['N:1', '--template']),
    'tune' => fn () => rrd_tune($db, ['x', '--heartbeat']),
    'restore' => fn () => rrd_restore(test_dir() . '/none.xml', test_dir() . '/r.rrd', ['x', '--range-check', '--bogus']),
    'info of a file named like an option' => fn () => rrd_info('--daemon'),
    'RRDGraph' => function () {
        $g = new RRDGraph(test_dir() . '/g.png');
        $g->setOptions(['x', '--end']);
        return $g->save();
    },
];
foreach ($calls as $label => $call) {
    try {
        var_dump($call());
    } catch (Exception $e) {
        echo 'Exception: ', $e->getMessage(), "\n";
    }
    echo "$label: ", var_export(rrd_error(), true), "\n";
}
?>
--EXPECT--
bool(false)
graph: 'option requires argument -- \'end\''
bool(false)
graph, the option alone: 'option requires argument -- \'end\''
bool(false)
fetch: 'option requires argument -- \'start\''
rrd_xport failedbool(false)
xport: 'option requires argument -- \'end\''
bool(false)
create: 'option requires argument -- \'step\''
bool(false)
update: 'option requires argument -- \'template\''
bool(false)
tune: 'option requires argument -- \'heartbeat\''
bool(false)
restore: 'invalid option -- \'bogus\''
bool(false)
info of a file named like an option: 'opening \'./--daemon\': No such file or directory'
Exception: option requires argument -- 'end'
RRDGraph: false