--TEST--
A fatal error from the error handler while a DEF's file or a crashing input is refused loses no memory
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
// The handler ends the request with a fatal error on the module's warning; valgrind then
// shows anything the module kept outside the request's memory (a C++ container, say).
$prelude = '
$dir = ' . var_export($dir, true) . ';
register_shutdown_function(function () { echo "shutdown ran\n"; });
// Out of memory: a fatal error raised by name (E_USER_ERROR) is deprecated from PHP 8.4 on.
set_error_handler(function ($n, $message) { echo "handler: $message\n"; str_repeat("x", 1 << 40); });
$window = ["--start", 1700000000, "--end", 1700000600];
';
$refuse = 'ini_set("open_basedir", "$dir/in");';
$cases = [
    'rrd_xport, a DEF file refused' => $refuse . 'rrd_xport([...$window, "DEF:\xE5nd=1700000600:v=$dir/db.rrd:value:AVERAGE", "XPORT:v"]);',
    'rrd_graph, a DEF file refused' => $refuse . 'rrd_graph("$dir/in/g.png", [...$window, "DEF:v=$dir/db.rrd:value:AVERAGE", "LINE1:v#ff0000"]);',
    'rrd_create, the source file refused' => $refuse . 'rrd_create("$dir/in/c.rrd", ["--source", "$dir/db.rrd", "DS:x:GAUGE:600:U:U", "RRA:AVERAGE:0.5:1:5"]);',
    'rrd_xport, a DEF that crashes librrd' => 'rrd_xport([...$window, "DEF:STACK", "XPORT:v"]);',
    'rrd_update, a vector too long' => 'rrd_update("$dir/db.rrd", array_fill(0, 200000, "N:1"));',
];
foreach ($cases as $label => $code) {
    [$output, $errors] = valgrind_php($prelude . $code);
    preg_match('/^handler: (.*)/m', str_replace($dir, 'DIR', $output), $handler);
    printf("%s: %s; %s; %s; valgrind errors: %d\n", $label, substr($handler[1] ?? 'no warning', 0, 48),
        preg_match('/Fatal error: Allowed memory size/', $output) ? 'fatal error' : 'no fatal error',
        str_contains($output, 'shutdown ran') ? 'shutdown ran' : 'no shutdown', $errors);
}
?>
--EXPECT--
rrd_xport, a DEF file refused: rrd_xport(): open_basedir restriction in effect.; fatal error; shutdown ran; valgrind errors: 0
rrd_graph, a DEF file refused: rrd_graph(): open_basedir restriction in effect.; fatal error; shutdown ran; valgrind errors: 0
rrd_create, the source file refused: rrd_create(): open_basedir restriction in effect; fatal error; shutdown ran; valgrind errors: 0
rrd_xport, a DEF that crashes librrd: librrd crashes on the DEF "DEF:STACK" (its secon; fatal error; shutdown ran; valgrind errors: 0
rrd_update, a vector too long: 200001 arguments are more than librrd's option p; fatal error; shutdown ran; valgrind errors: 0
