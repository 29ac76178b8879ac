--TEST--
Argument vectors: what librrd receives for each option form
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start(['rrd_create return 0', 'rrd_update return 0', 'rrd_tune return 0', 'rrd_restore return 0']);

$five = 'five';
$keyed = [];
$keyed[5] = 'k5';
$keyed[1] = 'k1';
$keyed[3] = 'k3';
$cases = [
    'scalars' => ['rrd_create', 'db.rrd', ['--step', 300, true, false, null, 1.5, -7]],
    'text cut at a NUL byte' => ['rrd_update', 'db.rrd', ["N:1\0:2", "\0hidden", 'after']],
    'associative: values only, in insertion order' => ['rrd_tune', 'db.rrd', ['b' => '--b', 'a' => '--a', 7 => 'seven']],
    'integer keys in insertion order, not sorted' => ['rrd_update', 'db.rrd', $keyed],
    'a reference is followed' => ['rrd_update', 'db.rrd', ['one', &$five]],
    'empty file name: no file slot' => ['rrd_create', '', ['DS:v:GAUGE:600:U:U', '']],
    'odd texts' => ['rrd_update', 'with space.rrd', ["tab\there", 'ünï', ' ']],
];
foreach ($cases as $label => [$f, $file, $options]) {
    echo "-- $label\n";
    var_dump($f($file, $options));
    standin_print_calls();
}

echo "-- a long text arrives whole\n";
rrd_update('db.rrd', [str_repeat('x', 100000)]);
var_dump(standin_calls()[0][4] === str_repeat('x', 100000));

echo "-- restore\n";
rrd_restore('in.xml', 'out.rrd');
rrd_restore('in.xml', 'out.rrd', []);
// The range check never reaches librrd, which would keep it for every later restore.
rrd_restore('in.xml', 'out.rrd', ['x' => '--force-overwrite', 9 => '-r']);
rrd_restore('in.xml', 'out.rrd', ['-rfr', '--range-check']);
rrd_restore('', 'out.rrd', ['-f']);
rrd_restore('in.xml', '', ['-f']);
// librrd writes the database into a private folder beside it, of a name drawn anew each
// time (and the stand-in writes none, which the module then reports).
foreach (standin_calls() as $call) {
    if (array_shift($call) === 'rrd_restore') {
        $quoted = implode(' ', array_map(fn ($a) => "\"$a\"", $call));
        echo 'rrd_restore ', preg_replace('~\.rrd-restore-\w{6}/~', '.rrd-restore-XXXXXX/', $quoted), "\n";
    }
}
?>
--EXPECT--
-- scalars
bool(true)
rrd_create "argc=9" "create" "db.rrd" "--step" "300" "1" "" "" "1.5" "-7"
-- text cut at a NUL byte
bool(true)
rrd_update "argc=5" "update" "db.rrd" "N:1" "" "after"
-- associative: values only, in insertion order
bool(true)
rrd_tune "argc=5" "tune" "db.rrd" "--b" "--a" "seven"
-- integer keys in insertion order, not sorted
bool(true)
rrd_update "argc=5" "update" "db.rrd" "k5" "k1" "k3"
-- a reference is followed
bool(true)
rrd_update "argc=4" "update" "db.rrd" "one" "five"
-- empty file name: no file slot
bool(true)
rrd_create "argc=3" "create" "DS:v:GAUGE:600:U:U" ""
-- odd texts
bool(true)
rrd_update "argc=5" "update" "with space.rrd" "tab	here" "ünï" " "
-- a long text arrives whole
bool(true)
-- restore
rrd_restore "argc=3" "restore" "in.xml" ".rrd-restore-XXXXXX/out.rrd"
rrd_restore "argc=3" "restore" "in.xml" ".rrd-restore-XXXXXX/out.rrd"
rrd_restore "argc=4" "restore" "in.xml" ".rrd-restore-XXXXXX/out.rrd" "--force-overwrite"
rrd_restore "argc=4" "restore" "in.xml" ".rrd-restore-XXXXXX/out.rrd" "-f"
rrd_restore "argc=3" "restore" "out.rrd" "-f"
rrd_restore "argc=4" "restore" "in.xml" "" "-f"
