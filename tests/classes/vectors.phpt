--TEST--
What librrd receives from the classes: create commands, flattened graph options, update texts
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start(['rrd_create return 0', 'rrd_graph return 0', 'rrd_graph_v return 0', 'rrd_graph_v node image_width 3 400',
    'rrd_update return 0']);
// librrd draws nothing here: the image it would have made is there.
$png = test_dir() . '/g.png';
touch($png);

echo "-- RRDCreator\n";
$c = new RRDCreator('db.rrd');
$c->addArchive('AVERAGE:0.5:1:10');
$c->addDataSource('DS:in:GAUGE:600:U:U');
$c->save();
$c->addDataSource("out\0cut:GAUGE:600:U:U");
$c->save();
(new RRDCreator('db.rrd', 'now-1d', 60))->save();
$c = new RRDCreator('first.rrd', '1700000000 +5m', PHP_INT_MAX);
$c->__construct('second.rrd');
$c->save();
standin_print_calls([$png => 'g.png']);

echo "-- RRDGraph: string keys joined with =, integer keys alone, values converted in place\n";
class Label { public $n = 0; function __toString(): string { return 'label' . ++$this->n; } }
$width = 300;
$options = ['--width' => &$width, 'x', '--lazy' => true, 7 => 'DEF:a=a.rrd:a:AVERAGE', 'drop' => 1, 'f' => 1.5,
    '--title' => new Label, 'n' => null];
unset($options['drop']);
$g = new RRDGraph($png);
$g->setOptions($options);
$options[] = 'added later';
$width = 999;
$g->save();
$g->save();
$g->saveVerbose();
var_dump($width, $options['--lazy'], $options['--title']->n);
standin_print_calls([$png => 'g.png']);

echo "-- integer keys only: the vector of rrd_graph; an empty path leaves no slot\n";
$g->setOptions(['--width', 300, 'DEF:a=a.rrd:a:AVERAGE']);
$g->save();
rrd_graph($png, ['--width', 300, 'DEF:a=a.rrd:a:AVERAGE']);
$e = new RRDGraph('');
$e->setOptions(['--width' => 300]);
$e->save();
standin_print_calls([$png => 'g.png']);
echo "a failed setOptions keeps the options:\n";
try {
    $e->setOptions(null);
} catch (TypeError $t) {
}
$e->save();
standin_print_calls([$png => 'g.png']);

echo "-- RRDUpdater: the worked example, and the time as given\n";
$u = new RRDUpdater('db.rrd');
$u->update(['in' => 10, 'out' => '20']);
$u->update(['in' => 10, 'out' => '20'], 'N');
$values = ['a' => 1, 'b' => 2, 'c' => 3];
unset($values['b']);
$ref = 5;
$values['r'] = &$ref;
$values['f'] = 0.25;
$values['t'] = true;
$u->update($values, '1700000000@now-5s');
var_dump($ref, $values['a']);
(new RRDUpdater(''))->update(['v' => 1], '-1');
standin_print_calls([$png => 'g.png']);
?>
--EXPECT--
-- RRDCreator
rrd_create "argc=4" "create" "db.rrd" "DS:DS:in:GAUGE:600:U:U" "RRA:AVERAGE:0.5:1:10"
rrd_create "argc=5" "create" "db.rrd" "DS:DS:in:GAUGE:600:U:U" "DS:out" "RRA:AVERAGE:0.5:1:10"
rrd_create "argc=4" "create" "db.rrd" "--start=now-1d" "--step=60"
rrd_create "argc=4" "create" "second.rrd" "--start=1700000000 +5m" "--step=9223372036854775807"
-- RRDGraph: string keys joined with =, integer keys alone, values converted in place
int(999)
bool(true)
int(1)
rrd_graph "argc=9" "graph" "g.png" "--width=300" "x" "--lazy=1" "DEF:a=a.rrd:a:AVERAGE" "f=1.5" "--title=label1" "n="
rrd_graph "argc=9" "graph" "g.png" "--width=300" "x" "--lazy=1" "DEF:a=a.rrd:a:AVERAGE" "f=1.5" "--title=label1" "n="
rrd_graph_v "argc=9" "graphv" "g.png" "--width=300" "x" "--lazy=1" "DEF:a=a.rrd:a:AVERAGE" "f=1.5" "--title=label1" "n="
rrd_info_free "list"
-- integer keys only: the vector of rrd_graph; an empty path leaves no slot
rrd_graph "argc=5" "graph" "g.png" "--width" "300" "DEF:a=a.rrd:a:AVERAGE"
rrd_graph "argc=5" "graph" "g.png" "--width" "300" "DEF:a=a.rrd:a:AVERAGE"
rrd_graph "argc=2" "graph" "--width=300"
a failed setOptions keeps the options:
rrd_graph "argc=2" "graph" "--width=300"
-- RRDUpdater: the worked example, and the time as given
int(5)
int(1)
rrd_update "argc=4" "update" "db.rrd" "--template=in:out" "N:10:20"
rrd_update "argc=4" "update" "db.rrd" "--template=in:out" "N:10:20"
rrd_update "argc=4" "update" "db.rrd" "--template=a:c:r:f:t" "1700000000@now-5s:1:3:5:0.25:1"
rrd_update "argc=3" "update" "--template=v" "-1:1"
