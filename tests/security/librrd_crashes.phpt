--TEST--
Input on which librrd itself crashes is refused before librrd sees it; valid DEFs still pass
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
chdir($dir);
$db = "$dir/db.rrd";
make_database($db);
rrd_update($db, ['1700000300:5', '1700000600:5']);
$window = ['--start', 1700000000, '--end', 1700000600];
// String functions rather than PCRE: valgrind cannot follow PCRE's JIT code on long texts.
$short = fn ($message) => strstr($message, ' (its second reading', true) . ' (...)';
$limit = fn ($message) => substr($message, 0, strpos($message, 'at most ') + 8) . 'N'
    . substr($message, strpos($message, ' here'));

echo "-- DEFs librrd crashes on: functions warn and return false, methods throw\n";
foreach ([
    'DEF', 'cmd=DEF', 'DEF:STACK', 'DEF:valstrftime', "DEF:valstrfduration:v=$db", "DEF:strftime:v=$db:value:AVERAGE",
    "DEF:dashes:v=$db:value", "DEF:skipscale:v=$db", "DEF:label=x:v=$db:value",
    "DEF:colour=x:vname=v:rrd=$db", "cmd=DEF:colour2=x:v=$db",
] as $def) {
    rrd_update("$dir/none.rrd", ['N:1']); // a pending error, which a refusal keeps
    $xport = @rrd_xport(array_merge($window, [$def, 'XPORT:v']));
    $warning = error_get_last()['message'];
    $graph = @rrd_graph("$dir/g.png", array_merge($window, ['--title', 'x', $def, 'LINE1:v#ff0000']));
    try {
        $g = new RRDGraph("$dir/g.png");
        $g->setOptions(array_merge($window, [$def, 'LINE1:v#ff0000']));
        $g->save();
        $thrown = 'no exception';
    } catch (Exception $e) {
        $thrown = $e->getMessage() === $warning ? 'the same message' : $e->getMessage();
    }
    echo str_replace($dir, 'DIR', $def), ': ', var_export($xport, true), ', ', var_export($graph, true),
        ", $thrown, ", str_replace($dir, 'DIR', rrd_error()), "\n";
}
echo str_replace($dir, 'DIR', $warning), "\n";

echo "-- valid DEFs and what only looks like a DEF: librrd reads them\n";
foreach ([
    "DEF:v=$db:value:AVERAGE" => 'v',
    "DEF:vname=v:rrd=$db:ds=value:cf=AVERAGE" => 'v',
    "cmd=DEF:vname=v:rrd=$db:value:AVERAGE" => 'v',
    "DEF:v#ff0000=$db:value:AVERAGE" => 'v',
    "DEF:v=$db:value:AVERAGE:step=300:reduce=MAX" => 'v',
    "DEF:v=$db:value:AVERAGE:start=1700000000:end=1700000600" => 'v',
    "DEF:ds=value:v=$db:AVERAGE" => 'v',
    // A name that is also a key: librrd's retry, for which it changes the key's first byte.
    "DEF:step=$db:value:AVERAGE" => "\xF3tep",
] as $def => $name) {
    $r = rrd_xport(array_merge($window, [$def, "XPORT:$name"]));
    echo str_replace($dir, 'DIR', $def), ': ', is_array($r) ? 'exported' : rrd_error(), "\n";
}
$def = "DEF:v=$db:value:AVERAGE";
var_dump(is_array(rrd_graph("$dir/g.png", array_merge($window, ['--title', 'DEF', '-v', 'cmd=DEF', $def, 'LINE1:v#ff0000']))));
// The image file "DEF", relative: in a process of its own whose working directory is the
// test's (librrd resolves it against the process's, which a thread-safe engine's chdir()
// leaves alone).
$code = 'var_dump(is_array(rrd_graph("DEF", ' . var_export(array_merge($window, [$def, 'LINE1:v#ff0000']), true) . ')));';
echo shell_exec('cd ' . escapeshellarg($dir) . ' && ' . php_with_module() . ' -r ' . escapeshellarg($code));
var_dump(file_exists("$dir/DEF"));
echo "a DEF whose first reading succeeds never reaches the retry that crashes (its file is \"1\"):\n";
var_dump(rrd_xport(array_merge($window, ['DEF:STACK:ds=value:cf=AVERAGE', 'XPORT:stack'])), rrd_error());
echo "where whether it crashes depends on a time text or on an earlier element's name:\n";
var_dump(@rrd_xport(array_merge($window, ['DEF:STACK:ds=value:cf=AVERAGE:start=1700000000', 'XPORT:stack'])));
echo $short(error_get_last()['message']), "\n";
var_dump(@rrd_xport(array_merge($window, [$def, 'DEF:STACK:ds=value:cf=AVERAGE', 'XPORT:v'])));
echo $short(error_get_last()['message']), "\n";

echo "-- a vector too long for the stack librrd parses it on\n";
$values = array_fill(0, 200000, 'N:1');
var_dump(@rrd_update($db, $values));
echo $limit(error_get_last()['message']), "\n";
$creator = new RRDCreator("$dir/big.rrd", '1700000000', 300);
$creator->addDataSource('value:GAUGE:600:U:U');
foreach ($values as $i => $unused) {
    $creator->addArchive('AVERAGE:0.5:1:' . ($i + 1));
}
try {
    $creator->save();
} catch (Exception $e) {
    echo $limit($e->getMessage()), "\n";
}
var_dump(file_exists("$dir/big.rrd"));
echo "a batch well below the limit goes through:\n";
$times = range(1700000900, 1700000900 + 300 * 19999, 300);
var_dump(rrd_update($db, array_map(fn ($t) => "$t:7", $times)), rrd_last($db));
?>
--EXPECTF--
-- DEFs librrd crashes on: functions warn and return false, methods throw
DEF: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
cmd=DEF: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:STACK: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:valstrftime: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:valstrfduration:v=DIR/db.rrd: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:strftime:v=DIR/db.rrd:value:AVERAGE: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:dashes:v=DIR/db.rrd:value: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:skipscale:v=DIR/db.rrd: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:label=x:v=DIR/db.rrd:value: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
DEF:colour=x:vname=v:rrd=DIR/db.rrd: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
cmd=DEF:colour2=x:v=DIR/db.rrd: false, false, the same message, opening 'DIR/none.rrd': No such file or directory
librrd crashes on the DEF "cmd=DEF:colour2=x:v=DIR/db.rrd" (its second reading of an element whose first fails needs a field after DEF that is neither missing nor a word librrd reserves: STACK, strftime, dashes, valstrftime, valstrfduration, skipscale, label=, colour=, colour2=)
-- valid DEFs and what only looks like a DEF: librrd reads them
DEF:v=DIR/db.rrd:value:AVERAGE: exported
DEF:vname=v:rrd=DIR/db.rrd:ds=value:cf=AVERAGE: exported
cmd=DEF:vname=v:rrd=DIR/db.rrd:value:AVERAGE: exported
DEF:v#ff0000=DIR/db.rrd:value:AVERAGE: exported
DEF:v=DIR/db.rrd:value:AVERAGE:step=300:reduce=MAX: exported
DEF:v=DIR/db.rrd:value:AVERAGE:start=1700000000:end=1700000600: exported
DEF:ds=value:v=DIR/db.rrd:AVERAGE: exported
DEF:step=DIR/db.rrd:value:AVERAGE: exported
bool(true)
bool(true)
bool(true)
a DEF whose first reading succeeds never reaches the retry that crashes (its file is "1"):
rrd_xport failedbool(false)
string(38) "opening '1': No such file or directory"
where whether it crashes depends on a time text or on an earlier element's name:
bool(false)
librrd crashes on the DEF "DEF:STACK:ds=value:cf=AVERAGE:start=1700000000" (...)
bool(false)
librrd crashes on the DEF "DEF:STACK:ds=value:cf=AVERAGE" (...)
-- a vector too long for the stack librrd parses it on
bool(false)
200001 arguments are more than librrd's option parser can take on the stack this thread has left (at most N here, counting the file's name and every option): split them into several calls
200004 arguments are more than librrd's option parser can take on the stack this thread has left (at most N here, counting the file's name and every option): split them into several calls
bool(false)
a batch well below the limit goes through:
bool(true)
int(1706000600)
