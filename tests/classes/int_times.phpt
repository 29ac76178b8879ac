--TEST--
A time is a string or an int in both type modes: RRDCreator's start time and RRDUpdater::update's time; an int is its decimal text, other types as the engine decides
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// The calls are made from a file of each mode: strict_types holds for the calls its file makes.
$calls = <<<'PHP'
return [
    'RRDCreator' => function (string $file, $time) {
        $creator = new RRDCreator($file, $time, 60);
        $creator->addDataSource('v:GAUGE:120:U:U');
        $creator->addArchive('LAST:0.5:1:10');
        $creator->save();
        return rrd_last($file);
    },
    'RRDUpdater' => function (string $file, $time) {
        rrd_create($file, ['--start', '1699999000', '--step', '60', 'DS:v:GAUGE:120:U:U', 'RRA:LAST:0.5:1:10']);
        (new RRDUpdater($file))->update(['v' => 1], $time);
        return rrd_last($file);
    },
];
PHP;
file_put_contents("$dir/strict.php", "<?php declare(strict_types=1);\n$calls");
file_put_contents("$dir/coercive.php", "<?php\n$calls");
$i = 0;
foreach (['strict' => require "$dir/strict.php", 'coercive' => require "$dir/coercive.php"] as $mode => $methods) {
    echo "-- $mode\n";
    foreach ($methods as $method => $call) {
        foreach ([
            'int' => 1700000000,
            'string' => '1700000000',
            'int, as librrd reads its text (seconds back from now)' => -86400,
            'float' => 1700000000.0,
            'array' => [1700000000],
        ] as $label => $time) {
            if ($time === -86400 && $method === 'RRDUpdater') {
                continue; // "-86400:1" is an option to librrd's update, as the string form is
            }
            $file = "$dir/" . ++$i . '.rrd';
            try {
                $last = $call($file, $time);
                $shown = $label === 'int, as librrd reads its text (seconds back from now)'
                    ? var_export(abs($last - (time() - 86400)) < 3600, true) : $last;
                echo "$method, $label: $shown\n";
            } catch (TypeError $e) {
                echo "$method, $label: ", $e->getMessage(), "\n";
            }
        }
    }
}
?>
--EXPECT--
-- strict
RRDCreator, int: 1700000000
RRDCreator, string: 1700000000
RRDCreator, int, as librrd reads its text (seconds back from now): true
RRDCreator, float: RRDCreator::__construct(): Argument #2 ($startTime) must be of type string|int|null, float given
RRDCreator, array: RRDCreator::__construct(): Argument #2 ($startTime) must be of type string|int|null, array given
RRDUpdater, int: 1700000000
RRDUpdater, string: 1700000000
RRDUpdater, float: RRDUpdater::update(): Argument #2 ($time) must be of type string|int, float given
RRDUpdater, array: RRDUpdater::update(): Argument #2 ($time) must be of type string|int, array given
-- coercive
RRDCreator, int: 1700000000
RRDCreator, string: 1700000000
RRDCreator, int, as librrd reads its text (seconds back from now): true
RRDCreator, float: 1700000000
RRDCreator, array: RRDCreator::__construct(): Argument #2 ($startTime) must be of type string|int|null, array given
RRDUpdater, int: 1700000000
RRDUpdater, string: 1700000000
RRDUpdater, float: 1700000000
RRDUpdater, array: RRDUpdater::update(): Argument #2 ($time) must be of type string|int, array given
