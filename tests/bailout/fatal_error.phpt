--TEST--
A fatal error in script code that a call runs (error handler, __toString, memory limit) loses no memory outside the request's
--EXTENSIONS--
rrd
--SKIPIF--
<?php if (!shell_exec('command -v valgrind')) die('skip valgrind is not installed'); ?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
make_database("$dir/db.rrd");
rrd_update("$dir/db.rrd", ['1700000300:5', '1700000600:6']);
// A database whose fetch result is larger than the memory limit of the cases below.
rrd_create("$dir/big.rrd", ['--start', 1000000000, '--step', 1, 'DS:a:GAUGE:2:U:U', 'DS:b:GAUGE:2:U:U',
    'RRA:AVERAGE:0.5:1:300000']);

$prelude = '
$dir = ' . var_export($dir, true) . ';
register_shutdown_function(function () { echo "shutdown ran\n"; });
// The fatal error ends the request as any in script code does: out of memory (a fatal
// error of its own, E_USER_ERROR, is deprecated from PHP 8.4 on). A debug engine names
// the source line of its allocator in the message.
function fatal() { str_repeat("x", 1 << 40); }
class Fatal { function __toString(): string { fatal(); return ""; } }
set_error_handler(function ($n, $message) { echo "handler: $message\n"; fatal(); });
';
$window = "'--start', 1699999000, '--end', 1700000600";
$cases = [
    'rrd_update, a value converted' => 'rrd_update("$dir/db.rrd", [new Fatal]);',
    'rrd_fetch, an option converted' => 'rrd_fetch("$dir/db.rrd", ["AVERAGE", new Fatal]);',
    'RRDUpdater::update, a value converted' => '(new RRDUpdater("$dir/db.rrd"))->update(["value" => new Fatal], "1700000900");',
    'RRDGraph::save, an option converted' => '$g = new RRDGraph("$dir/g.png"); $g->setOptions([' . $window . ', new Fatal]); $g->save();',
    'rrd_update, the path refused' => 'ini_set("open_basedir", "$dir/sub"); rrd_update("$dir/db.rrd", ["N:1"]);',
    'RRDGraph::saveVerbose, the path refused' => '$g = new RRDGraph("$dir/g.png"); $g->setOptions([' . $window . ']); ini_set("open_basedir", "$dir/sub"); $g->saveVerbose();',
    'rrd_fetch, the result past memory_limit' => 'ini_set("memory_limit", "8M"); rrd_fetch("$dir/big.rrd", ["AVERAGE", "--start", 1000000000, "--end", 1000300000]);',
    'rrd_xport, the result past memory_limit' => 'ini_set("memory_limit", "8M"); rrd_xport(["--start", 1000000000, "--end", 1000300000, "--step", 1, "--maxrows", 1000000, "DEF:a=$dir/big.rrd:a:AVERAGE", "XPORT:a"]);',
];
foreach ($cases as $label => $code) {
    [$output, $errors] = valgrind_php($prelude . $code);
    preg_match('/Fatal error: (.*) in \S+ on line \d+$/m', $output, $fatal);
    preg_match('/^handler: .*$/m', $output, $handler);
    printf("%s: %s%s; %s; valgrind errors: %d\n", $label, $handler ? "$handler[0]; " : '', $fatal[1] ?? 'no fatal error',
        str_contains($output, 'shutdown ran') ? 'shutdown ran' : 'no shutdown', $errors);
}
?>
--EXPECTF--
rrd_update, a value converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_fetch, an option converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
RRDUpdater::update, a value converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
RRDGraph::save, an option converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_update, the path refused: handler: rrd_update(): open_basedir restriction in effect. File(%s/db.rrd) is not within the allowed path(s): (%s/sub); Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
RRDGraph::saveVerbose, the path refused: handler: RRDGraph::saveVerbose(): open_basedir restriction in effect. File(%s/g.png) is not within the allowed path(s): (%s/sub); Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_fetch, the result past memory_limit: Allowed memory size of 8388608 bytes exhausted (tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_xport, the result past memory_limit: Allowed memory size of 8388608 bytes exhausted (tried to allocate %d bytes); shutdown ran; valgrind errors: 0
