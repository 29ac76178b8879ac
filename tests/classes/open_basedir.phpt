--TEST--
open_basedir and the classes: refused paths return false; the order of the checks
--EXTENSIONS--
rrd
--INI--
open_basedir={PWD}/..:{TMP}
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$in = test_dir();
$out = '/var/lib/rrd-outside';
$c = new RRDCreator("$in/db.rrd", '1699999800', 300);
$c->addDataSource('value:GAUGE:600:U:U');
$c->addArchive('AVERAGE:0.5:1:10');
var_dump($c->save());
var_dump((new RRDUpdater("$in/db.rrd"))->update(['value' => 1], '1700000100'));

rrd_update("$in/none.rrd", ['N:1']);
echo "-- refused: false, no exception\n";
$c = new RRDCreator("$out/db.rrd");
$c->addDataSource('value:GAUGE:600:U:U');
var_dump($c->save());
$u = new RRDUpdater("$out/db.rrd");
var_dump($u->update(['value' => 1]));
echo "a refused path comes before an empty time:\n";
var_dump($u->update(['value' => 1], ''));
echo "empty values come before both:\n";
var_dump($u->update([], ''));
$g = new RRDGraph("$out/g.png");
echo "unset options come before the path:\n";
try {
    $g->save();
} catch (Exception $e) {
    echo $e->getMessage(), "\n";
}
$g->setOptions(["DEF:v=$in/db.rrd:value:AVERAGE", 'LINE1:v#ff0000']);
var_dump($g->save(), $g->saveVerbose());
echo "-- the earlier library message is still pending\n";
echo str_replace($in, 'DIR', rrd_error()), "\n";
?>
--EXPECTF--
bool(true)
bool(true)
-- refused: false, no exception

Warning: RRDCreator::save(): open_basedir restriction in effect. File(/var/lib/rrd-outside/db.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)

Warning: RRDUpdater::update(): open_basedir restriction in effect. File(/var/lib/rrd-outside/db.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)
a refused path comes before an empty time:

Warning: RRDUpdater::update(): open_basedir restriction in effect. File(/var/lib/rrd-outside/db.rrd) is not within the allowed path(s): (%s) in %s on line %d
bool(false)
empty values come before both:
bool(true)
unset options come before the path:
options aren't correctly set

Warning: RRDGraph::save(): open_basedir restriction in effect. File(/var/lib/rrd-outside/g.png) is not within the allowed path(s): (%s) in %s on line %d

Warning: RRDGraph::saveVerbose(): open_basedir restriction in effect. File(/var/lib/rrd-outside/g.png) is not within the allowed path(s): (%s) in %s on line %d
bool(false)
bool(false)
-- the earlier library message is still pending
opening 'DIR/none.rrd': No such file or directory
