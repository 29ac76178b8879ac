--TEST--
Instances are not comparable: == holds only for the same instance, and <, <=> answer as for the engine's closures
--EXTENSIONS--
rrd
--FILE--
<?php
class MyGraph extends RRDGraph {}

// Each comparison, of two values.
$operations = [
    '==' => fn ($a, $b) => $a == $b,
    '!=' => fn ($a, $b) => $a != $b,
    '<' => fn ($a, $b) => $a < $b,
    '<=' => fn ($a, $b) => $a <= $b,
    '>' => fn ($a, $b) => $a > $b,
    '>=' => fn ($a, $b) => $a >= $b,
    '<=>' => fn ($a, $b) => $a <=> $b,
    'in_array' => fn ($a, $b) => in_array($a, [$b]),
    'array_search' => fn ($a, $b) => array_search($a, ['first', $b]),
    'array_keys' => fn ($a, $b) => array_keys([$b, 'x'], $a),
];
$row = function (mixed $a, mixed $b) use ($operations) {
    return implode(' ', array_map(fn ($name, $op) => "$name " . json_encode($op($a, $b)),
        array_keys($operations), $operations));
};
$closure = fn () => 1;
$other = fn () => 1;
// The engine's own uncomparable objects, two distinct ones and one with itself.
$distinct = $row($closure, $other);
$same = $row($closure, $closure);
echo "two closures: $distinct\n";
echo "a closure and itself: $same\n";

foreach ([
    'two RRDGraph of one path' => [new RRDGraph('a.png'), new RRDGraph('a.png')],
    'two RRDGraph of two paths' => [new RRDGraph('a.png'), new RRDGraph('b.png')],
    'two RRDCreator' => [new RRDCreator('a.rrd'), new RRDCreator('a.rrd')],
    'two RRDUpdater' => [new RRDUpdater('a.rrd'), new RRDUpdater('a.rrd')],
    'an RRDGraph and a subclass of it' => [new RRDGraph('a.png'), new MyGraph('a.png')],
    'an RRDGraph and an RRDUpdater' => [new RRDGraph('a.rrd'), new RRDUpdater('a.rrd')],
    'an RRDUpdater and a closure' => [new RRDUpdater('a.rrd'), $closure],
] as $case => [$a, $b]) {
    $r = $row($a, $b);
    echo "$case: ", $r === $distinct ? 'as two closures' : $r, "\n";
    $r = $row($a, $a);
    echo "  and with itself: ", $r === $same ? 'as a closure with itself' : $r, "\n";
}
?>
--EXPECT--
two closures: == false != true < false <= false > false >= false <=> 1 in_array false array_search false array_keys []
a closure and itself: == true != false < false <= true > false >= true <=> 0 in_array true array_search 1 array_keys [0]
two RRDGraph of one path: as two closures
  and with itself: as a closure with itself
two RRDGraph of two paths: as two closures
  and with itself: as a closure with itself
two RRDCreator: as two closures
  and with itself: as a closure with itself
two RRDUpdater: as two closures
  and with itself: as a closure with itself
an RRDGraph and a subclass of it: as two closures
  and with itself: as a closure with itself
an RRDGraph and an RRDUpdater: as two closures
  and with itself: as a closure with itself
an RRDUpdater and a closure: as two closures
  and with itself: as a closure with itself
