--TEST--
A fatal error that ends a call (from script code it runs: an error handler on its warning or refusal, a __toString; the memory limit) loses no memory outside the request's
--EXTENSIONS--
rrd
--SKIPIF--
<?php if (!shell_exec('command -v valgrind')) die('skip valgrind is not installed'); ?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
mkdir("$dir/in");
make_database("$dir/db.rrd");
rrd_update("$dir/db.rrd", ['1700000300:5', '1700000600:6']);
// A database whose fetch result is larger than the memory limit of the cases below.
rrd_create("$dir/big.rrd", ['--start', 1000000000, '--step', 1, 'DS:a:GAUGE:2:U:U', 'DS:b:GAUGE:2:U:U',
    'RRA:AVERAGE:0.5:1:300000']);
// Files whose info list and last values take more than a 2M limit allows.
rrd_create("$dir/archives.rrd", array_merge(['--start', 1000000000, 'DS:a:GAUGE:600:U:U'],
    array_fill(0, 3000, 'RRA:AVERAGE:0.5:1:1')));
rrd_create("$dir/sources.rrd", array_merge(['--start', 1000000000],
    array_map(fn ($i) => sprintf('DS:%05d_source_named:GAUGE:600:U:U', $i), range(1, 14000)),
    ['RRA:AVERAGE:0.5:1:1']));
rrd_update("$dir/sources.rrd", ['1000000001:' . implode(':', array_fill(0, 14000, '0.1234567890123456789012345'))]);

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
// The handler ends the request on the module's own warnings and refusals too; valgrind
// then shows anything the module kept outside the request's memory (a C++ container, say).
$refuse = 'ini_set("open_basedir", "$dir/in");';
$span = '$window = ["--start", 1700000000, "--end", 1700000600];';
$cases = [
    'rrd_xport, a DEF file refused' => $span . $refuse . 'rrd_xport([...$window, "DEF:\xE5nd=1700000600:v=$dir/db.rrd:value:AVERAGE", "XPORT:v"]);',
    'rrd_graph, a DEF file refused' => $span . $refuse . 'rrd_graph("$dir/in/g.png", [...$window, "DEF:v=$dir/db.rrd:value:AVERAGE", "LINE1:v#ff0000"]);',
    'rrd_create, the source file refused' => $refuse . 'rrd_create("$dir/in/c.rrd", ["--source", "$dir/db.rrd", "DS:x:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:5"]);',
    'rrd_xport, a DEF that crashes librrd' => $span . 'rrd_xport([...$window, "DEF:STACK", "XPORT:v"]);',
    'rrd_update, a vector too long' => 'rrd_update("$dir/db.rrd", array_fill(0, 200000, "N:1"));',
    'rrd_update, a value converted' => 'rrd_update("$dir/db.rrd", [new Fatal]);',
    'rrd_fetch, an option converted' => 'rrd_fetch("$dir/db.rrd", ["AVERAGE", new Fatal]);',
    'RRDUpdater::update, a value converted' => '(new RRDUpdater("$dir/db.rrd"))->update(["value" => new Fatal], "1700000900");',
    'RRDGraph::save, an option converted' => '$g = new RRDGraph("$dir/g.png"); $g->setOptions([' . $window . ', new Fatal]); $g->save();',
    'rrd_update, the path refused' => 'ini_set("open_basedir", "$dir/sub"); rrd_update("$dir/db.rrd", ["N:1"]);',
    'RRDGraph::saveVerbose, the path refused' => '$g = new RRDGraph("$dir/g.png"); $g->setOptions([' . $window . ']); ini_set("open_basedir", "$dir/sub"); $g->saveVerbose();',
    'rrd_fetch, the result past memory_limit' => 'ini_set("memory_limit", "8M"); rrd_fetch("$dir/big.rrd", ["AVERAGE", "--start", 1000000000, "--end", 1000300000]);',
    'rrd_xport, the result past memory_limit' => 'ini_set("memory_limit", "8M"); rrd_xport(["--start", 1000000000, "--end", 1000300000, "--step", 1, "--maxrows", 1000000, "DEF:a=$dir/big.rrd:a:AVERAGE", "XPORT:a"]);',
];
// Results weighed before they are built, at the smallest limit a request runs under.
$small = [
    'rrd_info, the result past memory_limit' => 'rrd_info("$dir/archives.rrd");',
    'rrd_lastupdate, the result past memory_limit' => 'rrd_lastupdate("$dir/sources.rrd");',
    'rrd_graph, the result past memory_limit' => 'rrd_graph("$dir/g.png", array_merge([' . $window . ', "DEF:v=$dir/db.rrd:value:AVERAGE", "LINE1:v#ff0000"], array_fill(0, 1500, "PRINT:v:AVERAGE:%2000.0lf")));',
];
// The slowest children (the large results) start first; the results print in the table's order.
$results = valgrind_php_all(array_map(fn ($code) => [$prelude . $code, ['memory_limit' => '2M']], $small)
    + array_map(fn ($code) => [$prelude . $code, []], $cases));
foreach ($cases + $small as $label => $code) {
    [$output, $errors] = $results[$label];
    preg_match('/Fatal error: (.*) in \S+ on line \d+$/m', $output, $fatal);
    preg_match('/^handler: .*$/m', $output, $handler);
    printf("%s: %s%s; %s; valgrind errors: %d\n", $label, $handler ? "$handler[0]; " : '', $fatal[1] ?? 'no fatal error',
        str_contains($output, 'shutdown ran') ? 'shutdown ran' : 'no shutdown', $errors);
}
?>
--EXPECTF--
rrd_xport, a DEF file refused: handler: rrd_xport(): open_basedir restriction in effect. File(%s/db.rrd) is not within the allowed path(s): (%s/in); Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_graph, a DEF file refused: handler: rrd_graph(): open_basedir restriction in effect. File(%s/db.rrd) is not within the allowed path(s): (%s/in); Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_create, the source file refused: handler: rrd_create(): open_basedir restriction in effect. File(%s/db.rrd) is not within the allowed path(s): (%s/in); Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_xport, a DEF that crashes librrd: handler: librrd crashes on the DEF "DEF:STACK" (its second reading%s; Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_update, a vector too long: handler: 200001 arguments are more than librrd's option parser%s; Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_update, a value converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_fetch, an option converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
RRDUpdater::update, a value converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
RRDGraph::save, an option converted: Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_update, the path refused: handler: rrd_update(): open_basedir restriction in effect. File(%s/db.rrd) is not within the allowed path(s): (%s/sub); Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
RRDGraph::saveVerbose, the path refused: handler: RRDGraph::saveVerbose(): open_basedir restriction in effect. File(%s/g.png) is not within the allowed path(s): (%s/sub); Allowed memory size of %d bytes exhausted%s(tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_fetch, the result past memory_limit: Allowed memory size of 8388608 bytes exhausted (tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_xport, the result past memory_limit: Allowed memory size of 8388608 bytes exhausted (tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_info, the result past memory_limit: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_lastupdate, the result past memory_limit: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes); shutdown ran; valgrind errors: 0
rrd_graph, the result past memory_limit: Allowed memory size of 2097152 bytes exhausted (tried to allocate %d bytes); shutdown ran; valgrind errors: 0
