--TEST--
open_basedir: every path parameter of every function and class is checked before librrd, in order; a refusal keeps a pending error
--EXTENSIONS--
rrd
--INI--
open_basedir={PWD}/..:{TMP}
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
$in = test_dir();
$out = '/var/lib/rrd-outside';
// Each warning on one line, the allowed paths left out.
set_error_handler(function ($n, $message) use ($in) {
    echo '  warning: ', str_replace($in, 'DIR', preg_replace('/ is not within the allowed path\(s\): \(.*\)$/', '', $message)), "\n";
    return true;
});
function run(array $table): void
{
    foreach ($table as $label => $call) {
        echo "$label\n";
        try {
            $r = $call();
            echo '  ', is_bool($r) ? var_export($r, true) : get_debug_type($r), "\n";
        } catch (Exception $e) {
            echo '  exception: ', $e->getMessage(), "\n";
        }
    }
}
$graph = fn (string $image) => (function () use ($image, $in) {
    $g = new RRDGraph($image);
    $g->setOptions(["DEF:v=$in/db.rrd:value:AVERAGE", 'LINE1:v#ff0000']);
    return $g;
})();
$creator = function (string $file): RRDCreator {
    $c = new RRDCreator($file, '1699999800', 300);
    $c->addDataSource('value:GAUGE:600:U:U');
    $c->addArchive('AVERAGE:0.5:1:10');
    return $c;
};

echo "-- inside: works as usual\n";
run([
    'rrd_create' => fn () => make_database("$in/db.rrd"),
    'rrd_update' => fn () => rrd_update("$in/db.rrd", ['1700000300:1']),
    'rrd_tune' => fn () => rrd_tune("$in/db.rrd", ['--heartbeat', 'value:900']),
    'rrd_restore' => fn () => file_put_contents("$in/db.xml", rrdtool('dump', "$in/db.rrd")) > 0
        && rrd_restore("$in/db.xml", "$in/copy.rrd"),
    'rrd_fetch' => fn () => rrd_fetch("$in/db.rrd", ['AVERAGE']),
    'rrd_first' => fn () => rrd_first("$in/db.rrd"),
    'rrd_last' => fn () => rrd_last("$in/db.rrd"),
    'rrd_lastupdate' => fn () => rrd_lastupdate("$in/db.rrd"),
    'rrd_info' => fn () => rrd_info("$in/db.rrd"),
    'rrd_graph' => fn () => rrd_graph("$in/in.png", ["DEF:v=$in/db.rrd:value:AVERAGE", 'LINE1:v#ff0000']),
    'RRDCreator::save' => fn () => $creator("$in/c.rrd")->save(),
    'RRDUpdater::update' => fn () => (new RRDUpdater("$in/c.rrd"))->update(['value' => 1], '1700000100'),
    'RRDGraph::saveVerbose' => fn () => $graph("$in/g.png")->saveVerbose(),
]);

rrd_update("$in/none.rrd", ['N:1']);
echo "-- outside: refused with the engine's warning, false, no exception\n";
run([
    'rrd_create' => fn () => rrd_create("$out/a.rrd", ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']),
    'rrd_create, an empty path' => fn () => rrd_create('', ['DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']),
    'rrd_update' => fn () => rrd_update("$out/a.rrd", ['N:1']),
    'rrd_tune' => fn () => rrd_tune("$out/a.rrd", ['--heartbeat', 'v:900']),
    'rrd_restore, the dump' => fn () => rrd_restore("$out/a.xml", "$out/b.rrd"),
    'rrd_restore, the database' => fn () => rrd_restore("$in/db.xml", "$out/b.rrd", ['-f']),
    'rrd_fetch' => fn () => rrd_fetch("$out/a.rrd", ['AVERAGE']),
    'rrd_first' => fn () => rrd_first("$out/a.rrd"),
    'rrd_first, archive 3' => fn () => rrd_first("$out/a.rrd", 3),
    'rrd_last' => fn () => rrd_last("$out/a.rrd"),
    'rrd_lastupdate' => fn () => rrd_lastupdate("$out/a.rrd"),
    'rrd_info' => fn () => rrd_info("$out/a.rrd"),
    'rrd_graph' => fn () => rrd_graph("$out/a.png", ["DEF:v=$in/db.rrd:value:AVERAGE", 'LINE1:v#ff0000']),
    'rrd_graph, an empty path' => fn () => rrd_graph('', ["DEF:v=$in/db.rrd:value:AVERAGE"]),
    'RRDCreator::save' => fn () => $creator("$out/db.rrd")->save(),
    'RRDUpdater::update' => fn () => (new RRDUpdater("$out/db.rrd"))->update(['value' => 1]),
    'RRDGraph::save' => fn () => $graph("$out/g.png")->save(),
    'RRDGraph::saveVerbose' => fn () => $graph("$out/g.png")->saveVerbose(),
]);

echo "-- what is tested before the path\n";
run([
    'rrd_tune, an empty options array' => fn () => rrd_tune("$out/a.rrd", []),
    'RRDUpdater::update, a refused path comes before an empty time' => fn () => (new RRDUpdater("$out/db.rrd"))->update(['value' => 1], ''),
    'RRDUpdater::update, empty values come before both' => fn () => (new RRDUpdater("$out/db.rrd"))->update([], ''),
    'RRDGraph::save, unset options come before the path' => fn () => (new RRDGraph("$out/g.png"))->save(),
]);
echo "-- the earlier library message is still pending\n";
echo str_replace($in, 'DIR', rrd_error()), "\n";

echo "-- a negative index: no warning, the library's text replaced\n";
rrd_update("$in/none.rrd", ['N:1']);
var_dump(rrd_first("$out/a.rrd", -1), rrd_error());
?>
--EXPECT--
-- inside: works as usual
rrd_create
  true
rrd_update
  true
rrd_tune
  true
rrd_restore
  true
rrd_fetch
  array
rrd_first
  int
rrd_last
  int
rrd_lastupdate
  array
rrd_info
  array
rrd_graph
  array
RRDCreator::save
  true
RRDUpdater::update
  true
RRDGraph::saveVerbose
  array
-- outside: refused with the engine's warning, false, no exception
rrd_create
  warning: rrd_create(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_create, an empty path
  warning: rrd_create(): open_basedir restriction in effect. File()
  false
rrd_update
  warning: rrd_update(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_tune
  warning: rrd_tune(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_restore, the dump
  warning: rrd_restore(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.xml)
  false
rrd_restore, the database
  warning: rrd_restore(): open_basedir restriction in effect. File(/var/lib/rrd-outside/b.rrd)
  false
rrd_fetch
  warning: rrd_fetch(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_first
  warning: rrd_first(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_first, archive 3
  warning: rrd_first(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_last
  warning: rrd_last(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_lastupdate
  warning: rrd_lastupdate(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_info
  warning: rrd_info(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.rrd)
  false
rrd_graph
  warning: rrd_graph(): open_basedir restriction in effect. File(/var/lib/rrd-outside/a.png)
  false
rrd_graph, an empty path
  warning: rrd_graph(): open_basedir restriction in effect. File()
  false
RRDCreator::save
  warning: RRDCreator::save(): open_basedir restriction in effect. File(/var/lib/rrd-outside/db.rrd)
  false
RRDUpdater::update
  warning: RRDUpdater::update(): open_basedir restriction in effect. File(/var/lib/rrd-outside/db.rrd)
  false
RRDGraph::save
  warning: RRDGraph::save(): open_basedir restriction in effect. File(/var/lib/rrd-outside/g.png)
  false
RRDGraph::saveVerbose
  warning: RRDGraph::saveVerbose(): open_basedir restriction in effect. File(/var/lib/rrd-outside/g.png)
  false
-- what is tested before the path
rrd_tune, an empty options array
  warning: options array mustn't be empty
  false
RRDUpdater::update, a refused path comes before an empty time
  warning: RRDUpdater::update(): open_basedir restriction in effect. File(/var/lib/rrd-outside/db.rrd)
  false
RRDUpdater::update, empty values come before both
  true
RRDGraph::save, unset options come before the path
  exception: options aren't correctly set
-- the earlier library message is still pending
opening 'DIR/none.rrd': No such file or directory
-- a negative index: no warning, the library's text replaced
bool(false)
string(46) "invalid rraindex number, rraindex must be >= 0"
