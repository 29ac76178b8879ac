--TEST--
Through an rrdcached over TCP, rrd_first and rrd_last give what the daemon's file gives locally for archives of several row lengths and a last update between rows; with librrd 1.7's client they come from the daemon's INFO, whose missing or impossible figures are refused with a message
--EXTENSIONS--
rrd
--SKIPIF--
<?php if (!shell_exec('command -v rrdcached')) die('skip rrdcached is not installed'); ?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
mkdir("$dir/base");
mkdir("$dir/here");
chdir("$dir/here");
$free_port = function () {
    $probe = stream_socket_server('tcp://127.0.0.1:0');
    $port = (int) substr(strrchr(stream_socket_get_name($probe, false), ':'), 1);
    fclose($probe);
    return $port;
};
$connectable = function (int $port) {
    for ($i = 0; $i < 100 && !($c = @fsockopen('127.0.0.1', $port)); $i++) {
        usleep(50000);
    }
    fclose($c);
};
$port = $free_port();
$address = "127.0.0.1:$port";
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-b', "$dir/base", '-B', '-p', "$dir/rrdcached.pid",
    '-w', '3600', '-z', '1'],
    [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'], 2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
$connectable($port);
register_shutdown_function(function () use ($daemon) {
    proc_terminate($daemon);
    proc_close($daemon);
});
// librrd 1.8's client asks the daemon's FIRST; 1.7's reads its answer from memory it has
// released, and the module answers from the daemon's INFO instead, as it does for rrd_last
// with every client.
$info = !version_compare(rrd_version(), '1.8.0', '>=');
$shown = fn (string $message) => str_replace([$dir, $address], ['DIR', 'ADDRESS'], $message);

// Rows of 1, 3 and 7 steps and an archive of one row; the last update, 437 s on, is on no
// row's boundary, and the daemon still holds it.
$t = 1700000000 - 1700000000 % 60;
rrd_create("$dir/base/a.rrd", ['--start', $t, '--step', 60, 'DS:v:GAUGE:120:U:U',
    'RRA:AVERAGE:0.5:1:5', 'RRA:AVERAGE:0.5:3:7', 'RRA:MAX:0.5:7:4', 'RRA:LAST:0.5:1:1']);
putenv("RRDCACHED_ADDRESS=$address");
rrd_update('a.rrd', [($t + 60) . ':1', ($t + 437) . ':2']);
$remote = [];
foreach ([0, 1, 2, 3] as $index) {
    $remote["rrd_first, archive $index"] = rrd_first('a.rrd', $index);
}
$remote['rrd_last'] = rrd_last('a.rrd');
// The calls flushed the file: read here, it gives what librrd's rrd_first and rrd_last give.
putenv('RRDCACHED_ADDRESS');
$here = [];
foreach ([0, 1, 2, 3] as $index) {
    $here["rrd_first, archive $index"] = rrd_first("$dir/base/a.rrd", $index);
}
$here['rrd_last'] = rrd_last("$dir/base/a.rrd");
foreach ($remote as $label => $r) {
    // rrd_last answers from the daemon's INFO on every client: its LAST would give the last
    // update rounded down to the step.
    $want = $here[$label];
    echo "$label: ", $r === $want ? 'as the file gives it' : var_export($r, true) . ", the file: $want", "\n";
}
putenv("RRDCACHED_ADDRESS=$address");
$r = rrd_first('a.rrd', 4);
echo 'an archive past the last: ', var_export($r, true), ' ', $shown(rrd_error()) === ($info ? 'invalid rraindex number'
    : 'rrdcached@ADDRESS: RRD Error: invalid rraindex number') ? 'as the local call says' : $shown(rrd_error()), "\n";

echo "-- a daemon's INFO answer that lacks a figure, or has one no file has\n";
// A stand-in daemon over TCP: it flushes anything, answers INFO with the lines written down
// for the file's name, and refuses FIRST, which only librrd 1.8's client sends, and LAST.
$dated = ['last_update 1 1010', 'step 1 10'];
$archive = ['rra[0].cf 2 AVERAGE', 'rra[0].rows 1 3', 'rra[0].pdp_per_row 1 2'];
$answers = [
    'good' => [...$dated, ...$archive],
    'undated' => ['step 1 10', ...$archive],
    'dated-by-text' => ['last_update 2 1010', 'step 1 10', ...$archive],
    'dated-before-1970' => ['last_update 1 -5', 'step 1 10', ...$archive],
    'no-step' => ['last_update 1 1010', ...$archive],
    'no-rows' => [...$dated, 'rra[0].cf 2 AVERAGE', 'rra[0].pdp_per_row 1 2'],
    'step-0' => ['last_update 1 1010', 'step 1 0', ...$archive],
    'rows-0' => [...$dated, 'rra[0].cf 2 AVERAGE', 'rra[0].rows 1 0', 'rra[0].pdp_per_row 1 2'],
    'rows-too-long' => ['last_update 1 1010', 'step 1 4611686018427387904', ...$archive],
    'too-many-rows' => [...$dated, 'rra[0].cf 2 AVERAGE', 'rra[0].rows 1 4611686018427387904', 'rra[0].pdp_per_row 1 1'],
];
file_put_contents("$dir/standin-daemon.php", '<?php
$answers = ' . var_export($answers, true) . ';
$server = stream_socket_server("tcp://127.0.0.1:" . $argv[1]);
while ($client = @stream_socket_accept($server, -1)) {
    while (($line = fgets($client)) !== false) {
        [$command, $file] = explode(" ", rtrim($line, "\n")) + [1 => ""];
        $lines = $answers[$file] ?? [];
        fwrite($client, match (strtolower($command)) {
            "flush" => "0 flushed\n",
            "info" => count($lines) . " info\n" . implode("", array_map(fn ($l) => "$l\n", $lines)),
            default => "-1 asked " . strtoupper($command) . "\n",
        });
    }
    fclose($client);
}
');
$standin_port = $free_port();
$standin = proc_open([PHP_BINARY, '-n', "$dir/standin-daemon.php", (string) $standin_port],
    [0 => ['file', '/dev/null', 'r'], 1 => ['file', '/dev/null', 'w'], 2 => ['file', "$dir/standin.log", 'a']], $pipes);
$connectable($standin_port);
register_shutdown_function(function () use ($standin) {
    proc_terminate($standin);
    proc_close($standin);
});
$address = "127.0.0.1:$standin_port";
$shown = fn (string $message) => str_replace([$dir, $address], ['DIR', 'ADDRESS'], $message);
putenv("RRDCACHED_ADDRESS=$address");
$outcome = fn ($r) => $r === false ? $shown(rrd_error()) : (string) (is_array($r) ? $r['last_update'] : $r);
// What rrd_first(file, index) gives with librrd 1.7's client (librrd 1.8's sends FIRST,
// which the stand-in refuses), and what rrd_last(file) and rrd_lastupdate(file) give from
// INFO with every client.
$out_of_reach = fn (string $file, string $figures) => "rrdcached gave archive 0 of $file $figures, which give no first row";
foreach ([
    // 1010 lies in the row of 20 s from 1000: the two rows before it start at 960.
    'good' => ['good', 0, '960', '1010', '1010'],
    'an archive past the last' => ['good', 1, 'invalid rraindex number', '1010', '1010'],
    'no last update' => ['undated', 0, ...array_fill(0, 3, 'rrdcached gave no last update for undated')],
    'a last update as text' => ['dated-by-text', 0, ...array_fill(0, 3, 'rrdcached gave no last update for dated-by-text')],
    // librrd's client reads -5 into an unsigned count.
    'a last update past a time_t' => ['dated-before-1970', 0,
        ...array_fill(0, 3, 'rrdcached gave a last update out of range for dated-before-1970: 18446744073709551611')],
    'no step' => ['no-step', 0, 'rrdcached gave no step for no-step', '1010', '1010'],
    'no rows for the archive' => ['no-rows', 0, 'rrdcached gave no rra[0].rows for no-rows', '1010', '1010'],
    'a step of 0' => ['step-0', 0, $out_of_reach('step-0', 'a step of 0, 3 rows and 2 pdp_per_row'), '1010', '1010'],
    'no rows' => ['rows-0', 0, $out_of_reach('rows-0', 'a step of 10, 0 rows and 2 pdp_per_row'), '1010', '1010'],
    'a row past a time_t' => ['rows-too-long', 0,
        $out_of_reach('rows-too-long', 'a step of 4611686018427387904, 3 rows and 2 pdp_per_row'), '1010', '1010'],
    'rows past a time_t' => ['too-many-rows', 0,
        $out_of_reach('too-many-rows', 'a step of 10, 4611686018427387904 rows and 1 pdp_per_row'), '1010', '1010'],
] as $label => [$file, $index, $first, $last, $lastupdate]) {
    $got = [$outcome(rrd_first($file, $index)), $outcome(rrd_last($file)), $outcome(rrd_lastupdate($file))];
    $want = [$info ? $first : 'rrdcached@ADDRESS: asked FIRST', $last, $lastupdate];
    echo "$label: ", $got === $want ? 'as expected' : json_encode($got), "\n";
}
?>
--EXPECT--
rrd_first, archive 0: as the file gives it
rrd_first, archive 1: as the file gives it
rrd_first, archive 2: as the file gives it
rrd_first, archive 3: as the file gives it
rrd_last: as the file gives it
an archive past the last: false as the local call says
-- a daemon's INFO answer that lacks a figure, or has one no file has
good: as expected
an archive past the last: as expected
no last update: as expected
a last update as text: as expected
a last update past a time_t: as expected
no step: as expected
no rows for the archive: as expected
a step of 0: as expected
no rows: as expected
a row past a time_t: as expected
rows past a time_t: as expected
