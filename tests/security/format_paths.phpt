--TEST--
A path whose "%" librrd would read as a format directive is refused on every entry point; "%%" passes; a DEF file with one still crashes librrd where no check runs
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// Not an RRD file: librrd's message about it holds its name, and librrd formats it again.
$bad = "$dir/x%s%s%s%s%s%s%s%s%n.rrd";
file_put_contents($bad, str_repeat("\0", 4096));
$calls = [
    'rrd_info' => fn ($p) => rrd_info($p),
    'rrd_fetch' => fn ($p) => rrd_fetch($p, ['AVERAGE']),
    'rrd_update' => fn ($p) => rrd_update($p, ['N:1']),
    'rrd_tune' => fn ($p) => rrd_tune($p, ['--heartbeat', 'v:900']),
    'rrd_restore' => fn ($p) => rrd_restore($p, "$p.copy"),
    'rrd_first' => fn ($p) => rrd_first($p),
    'rrd_last' => fn ($p) => rrd_last($p),
    'rrd_lastupdate' => fn ($p) => rrd_lastupdate($p),
    'RRDUpdater' => fn ($p) => (new RRDUpdater($p))->update(['v' => 1]),
    'RRDCreator' => function ($p) { $c = new RRDCreator($p); $c->addDataSource('v:GAUGE:600:U:U'); return $c->save(); },
    'RRDGraph' => function ($p) { $g = new RRDGraph($p); $g->setOptions(['x']); return $g->save(); },
];
foreach ($calls as $label => $call) {
    error_clear_last();
    $result = @$call($bad);
    echo $label, ': ', var_export($result, true), ', ', str_replace($dir, 'DIR', error_get_last()['message'] ?? 'no warning'), "\n";
}
echo "-- \"%%\" is printed as \"%\": passed on\n";
var_dump(rrd_info("$dir/a%%b.rrd"), str_replace($dir, 'DIR', rrd_error()));

echo "-- a DEF file is checked where open_basedir is in force; without, librrd alone crashes on it\n";
$xport = "rrd_xport(['--start', 1699999000, '--end', 1700000600, 'DEF:v=' . " . var_export($bad, true) . " . ':v:AVERAGE', 'XPORT:v'])";
exec(php_with_module() . ' -d open_basedir=' . escapeshellarg($dir) . ' -r ' . escapeshellarg("var_dump(@$xport);") . ' 2>&1', $lines, $status);
echo 'with open_basedir: ', implode(' ', $lines), ", exit $status\n";
exec(php_with_module() . ' -r ' . escapeshellarg("$xport;") . ' >/dev/null 2>&1', $lines, $status);
echo 'without: ended by signal 11: ', var_export($status === 139, true), "\n";
?>
--EXPECT--
rrd_info: false, rrd_info(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_fetch: false, rrd_fetch(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_update: false, rrd_update(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_tune: false, rrd_tune(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_restore: false, rrd_restore(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_first: false, rrd_first(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_last: false, rrd_last(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
rrd_lastupdate: false, rrd_lastupdate(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
RRDUpdater: false, RRDUpdater::update(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
RRDCreator: false, RRDCreator::save(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
RRDGraph: false, RRDGraph::save(): File(DIR/x%s%s%s%s%s%s%s%s%n.rrd) is refused: librrd would read the "%" in its name as a format directive
-- "%%" is printed as "%": passed on
bool(false)
string(49) "opening 'DIR/a%%b.rrd': No such file or directory"
-- a DEF file is checked where open_basedir is in force; without, librrd alone crashes on it
with open_basedir: bool(false), exit 0
without: ended by signal 11: true
