--TEST--
Instances are not comparable: == holds only for the same instance, and <, <=> answer as for the engine's enum cases
--EXTENSIONS--
rrd
--FILE--
<?php
class MyGraph extends RRDGraph {}
// The engine's own objects that are not comparable.
enum Reference
{
    case One;
    case Other;
}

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
// Two distinct objects, and one with itself.
$distinct = $row(Reference::One, Reference::Other);
$same = $row(Reference::One, Reference::One);
echo "two enum cases: $distinct\n";
echo "an enum case and itself: $same\n";

foreach ([
    'two RRDGraph of one path' => [new RRDGraph('a.png'), new RRDGraph('a.png')],
    'two RRDGraph of two paths' => [new RRDGraph('a.png'), new RRDGraph('b.png')],
    'two RRDCreator' => [new RRDCreator('a.rrd'), new RRDCreator('a.rrd')],
    'two RRDUpdater' => [new RRDUpdater('a.rrd'), new RRDUpdater('a.rrd')],
    'an RRDGraph and a subclass of it' => [new RRDGraph('a.png'), new MyGraph('a.png')],
    'an RRDGraph and an RRDUpdater' => [new RRDGraph('a.rrd'), new RRDUpdater('a.rrd')],
    'an RRDUpdater and an enum case' => [new RRDUpdater('a.rrd'), Reference::One],
] as $case => [$a, $b]) {
    $r = $row($a, $b);
    echo "$case: ", $r === $distinct ? 'as two enum cases' : $r, "\n";
    $r = $row($a, $a);
    echo '  and with itself: ', $r === $same ? 'as an enum case with itself' : $r, "\n";
}
echo "-- against other values, as an enum case against them\n";
$graph = new RRDGraph('a.png');
foreach ([1, 0, 'a.png', '', true, false, null, [], 1.5] as $value) {
    $r = $row($graph, $value);
    echo json_encode($value), ': ', $r === $row(Reference::One, $value) ? 'the same' : $r, "\n";
}
?>
--EXPECT--
two enum cases: == false != true < false <= false > false >= false <=> 1 in_array false array_search false array_keys []
an enum case and itself: == true != false < false <= true > false >= true <=> 0 in_array true array_search 1 array_keys [0]
two RRDGraph of one path: as two enum cases
  and with itself: as an enum case with itself
two RRDGraph of two paths: as two enum cases
  and with itself: as an enum case with itself
two RRDCreator: as two enum cases
  and with itself: as an enum case with itself
two RRDUpdater: as two enum cases
  and with itself: as an enum case with itself
an RRDGraph and a subclass of it: as two enum cases
  and with itself: as an enum case with itself
an RRDGraph and an RRDUpdater: as two enum cases
  and with itself: as an enum case with itself
an RRDUpdater and an enum case: as two enum cases
  and with itself: as an enum case with itself
-- against other values, as an enum case against them
1: the same
0: the same
"a.png": the same
"": the same
true: the same
false: the same
null: the same
[]: the same
1.5: the same
