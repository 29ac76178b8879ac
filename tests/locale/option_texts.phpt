--TEST--
Locale: the texts the module makes of integers, floats and booleans (options arrays, RRDGraph's options, RRDUpdater's values, RRDCreator's start) are the same under a comma LC_NUMERIC as under "C"
--EXTENSIONS--
rrd
--SKIPIF--
<?php
if (setlocale(LC_ALL, 'de_DE.UTF-8') === false) {
    die('skip needs the de_DE.UTF-8 locale (Debian: the locales package, then localedef -i de_DE -f UTF-8 de_DE.UTF-8)');
}
?>
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start(['rrd_update return 0', 'rrd_tune return 0', 'rrd_create return 0', 'rrd_graph_v return 0',
    'rrd_graph_v node image_width 3 400']);
$png = test_dir() . '/g.png';
touch($png);

// PHP's own conversion, which knows no locale; a C library's formatting would write "2,5".
$values = [300, -7, 2.5, -0.25, 0.1 + 0.2, 1.0E-7, 1.0E+25, -0.0, 1700000000.0, true, false];
function calls(array $values, string $png): string
{
    rrd_update('db.rrd', $values);
    rrd_tune('db.rrd', ['--alpha', $values[2], '--beta', $values[5]]);
    (new RRDCreator('db.rrd', $values[8], $values[0]))->save();
    (new RRDCreator('db.rrd', 1700000000))->save();
    $updater = new RRDUpdater('db.rrd');
    $updater->update(array_combine(array_map(fn ($n) => "v$n", array_keys($values)), $values), '1700000000');
    $graph = new RRDGraph($png);
    $graph->setOptions(['--upper-limit' => 2.5, '--lower-limit' => -0.25, '--width' => 300, '--lazy' => true,
        '--units-exponent' => 0.0, '--zoom' => 1.5]);
    $graph->saveVerbose();
    ob_start();
    standin_print_calls([$png => 'g.png']);
    return ob_get_clean();
}

$c = calls($values, $png);
echo $c;
foreach (['de_DE.UTF-8', 'fr_FR.UTF-8'] as $locale) {
    if (setlocale(LC_ALL, $locale) === false) {
        continue;
    }
    if (localeconv()['decimal_point'] !== ',') {
        echo "$locale has no decimal comma\n";
    }
    $texts = calls($values, $png);
    setlocale(LC_ALL, 'C');
    if ($texts !== $c) {
        echo "differs under $locale:\n$texts";
    }
}
?>
--EXPECT--
rrd_update "argc=13" "update" "db.rrd" "300" "-7" "2.5" "-0.25" "0.3" "1.0E-7" "1.0E+25" "-0" "1700000000" "1" ""
rrd_tune "argc=6" "tune" "db.rrd" "--alpha" "2.5" "--beta" "1.0E-7"
rrd_create "argc=4" "create" "db.rrd" "--start=1700000000" "--step=300"
rrd_create "argc=3" "create" "db.rrd" "--start=1700000000"
rrd_update "argc=4" "update" "db.rrd" "--template=v0:v1:v2:v3:v4:v5:v6:v7:v8:v9:v10" "1700000000:300:-7:2.5:-0.25:0.3:1.0E-7:1.0E+25:-0:1700000000:1:"
rrd_graph_v "argc=8" "graphv" "g.png" "--upper-limit=2.5" "--lower-limit=-0.25" "--width=300" "--lazy=1" "--units-exponent=0" "--zoom=1.5"
rrd_info_free "list"
