--TEST--
Optional parameters take the defaults the code applies, so named arguments can skip them; RRDCreator's null start time or step is one left out
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();

echo "-- RRDCreator: step and start time as librrd receives them\n";
$creators = [
    'nothing given' => fn ($f) => new RRDCreator($f),
    'named step, start left out' => fn ($f) => new RRDCreator($f, step: 60),
    'null start, step' => fn ($f) => new RRDCreator($f, null, 60),
    'start, null step' => fn ($f) => new RRDCreator($f, '1700000000', null),
    'named start time' => fn ($f) => new RRDCreator(path: $f, startTime: '1700000000'),
    'both null' => fn ($f) => new RRDCreator($f, null, null),
];
$i = 0;
foreach ($creators as $label => $make) {
    $file = "$dir/creator" . $i++ . '.rrd';
    $before = time();
    $creator = $make($file);
    $creator->addDataSource('v:GAUGE:600:U:U');
    $creator->addArchive('AVERAGE:0.5:1:10');
    $creator->save();
    $last = rrd_last($file);
    // Without --start librrd starts ten seconds ago.
    $start = $last === 1700000000 ? '1700000000' : ($last >= $before - 11 && $last <= time() ? 'librrd default' : $last);
    printf("%-28s step %d, start %s\n", $label, rrd_info($file)['step'], $start);
}
foreach ([fn () => new RRDCreator("$dir/x.rrd", ''), fn () => new RRDCreator("$dir/x.rrd", step: 0),
    fn () => new RRDCreator("$dir/x.rrd", null, -1)] as $refused) {
    try {
        $refused();
    } catch (Exception $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}

echo "-- rrd_first's archive index, RRDUpdater::update's time\n";
make_database("$dir/db.rrd", 1700000000);
var_dump(rrd_first(file: "$dir/db.rrd") === rrd_first("$dir/db.rrd", 0), rrd_first("$dir/db.rrd"));
$updater = new RRDUpdater("$dir/db.rrd");
var_dump($updater->update(time: '1700000300', values: ['value' => 1]));
$before = time();
var_dump($updater->update(values: ['value' => 2]));
var_dump(rrd_last("$dir/db.rrd") >= $before);
?>
--EXPECT--
-- RRDCreator: step and start time as librrd receives them
nothing given                step 300, start librrd default
named step, start left out   step 60, start librrd default
null start, step             step 60, start librrd default
start, null step             step 300, start 1700000000
named start time             step 300, start 1700000000
both null                    step 300, start librrd default
Exception: startTime cannot be empty string
Exception: step parameter must be greater then 0
Exception: step parameter must be greater then 0
-- rrd_first's archive index, RRDUpdater::update's time
bool(true)
int(1699996500)
bool(true)
bool(true)
bool(true)
