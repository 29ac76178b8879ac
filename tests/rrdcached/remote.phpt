--TEST--
Through an rrdcached over TCP, whose files are under its own base folder: rrd_first asks it, as the rrdtool program does (librrd 1.7's client: its INFO), rrd_last answers from its INFO to the second, and rrd_lastupdate builds its result from the daemon's INFO, a templated update takes the order of the daemon's file, and many values go in parts the client can send; open_basedir cannot reach the files it opens
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdcached', 'rrdtool'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
mkdir("$dir/base");
// A port no one listens on now.
$probe = stream_socket_server('tcp://127.0.0.1:0');
$port = (int) substr(strrchr(stream_socket_get_name($probe, false), ':'), 1);
fclose($probe);
$address = "127.0.0.1:$port";
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-b', "$dir/base", '-B', '-p', "$dir/rrdcached.pid",
    '-w', '3600', '-z', '1'],
    [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'], 2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
for ($i = 0; $i < 100 && !($c = @fsockopen('127.0.0.1', $port)); $i++) {
    usleep(50000);
}
fclose($c);
register_shutdown_function(function () use ($daemon) {
    proc_terminate($daemon);
    proc_close($daemon);
});

// The file is in the daemon's folder, named relative to it; there is no such file here.
$name = 'remote-' . getmypid() . '.rrd';
$t = 1700000000 - 1700000000 % 60;
rrd_create("$dir/base/$name", ['--start', $t, '--step', 60, 'DS:v:GAUGE:120:U:U',
    'RRA:AVERAGE:0.5:1:5', 'RRA:AVERAGE:0.5:2:5']);
putenv("RRDCACHED_ADDRESS=$address");
var_dump(rrd_update($name, [($t + 60) . ':1', ($t + 130) . ':2']), file_exists($name));
$program = fn (string ...$arguments) => trim((string) shell_exec('rrdtool '
    . implode(' ', array_map('escapeshellarg', $arguments)) . ' 2>&1'));
// librrd 1.8's client asks the daemon's FIRST; 1.7's reads its answer from memory it has
// released, and the module answers from the daemon's INFO instead. rrd_last answers from
// INFO with every client: the daemon's LAST, which the rrdtool program prints, rounds the
// last update down to the step, where INFO has it as the file does.
$asks = version_compare(rrd_version(), '1.8.0', '>=');
$shown = fn ($r) => $r === false ? str_replace([$dir, $address, $name], ['DIR', 'ADDRESS', 'NAME'], rrd_error()) : $r - $t;
foreach ([
    // label => [the call, the program's arguments, what the program prints, what the call gives]
    'rrd_last' => [fn () => rrd_last($name), ['last', $name], 120, 130],
    'rrd_first' => [fn () => rrd_first($name), ['first', $name], -120, -120],
    'rrd_first, archive 1' => [fn () => rrd_first($name, 1), ['first', '--rraindex', '1', $name], -420, -420],
] as $label => [$call, $arguments, $printed, $given]) {
    $r = $shown($call());
    $told = (int) $program(...$arguments) - $t;
    echo "$label: ", $r === $given ? 'as expected' : $r, $told === $printed ? '' : ", the program: $told", "\n";
}

echo "-- what the daemon refuses (the flush first, then the question)\n";
foreach ([
    'a file it does not have' => [fn () => rrd_last('none.rrd'), 'rrdcached@ADDRESS: No such file: DIR/base/none.rrd.'],
    // The message librrd's own rrd_first gives where the module reads INFO.
    'an archive the file does not have' => [fn () => rrd_first($name, 7),
        $asks ? 'rrdcached@ADDRESS: RRD Error: invalid rraindex number' : 'invalid rraindex number'],
    'an absolute path' => [fn () => rrd_last("$dir/base/$name"), 'absolute path names not allowed when talking to a remote daemon'],
] as $label => [$call, $expected]) {
    $r = $shown($call());
    echo "$label: ", $r === $expected ? 'as expected' : $r, "\n";
}
echo "-- rrd_lastupdate asks the daemon (after a flush): the result the file gives locally\n";
// Two sources, one of them never updated, and values the daemon still holds.
$two = 'two-' . getmypid() . '.rrd';
putenv('RRDCACHED_ADDRESS');
rrd_create("$dir/base/$two", ['--start', $t, '--step', 60, 'DS:in:GAUGE:120:U:U', 'DS:out:COUNTER:120:U:U',
    'RRA:AVERAGE:0.5:1:5']);
putenv("RRDCACHED_ADDRESS=$address");
rrd_update($two, [($t + 70) . ':1.5:U']);
foreach ([$name, $two] as $file) {
    $remote = rrd_lastupdate($file);
    putenv('RRDCACHED_ADDRESS');
    $here = rrd_lastupdate("$dir/base/$file");
    putenv("RRDCACHED_ADDRESS=$address");
    echo $remote === $here ? 'as locally: ' . json_encode($here) : var_export($remote, true) . ' ' . $shown(false), "\n";
}
var_dump(rrd_lastupdate('none.rrd'), $shown(false));
echo "-- a template maps to the order the daemon gives for its file\n";
foreach ([
    'rrd_update' => fn () => rrd_update($two, ['-t', 'out:in', ($t + 130) . ':7:2.5']),
    'RRDUpdater' => fn () => (new RRDUpdater($two))->update(['out' => '9', 'in' => '3.5'], (string) ($t + 190)),
    'the daemon option' => function () use ($two, $t, $address) {
        putenv('RRDCACHED_ADDRESS');
        $r = rrd_update($two, ['--daemon', $address, '-t', 'in', ($t + 250) . ':4.5']);
        putenv("RRDCACHED_ADDRESS=$address");
        return $r;
    },
    'a file neither here nor the daemon\'s' => fn () => rrd_update('none.rrd', ['-t', 'in', ($t + 60) . ':1']),
] as $label => $call) {
    $r = $call() ? rrd_lastupdate($two) : $shown(false);
    echo "$label: ", is_array($r) ? json_encode([$r['last_update'] - $t, $r['data']]) : $r, "\n";
}
echo "-- many values in one call go in parts that the client can send, in order\n";
$values = fn (int $from, int $to, string $format = '%d:%d') => array_map(fn ($i) => sprintf($format, $t + 60 * $i, $i),
    range($from, $to));
foreach ([
    '600 values' => [$values(1, 600), 600],
    '600 values, templated' => [['-t', 'v', ...$values(1, 600)], 600],
    // The 400th goes back in time: the 399 before it are stored, as librrd stores them locally.
    'a bad value midway' => [[...$values(1, 399), ($t + 60) . ':0', ...$values(401, 600)], 399],
] as $label => [$arguments, $stored]) {
    // A name of one length for each run: the parts' bounds depend on it.
    $many = "many-$stored-" . count($arguments) . '.rrd';
    putenv('RRDCACHED_ADDRESS');
    rrd_create("$dir/base/$many", ['--start', $t, '--step', 60, 'DS:v:GAUGE:120:U:U', 'RRA:LAST:0.5:1:1000']);
    putenv("RRDCACHED_ADDRESS=$address");
    $r = rrd_update($many, $arguments) ? 'stored' : $shown(false);
    $last = rrd_lastupdate($many);
    $rows = rrd_fetch($many, ['LAST', '--start', (string) $t, '--end', (string) ($t + 60 * 600)]);
    $known = array_filter($rows['data']['v'], fn ($v) => !is_nan($v));
    echo "$label: $r; last ", ($last['last_update'] - $t) / 60, ' ', json_encode($last['data']), ', ', count($known),
        ' rows, the right ones: ', json_encode(array_keys($known) === range($t + 60, $t + 60 * $stored, 60)
        && array_values($known) === array_map('floatval', range(1, $stored))), "\n";
}
echo "-- open_basedir tests the name as this process would open it, not the file the daemon opens\n";
// In a process of its own, confined to a folder that does not hold the daemon's base folder.
mkdir("$dir/confined");
$code = 'var_dump(rrd_update(' . var_export($name, true) . ', ["' . ($t + 190) . ':3"]));';
echo shell_exec('cd ' . escapeshellarg("$dir/confined") . ' && ' . php_with_module()
    . ' -d ' . escapeshellarg("open_basedir=$dir/confined") . ' -r ' . escapeshellarg($code) . ' 2>&1');
putenv('RRDCACHED_ADDRESS');
$program('flushcached', '--daemon', $address, $name);
var_dump((int) $program('last', "$dir/base/$name") - $t);
?>
--EXPECT--
bool(true)
bool(false)
rrd_last: as expected
rrd_first: as expected
rrd_first, archive 1: as expected
-- what the daemon refuses (the flush first, then the question)
a file it does not have: as expected
an archive the file does not have: as expected
an absolute path: as expected
-- rrd_lastupdate asks the daemon (after a flush): the result the file gives locally
as locally: {"last_update":1700000110,"ds_cnt":1,"ds_navm":["v"],"data":["2"]}
as locally: {"last_update":1700000050,"ds_cnt":2,"ds_navm":["in","out"],"data":["1.5","U"]}
bool(false)
string(51) "rrdcached@ADDRESS: No such file: DIR/base/none.rrd."
-- a template maps to the order the daemon gives for its file
rrd_update: [130,["2.5","7"]]
RRDUpdater: [190,["3.5","9"]]
the daemon option: [250,["4.5","U"]]
a file neither here nor the daemon's: opening 'none.rrd': No such file or directory
-- many values in one call go in parts that the client can send, in order
600 values: stored; last 600 ["600"], 600 rows, the right ones: true
600 values, templated: stored; last 600 ["600"], 600 rows, the right ones: true
a bad value midway: rrdcached@ADDRESS: illegal attempt to update using time 1700000040.000000 when last update time is 1700023920.000000 (minimum one second step) (sent with values 275 to 541 of 600: those before the failed one are stored); last 399 ["399"], 399 rows, the right ones: true
-- open_basedir tests the name as this process would open it, not the file the daemon opens
bool(true)
int(190)
