--TEST--
RRDUpdater feeds a real file by name; RRDGraph draws it to a file and to memory
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$db = "$dir/u.rrd";
$s = 1699999800;
rrd_create($db, ['--start', $s, '--step', 300, 'DS:in:GAUGE:600:U:U', 'DS:out:GAUGE:600:U:U',
    'DS:42:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:20']);

echo "-- update by name, in any order; an integer key names the source of that number\n";
$u = new RRDUpdater($db);
var_dump($u->update(['out' => 20, 'in' => '10', 42 => 4.5], (string) ($s + 300)));
var_dump($u->update(['in' => 11, 'out' => 21, '42' => 5], (string) ($s + 600)));
var_dump($u->update([]), $u->update([], ''));
$last = rrd_lastupdate($db);
echo $last['last_update'] - $s, ' ', json_encode(array_combine($last['ds_navm'], $last['data'])), "\n";
$f = rrd_fetch($db, ['AVERAGE', '--start', $s, '--end', $s + 600]);
echo json_encode([$f['data']['in'][$s + 300], $f['data']['out'][$s + 600], $f['data'][42][$s + 600]]), "\n";

echo "-- librrd's failures, thrown and then cleared; an empty time\n";
rrd_update("$dir/none.rrd", ['N:1']);
foreach ([[['in' => 1], (string) $s], [['nosuch' => 1]], [['in' => 1], '']] as $args) {
    rrd_update("$dir/none.rrd", ['N:1']);
    try {
        $u->update(...$args);
    } catch (Exception $e) {
        echo get_class($e), ' ', $e->getCode(), ': ', str_replace($dir, 'DIR', $e->getMessage()), "\n";
    }
    echo str_replace($dir, 'DIR', var_export(rrd_error(), true)), "\n";
}

echo "-- a graph to a file, saved twice\n";
$g = new RRDGraph("$dir/g.png");
$options = ['--start' => $s, '--end' => $s + 1200, '--width' => 320, '--height' => 100,
    "DEF:i=$db:in:AVERAGE", 'LINE1:i#ff0000:in', 'PRINT:i:MAX:%.0lf'];
$g->setOptions($options);
foreach ([1, 2] as $round) {
    $r = $g->save();
    $png = file_get_contents("$dir/g.png");
    $size = unpack('Nw/Nh', substr($png, 16, 8));
    var_dump(substr($png, 0, 8) === "\x89PNG\r\n\x1a\n", [$r['xsize'], $r['ysize']] === [$size['w'], $size['h']], $r['calcpr']);
}

echo "-- verbose: librrd's info entries\n";
$v = $g->saveVerbose();
echo implode(',', array_keys($v)), "\n";
var_dump($v['image_width'] === $r['xsize'], $v['graph_width'], $v['print[0]']);

echo "-- to memory with the path \"-\": the image itself, as a binary string\n";
$m = new RRDGraph('-');
$m->setOptions($options);
$v = $m->saveVerbose();
var_dump(is_string($v['image']), substr($v['image'], 0, 8) === "\x89PNG\r\n\x1a\n",
    unpack('Nw/Nh', substr($v['image'], 16, 8)) == ['w' => $v['image_width'], 'h' => $v['image_height']],
    strlen($v['image']) > 1000, file_exists('-'));

echo "-- failures\n";
$bad = new RRDGraph("$dir/bad.png");
$bad->setOptions(["DEF:i=$dir/missing.rrd:in:AVERAGE", 'LINE1:i#ff0000']);
foreach (['save', 'saveVerbose'] as $method) {
    try {
        $bad->$method();
    } catch (Exception $e) {
        echo $method, ': ', get_class($e), ' ', $e->getCode(), ': ', str_replace($dir, 'DIR', $e->getMessage()), "\n";
    }
    var_dump(rrd_error());
}
foreach (['save', 'saveVerbose'] as $method) {
    try {
        (new RRDGraph("$dir/x.png"))->$method();
    } catch (Exception $e) {
        echo $method, ': ', $e->getMessage(), "\n";
    }
}
$empty = new RRDGraph("$dir/x.png");
$empty->setOptions([]);
var_dump($empty->save(), $empty->saveVerbose());
try {
    $empty->setOptions('x');
} catch (TypeError $e) {
    echo $e->getMessage(), "\n";
}

echo "-- time N is now\n";
var_dump($u->update(['in' => 12]), rrd_last($db) >= time() - 5);
sleep(1);
var_dump($u->update(['in' => 13], 'N'), rrd_lastupdate($db)['data'][0]);
?>
--EXPECTF--
-- update by name, in any order; an integer key names the source of that number
bool(true)
bool(true)
bool(true)
bool(true)
600 {"in":"11","out":"21","42":"5"}
[10,21,5]
-- librrd's failures, thrown and then cleared; an empty time
Exception 0: DIR/u.rrd: illegal attempt to update using time 1699999800 when last update time is 1700000400 (minimum one second step)
false
Exception 0: unknown DS name 'nosuch'
false
Exception 0: time cannot be empty string
'opening \'DIR/none.rrd\': No such file or directory'
-- a graph to a file, saved twice
bool(true)
bool(true)
array(1) {
  [0]=>
  string(2) "11"
}
bool(true)
bool(true)
array(1) {
  [0]=>
  string(2) "11"
}
-- verbose: librrd's info entries
print[0],graph_left,graph_top,graph_width,graph_height,image_width,image_height,graph_start,graph_end,value_min,value_max,legend[0],coords[0]
bool(true)
int(320)
string(2) "11"
-- to memory with the path "-": the image itself, as a binary string
bool(true)
bool(true)
bool(true)
bool(true)
bool(false)
-- failures
save: Exception 0: opening 'DIR/missing.rrd': No such file or directory
bool(false)
saveVerbose: Exception 0: opening 'DIR/missing.rrd': No such file or directory
bool(false)
save: options aren't correctly set
saveVerbose: options aren't correctly set

Warning: cannot allocate arguments options in %s on line %d

Warning: cannot allocate arguments options in %s on line %d
bool(false)
bool(false)
RRDGraph::setOptions(): Argument #1 ($options) must be of type array, string given
-- time N is now
bool(true)
bool(true)
bool(true)
string(2) "13"
