--TEST--
Locale: under a comma LC_NUMERIC (de_DE.UTF-8, fr_FR.UTF-8) every value librrd stores, every number and key returned and every option text the module builds are those of the "C" locale
--EXTENSIONS--
rrd
--SKIPIF--
<?php
if (setlocale(LC_ALL, 'de_DE.UTF-8') === false) {
    die('skip needs the de_DE.UTF-8 locale (Debian: the locales package, then localedef -i de_DE -f UTF-8 de_DE.UTF-8)');
}
if (trim((string) shell_exec('command -v rrdtool')) === '') {
    die('skip needs the rrdtool program (Debian: rrdtool)');
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
const T = 1700000000;

// librrd's parsers and the module's conversions meet the caller's locale here: a value
// text such as "1.5" read as 1, a float the module wrote as "2,5", a result that moved.
// Each case runs in a folder of its own under "C" and then under each comma locale; it
// returns what it shows (under "C", printed below) and what must be the same everywhere.

function database(string $dir): string
{
    $file = "$dir/db.rrd";
    rrd_create($file, ['--start', T, '--step', 10, 'DS:a:GAUGE:20:-0.5:1e3', 'DS:b:GAUGE:20:U:2.5',
        'RRA:AVERAGE:0.5:1:10', 'RRA:MAX:0.25:2:10', 'RRA:HWPREDICT:20:0.1:0.0035:5']) or die(rrd_error());
    return $file;
}

function info_of(string $file): array
{
    $info = rrd_info($file) or die(rrd_error());
    // librrd starts each archive at a row it draws at random.
    return array_filter($info, fn ($key) => $key !== 'filename' && !str_ends_with($key, '.cur_row'), ARRAY_FILTER_USE_KEY);
}

function picked(array $values, array $keys): array
{
    return array_intersect_key($values, array_flip($keys));
}

function series(string $file): array
{
    $fetch = rrd_fetch($file, ['AVERAGE', '--start', T, '--end', T + 40]) or die(rrd_error());
    return $fetch;
}

$bounds = ['ds[a].min', 'ds[a].max', 'ds[b].min', 'ds[b].max', 'rra[0].xff', 'rra[1].xff', 'rra[2].alpha', 'rra[2].beta'];
$cases = [
    'rrd_create: fractional DS bounds, xff, Holt-Winters alpha and beta' => function (string $dir) use ($bounds) {
        $info = info_of(database($dir));
        return [picked($info, $bounds), $info];
    },
    'RRDCreator: the same definitions' => function (string $dir) use ($bounds) {
        $creator = new RRDCreator("$dir/db.rrd", (string) T, 10);
        $creator->addDataSource('a:GAUGE:20:-0.5:1e3');
        $creator->addDataSource('b:GAUGE:20:U:2.5');
        $creator->addArchive('AVERAGE:0.5:1:10');
        $creator->addArchive('MAX:0.25:2:10');
        $creator->addArchive('HWPREDICT:20:0.1:0.0035:5');
        $creator->save();
        $info = info_of("$dir/db.rrd");
        return [picked($info, $bounds), $info];
    },
    'rrd_update: value texts with a point and an exponent' => function (string $dir) {
        $file = database($dir);
        rrd_update($file, [(T + 10) . ':1.5:0.25', (T + 20) . ':1e-3:2.5', (T + 30) . ':2.5E-7:-0', (T + 40) . ':-0.5:U']) or die(rrd_error());
        $fetch = series($file);
        $last = rrd_lastupdate($file);
        return [[$fetch['data'], $last['data']], [$fetch, $last, info_of($file)]];
    },
    'rrd_update: a value with a comma, refused in every locale' => function (string $dir) {
        $file = database($dir);
        $stored = rrd_update($file, [(T + 10) . ':2,5:1']);
        rrd_error();
        return [$stored, [$stored, rrd_lastupdate($file)]];
    },
    'RRDUpdater::update: PHP floats, true and numeric strings' => function (string $dir) {
        $file = database($dir);
        $updater = new RRDUpdater($file);
        $updater->update(['a' => 0.75, 'b' => 1.125], (string) (T + 10));
        $updater->update(['a' => 1.0E-7, 'b' => true], (string) (T + 20));
        $updater->update(['a' => 1234.5, 'b' => '0.5'], (string) (T + 30));
        $updater->update(['a' => -0.25, 'b' => 0.1 + 0.2], (string) (T + 40));
        $fetch = series($file);
        $last = rrd_lastupdate($file);
        return [[$fetch['data'], $last['data']], [$fetch, $last, info_of($file)]];
    },
    'rrd_tune: fractional bounds as texts, Holt-Winters parameters as PHP floats' => function (string $dir) {
        $file = database($dir);
        rrd_tune($file, ['--minimum', 'b:0.125', '--maximum', 'a:99.5', '--alpha', 0.25, '--beta', 0.125,
            '--deltapos', 1.5, '--deltaneg', 2.5]) or die(rrd_error());
        $info = info_of($file);
        return [picked($info, ['ds[a].max', 'ds[b].min', 'rra[2].alpha', 'rra[2].beta', 'rra[6].delta_pos', 'rra[6].delta_neg']), $info];
    },
    'rrd_xport: CDEF constants, the timestamps as keys, the values' => function (string $dir) {
        $file = database($dir);
        rrd_update($file, [(T + 10) . ':1.5:0.25', (T + 20) . ':3.25:2.5']) or die(rrd_error());
        $xport = rrd_xport(['--start', T, '--end', T + 20, '--step', 10.0, "DEF:a=$file:a:AVERAGE",
            'CDEF:c=a,0.5,+,1e-1,*', 'XPORT:c:c', 'XPORT:a:a']) or die(rrd_error());
        return [array_column($xport['data'], 'data', 'legend'), $xport];
    },
    'RRDGraph: float and integer option values (--upper-limit 2.5, --lower-limit 0.5, --rigid)' => function (string $dir) {
        $file = database($dir);
        rrd_update($file, [(T + 10) . ':1.5:0.25', (T + 20) . ':1.75:2.5']) or die(rrd_error());
        $graph = new RRDGraph("$dir/graph.png");
        $graph->setOptions(['--start' => T, '--end' => T + 20.0, '--upper-limit' => 2.5, '--lower-limit' => 0.5,
            '--rigid', '--width' => 200, '--height' => 50, "DEF:a=$file:a:AVERAGE", 'LINE1.5:a#ff0000']);
        $result = $graph->saveVerbose();
        return [picked($result, ['value_min', 'value_max', 'graph_width', 'graph_height']), $result];
    },
    'rrd_restore: a dump of the "C" locale' => function (string $dir) {
        $file = database($dir);
        rrd_update($file, [(T + 10) . ':1.5:0.25', (T + 20) . ':3.25:2.5']) or die(rrd_error());
        file_put_contents("$dir/db.xml", rrdtool('dump', $file));
        rrd_restore("$dir/db.xml", "$dir/restored.rrd") or die(rrd_error());
        $info = info_of("$dir/restored.rrd");
        return [picked($info, ['ds[a].min', 'ds[b].max', 'rra[0].xff', 'rra[2].alpha']), [$info, series("$dir/restored.rrd")]];
    },
];

$locales = array_values(array_filter(['de_DE.UTF-8', 'fr_FR.UTF-8'], fn ($name) => setlocale(LC_ALL, $name) !== false));
putenv('LC_ALL=C'); // the rrdtool program's dump
$n = 0;
foreach ($cases as $label => $case) {
    echo "-- $label\n";
    $runs = [];
    foreach (['C', ...$locales] as $locale) {
        setlocale(LC_ALL, $locale);
        if ($locale !== 'C' && localeconv()['decimal_point'] !== ',') {
            echo "$locale has no decimal comma\n";
        }
        $dir = test_dir() . '/' . $n++;
        mkdir($dir);
        $runs[$locale] = $case($dir);
        setlocale(LC_ALL, 'C');
        // As text, in which NAN equals NAN; the folders differ, so their paths are left out.
        $runs[$locale] = array_map(fn ($result) => str_replace($dir, 'DIR', var_export($result, true)), $runs[$locale]);
    }
    echo $runs['C'][0], "\n";
    foreach ($locales as $locale) {
        if ($runs[$locale] !== $runs['C']) {
            echo "differs under $locale:\n", $runs[$locale][1], "\ninstead of:\n", $runs['C'][1], "\n";
        }
    }
}
?>
--EXPECT--
-- rrd_create: fractional DS bounds, xff, Holt-Winters alpha and beta
array (
  'ds[a].min' => -0.5,
  'ds[a].max' => 1000.0,
  'ds[b].min' => NAN,
  'ds[b].max' => 2.5,
  'rra[0].xff' => 0.5,
  'rra[1].xff' => 0.25,
  'rra[2].alpha' => 0.1,
  'rra[2].beta' => 0.0035,
)
-- RRDCreator: the same definitions
array (
  'ds[a].min' => -0.5,
  'ds[a].max' => 1000.0,
  'ds[b].min' => NAN,
  'ds[b].max' => 2.5,
  'rra[0].xff' => 0.5,
  'rra[1].xff' => 0.25,
  'rra[2].alpha' => 0.1,
  'rra[2].beta' => 0.0035,
)
-- rrd_update: value texts with a point and an exponent
array (
  0 => 
  array (
    'a' => 
    array (
      1700000010 => 1.5,
      1700000020 => 0.001,
      1700000030 => 2.5E-7,
      1700000040 => -0.5,
      1700000050 => NAN,
    ),
    'b' => 
    array (
      1700000010 => 0.25,
      1700000020 => 2.5,
      1700000030 => 0.0,
      1700000040 => NAN,
      1700000050 => NAN,
    ),
  ),
  1 => 
  array (
    0 => '-0.5',
    1 => 'U',
  ),
)
-- rrd_update: a value with a comma, refused in every locale
false
-- RRDUpdater::update: PHP floats, true and numeric strings
array (
  0 => 
  array (
    'a' => 
    array (
      1700000010 => 0.75,
      1700000020 => 1.0E-7,
      1700000030 => NAN,
      1700000040 => -0.25,
      1700000050 => NAN,
    ),
    'b' => 
    array (
      1700000010 => 1.125,
      1700000020 => 1.0,
      1700000030 => 0.5,
      1700000040 => 0.3,
      1700000050 => NAN,
    ),
  ),
  1 => 
  array (
    0 => '-0.25',
    1 => '0.3',
  ),
)
-- rrd_tune: fractional bounds as texts, Holt-Winters parameters as PHP floats
array (
  'ds[a].max' => 99.5,
  'ds[b].min' => 0.125,
  'rra[2].alpha' => 0.25,
  'rra[2].beta' => 0.125,
  'rra[6].delta_pos' => 1.5,
  'rra[6].delta_neg' => 2.5,
)
-- rrd_xport: CDEF constants, the timestamps as keys, the values
array (
  'c' => 
  array (
    1700000010 => 0.2,
    1700000020 => 0.375,
  ),
  'a' => 
  array (
    1700000010 => 1.5,
    1700000020 => 3.25,
  ),
)
-- RRDGraph: float and integer option values (--upper-limit 2.5, --lower-limit 0.5, --rigid)
array (
  'graph_width' => 200,
  'graph_height' => 50,
  'value_min' => 0.5,
  'value_max' => 2.5,
)
-- rrd_restore: a dump of the "C" locale
array (
  'ds[a].min' => -0.5,
  'ds[b].max' => 2.5,
  'rra[0].xff' => 0.5,
  'rra[2].alpha' => 0.1,
)
