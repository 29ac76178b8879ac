--TEST--
Argument vectors: the caller's array is untouched; a conversion that throws stops the call
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start(['rrd_update return 0']);

class Text { function __toString(): string { return 'from-object'; } }
class Opaque {}
class Failing { function __toString(): string { throw new RuntimeException('no text'); } }

echo "-- the caller's array after the call\n";
$n = 300;
$options = ['a' => 'N:1', 'b' => 300, 'c' => true, 'd' => 2.5, 'e' => &$n, 'f' => new Text];
next($options);
next($options);
$before = var_export($options, true);
var_dump(rrd_update('db.rrd', $options));
standin_print_calls();
var_dump(var_export($options, true) === $before, key($options));
var_dump($options['b'], $options['c'], $options['d']);
$n = 1;
var_dump($options['e']);

echo "-- an array element: the engine's diagnostic, then its text\n";
var_dump(rrd_update('db.rrd', ['N:1', [1, 2]]));
standin_print_calls();

// Each of these stops before librrd with the exception alone: no second message, and
// a pending library error stays pending.
$throwing = [
    'object without __toString' => ['N:1', new Opaque],
    '__toString that throws' => [new Failing, 'N:1'],
    'diagnostic turned into an exception' => ['N:1', [1]],
];
rrd_tune('/nonexistent/pending.rrd', ['--heartbeat', 'v:900']);
standin_calls();
set_error_handler(function ($no, $text) { throw new ErrorException($text); });
foreach ($throwing as $label => $opts) {
    echo "-- $label\n";
    try {
        var_dump(rrd_update('db.rrd', $opts));
    } catch (Throwable $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
    standin_print_calls();
}
restore_error_handler();
var_dump(rrd_error());

echo "-- empty options: the warning, false, librrd not called, pending error kept\n";
rrd_tune('/nonexistent/pending.rrd', ['--heartbeat', 'v:900']);
standin_calls();
var_dump(rrd_update('db.rrd', []), rrd_create('db.rrd', []), rrd_tune('db.rrd', []));
standin_print_calls();
var_dump(rrd_error());
?>
--EXPECTF--
-- the caller's array after the call
bool(true)
rrd_update "argc=8" "update" "db.rrd" "N:1" "300" "1" "2.5" "300" "from-object"
bool(true)
string(1) "c"
int(300)
bool(true)
float(2.5)
int(1)
-- an array element: the engine's diagnostic, then its text

Warning: Array to string conversion in %s on line %d
bool(true)
rrd_update "argc=4" "update" "db.rrd" "N:1" "Array"
-- object without __toString
Error: Object of class Opaque could not be converted to string
(librrd not called)
-- __toString that throws
RuntimeException: no text
(librrd not called)
-- diagnostic turned into an exception
ErrorException: Array to string conversion
(librrd not called)
string(%d) "opening '/nonexistent/pending.rrd': No such file or directory"
-- empty options: the warning, false, librrd not called, pending error kept

Warning: cannot allocate arguments options in %s on line %d

Warning: cannot allocate arguments options in %s on line %d

Warning: options array mustn't be empty in %s on line %d
bool(false)
bool(false)
bool(false)
(librrd not called)
string(%d) "opening '/nonexistent/pending.rrd': No such file or directory"
