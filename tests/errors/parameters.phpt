--TEST--
Parameters that do not parse: the engine's TypeError, ValueError or ArgumentCountError
--EXTENSIONS--
rrd
--FILE--
<?php
$calls = [
    ['rrd_create', ['a.rrd']],
    ['rrd_create', ['a.rrd', 'DS:v:GAUGE:600:U:U']],
    ['rrd_create', ["a\0b.rrd", ['x']]],
    ['rrd_update', [[], ['N:1']]],
    ['rrd_update', ['a.rrd', new ArrayObject(['N:1'])]],
    ['rrd_tune', ['a.rrd', null]],
    ['rrd_tune', ['a.rrd', ['x'], 3]],
    ['rrd_restore', ['a.xml']],
    ['rrd_restore', ['a.xml', "b\0.rrd"]],
    ['rrd_restore', ['a.xml', 'b.rrd', 'x']],
    ['rrd_restore', ['a.xml', 'b.rrd', [], 4]],
];
foreach ($calls as [$f, $args]) {
    try {
        var_dump($f(...$args));
    } catch (Throwable $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}
?>
--EXPECT--
ArgumentCountError: rrd_create() expects exactly 2 arguments, 1 given
TypeError: rrd_create(): Argument #2 ($options) must be of type array, string given
ValueError: rrd_create(): Argument #1 ($filename) must not contain any null bytes
TypeError: rrd_update(): Argument #1 ($file) must be of type string, array given
TypeError: rrd_update(): Argument #2 ($options) must be of type array, ArrayObject given
TypeError: rrd_tune(): Argument #2 ($options) must be of type array, null given
ArgumentCountError: rrd_tune() expects exactly 2 arguments, 3 given
ArgumentCountError: rrd_restore() expects at least 2 arguments, 1 given
ValueError: rrd_restore(): Argument #2 ($rrd_file) must not contain any null bytes
TypeError: rrd_restore(): Argument #3 ($options) must be of type array, string given
ArgumentCountError: rrd_restore() expects at most 3 arguments, 4 given
