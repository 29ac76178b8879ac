--TEST--
A path parameter that begins with "-" reaches librrd as the file, never as an option: no file outside is read, changed or created
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// Not test_dir(): its removal at shutdown would be refused once open_basedir is tightened.
// Named after this checkout, so that --CLEAN-- finds it and runs from other checkouts on
// the same machine keep theirs.
$base = sys_get_temp_dir() . '/rrd-test-option-paths-' . md5(__DIR__);
remove_tree($base);
$in = "$base/in";
$out = "$base/out";
mkdir($in, 0700, true);
mkdir($out);
make_database("$out/db.rrd");
rrd_update("$out/db.rrd", ['1700000300:5']);
file_put_contents("$out/db.xml", rrdtool('dump', "$out/db.rrd"));
make_database("$in/db.rrd");
// What an outside file looks like to the rrdtool program, and the names and bytes of every
// file there (through programs: open_basedir keeps the script itself out).
$outside = function () use ($out) {
    $info = rrdtool_info("$out/db.rrd");
    return "last_update={$info['last_update']} heartbeat={$info['ds[value].minimal_heartbeat']} "
        . shell_exec('cd ' . escapeshellarg($out) . ' && md5sum * .[!.]* 2>/dev/null');
};
$before = $outside();

$window = ['--start', 1699999000, '--end', 1700000600];
$def = "DEF:v=$in/db.rrd:value:AVERAGE";
// Each entry point with the element that librrd would take for its file once the path
// parameter became an option.
$entries = [
    'rrd_create' => fn ($p) => rrd_create($p, ["$out/new.rrd", 'DS:v:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:5']),
    'rrd_update' => fn ($p) => rrd_update($p, ["$out/db.rrd", '1700000600:7']),
    'rrd_tune' => fn ($p) => rrd_tune($p, ['value:1234', "$out/db.rrd"]),
    'rrd_restore xml' => fn ($p) => rrd_restore($p, "$out/db.xml", ["$out/db.rrd"]),
    'rrd_restore rrd' => fn ($p) => rrd_restore("$out/db.xml", $p, ["$out/db.rrd"]),
    'rrd_fetch' => fn ($p) => rrd_fetch($p, ["$out/db.rrd", 'AVERAGE', ...$window]),
    'rrd_graph' => fn ($p) => rrd_graph($p, ["$out/g.csv", '--imgformat', 'CSV', ...$window, $def, 'LINE1:v#ff0000']),
    'rrd_info' => fn ($p) => rrd_info($p),
    'rrd_first' => fn ($p) => rrd_first($p),
    'rrd_last' => fn ($p) => rrd_last($p),
    'rrd_lastupdate' => fn ($p) => rrd_lastupdate($p),
    'RRDCreator' => function ($p) use ($out) {
        $c = new RRDCreator($p, "$out/new.rrd");
        $c->addDataSource('v:GAUGE:600:U:U');
        $c->addArchive('AVERAGE:0.5:1:5');
        return $c->save();
    },
    'RRDGraph' => function ($p) use ($out, $window, $def) {
        $g = new RRDGraph($p);
        $g->setOptions(["$out/g.svg", ...$window, $def, 'LINE1:v#ff0000']);
        return $g->save();
    },
    'RRDUpdater' => fn ($p) => (new RRDUpdater($p))->update(['value' => 7], '1700000600'),
];
// Short and long options, with and without "=", and "--". "-" alone is librrd's standard
// input or output: it names no file (tried only where librrd then opens a file named "-").
$paths = ['-a', '-O', '-f', '-h', '-r', '--', '--lazy', '--skip-past-updates', '--daemon=unix:/nonexistent',
    '--imgformat=CSV', "-r$out/db.rrd", "--source=$out/db.rrd"];
$dash = ['rrd_update', 'rrd_tune', 'rrd_fetch', 'rrd_info', 'rrd_first', 'rrd_last', 'rrd_lastupdate', 'RRDUpdater'];

// A call's outcome in one word; the messages show where librrd took the path for the file
// and that no daemon was contacted.
$run = function ($call, $p) {
    try {
        $result = @$call($p);
        $message = rrd_error() ?: '';
    } catch (Exception $e) {
        $result = 'exception';
        $message = $e->getMessage();
    }
    return [$result === false || $result === 'exception' ? 'failed' : 'SUCCEEDED', $message];
};

echo "-- librrd takes the path for the file\n";
chdir($in);
var_dump(rrd_fetch('-a', ['AVERAGE']), rrd_error());
var_dump(rrd_update('--daemon=unix:/nonexistent', ['N:1']), rrd_error());
var_dump(rrd_info('--noflush'), rrd_error());

foreach (['without open_basedir' => null, 'with open_basedir' => $in] as $label => $basedir) {
    echo "-- $label\n";
    chdir($in);
    if ($basedir !== null) {
        ini_set('open_basedir', $basedir);
    }
    foreach ($entries as $entry => $call) {
        $outcomes = [];
        foreach ($paths as $p) {
            [$outcome, $message] = $run($call, $p);
            $outcomes[$outcome] = true;
            if (preg_match('/rrdcached|connect/i', $message)) {
                echo "$entry $p: a daemon was contacted: $message\n";
            }
        }
        if (in_array($entry, $dash, true)) {
            [$outcome, $message] = $run($call, '-');
            $outcomes[$outcome] = true;
        }
        echo "$entry: ", implode(', ', array_keys($outcomes)), "\n";
    }
    echo 'outside unchanged: ', var_export($outside() === $before, true), "\n";
    echo 'inside: ', implode(' ', array_map('basename', glob("$in/{,.}[!.]*", GLOB_BRACE))), "\n";
}

?>
--CLEAN--
<?php
require __DIR__ . '/../fixtures.inc';
remove_tree(sys_get_temp_dir() . '/rrd-test-option-paths-' . md5(__DIR__));
?>
--EXPECTF--
-- librrd takes the path for the file
bool(false)
string(41) "opening './-a': No such file or directory"
bool(false)
string(%d) "opening './--daemon=unix:/nonexistent': No such file or directory"
bool(false)
string(%d) "opening './--noflush': No such file or directory"
-- without open_basedir
rrd_create: failed
rrd_update: failed
rrd_tune: failed
rrd_restore xml: failed
rrd_restore rrd: failed
rrd_fetch: failed
rrd_graph: failed
rrd_info: failed
rrd_first: failed
rrd_last: failed
rrd_lastupdate: failed
RRDCreator: failed
RRDGraph: failed
RRDUpdater: failed
outside unchanged: true
inside: db.rrd
-- with open_basedir
rrd_create: failed
rrd_update: failed
rrd_tune: failed
rrd_restore xml: failed
rrd_restore rrd: failed
rrd_fetch: failed
rrd_graph: failed
rrd_info: failed
rrd_first: failed
rrd_last: failed
rrd_lastupdate: failed
RRDCreator: failed
RRDGraph: failed
RRDUpdater: failed
outside unchanged: true
inside: db.rrd
