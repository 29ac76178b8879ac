--TEST--
Templated updates through rrdcached store each value under its source after the file is made again in another order or renamed by tune, as the rrdtool program does; librrd's messages and the local path stay as they were
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool', 'rrdcached'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$socket = "$dir/rrdcached.sock";
$address = "unix:$socket";
// Nothing is written out for an hour: what the file holds comes through the daemon.
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-b', $dir, '-B', '-p', "$dir/rrdcached.pid",
    '-w', '3600', '-z', '1'], [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'],
    2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
var_dump(daemon_wait($socket));
register_shutdown_function(function () use (&$daemon) {
    if (is_resource($daemon)) {
        proc_terminate($daemon);
        proc_close($daemon);
    }
});

$t = 1700000000;
$make = fn (string $file, array $sources) => rrd_create($file, array_merge(['--start', $t, '--step', 60],
    array_map(fn ($s) => "DS:$s:GAUGE:120:U:U", $sources), ['RRA:LAST:0.5:1:10']));
// The last values by source name, read through the daemon (which writes the file first).
$stored = function (string $file) use ($address) {
    putenv("RRDCACHED_ADDRESS=$address");
    $last = rrd_lastupdate($file);
    putenv('RRDCACHED_ADDRESS');
    return $last === false ? rrd_error() : json_encode(array_combine($last['ds_navm'], $last['data']));
};
// The rrdtool program, a process per command: its output or its message.
$program = function (string ...$arguments) {
    exec('rrdtool ' . implode(' ', array_map('escapeshellarg', $arguments)) . ' 2>&1', $lines, $status);
    return $status === 0 ? true : preg_replace('/^ERROR: /', '', implode("\n", $lines));
};
// Swaps the names of sources a and b with tune.
$swap = fn (string $file) => rrdtool('tune', $file, '--data-source-rename', 'a:x', '--data-source-rename', 'b:a',
    '--data-source-rename', 'x:b') !== false;
$d = ['--daemon', $address];

// Each case: a file first updated with a template (librrd would keep its order a:b:c), then
// made again as c:a:b or with a and b swapped by tune, then the case's update, by the module
// and by the rrdtool program on a file of the same history.
$cases = [
    'short option' => fn ($T) => [...$d, '-t', 'a:b:c', "$T:1:2:3"],
    'long option, "="' => fn ($T) => [...$d, '--template=b:c:a', "$T:1:2:3"],
    'long option, its value next' => fn ($T) => ['--template', 'c:a:b', ...$d, "$T:1:2:3"],
    'cluster' => fn ($T) => ['-ta:b:c', ...$d, "$T:4:5:6"],
    'sources left out get U' => fn ($T) => [...$d, '-t', 'b', "$T:7"],
    'the last template counts' => fn ($T) => [...$d, '-t', 'c', '-t', 'b:a', "$T:8:9"],
    'several values' => fn ($T) => [...$d, '-t', 'c:b:a', "$T:1:2:3", ($T + 60) . ':4:5:6'],
    'N' => fn ($T) => [...$d, '-t', 'a:c', 'N:1:2'],
    'after --' => fn ($T) => [...$d, '-t', 'b:a', '--', "$T:1:2"],
];
foreach (['made again' => false, 'renamed by tune' => true] as $history => $tuned) {
    echo "-- $history\n";
    $i = 0;
    foreach ($cases as $label => $arguments) {
        $i++;
        $T = $t + 60 * $i;
        [$mine, $theirs] = ["$dir/m$i" . ($tuned ? 't' : '') . '.rrd', "$dir/p$i" . ($tuned ? 't' : '') . '.rrd'];
        foreach ([$mine, $theirs] as $file) {
            $make($file, ['a', 'b', 'c']);
        }
        rrd_update($mine, [...$d, '-t', 'a:b:c', ($t + 30) . ':0:0:0']);
        $program('update', ...[...$d, $theirs, '-t', 'a:b:c', ($t + 30) . ':0:0:0']);
        $stored($mine);
        $stored($theirs);
        foreach ([$mine, $theirs] as $file) {
            if ($tuned) {
                $swap($file);
            } else {
                unlink($file);
                $make($file, ['c', 'a', 'b']);
            }
        }
        $ok = rrd_update($mine, $arguments($T));
        $theirs_ok = $program('update', $theirs, ...$arguments($T));
        $a = $stored($mine);
        $b = $stored($theirs);
        echo "$label: ", var_export($ok, true), " $a", $a === $b && $theirs_ok === true ? '' : " (rrdtool: $b)", "\n";
    }
}

echo "-- RRDUpdater, the daemon in RRDCACHED_ADDRESS\n";
foreach (['made again' => false, 'renamed by tune' => true] as $history => $tuned) {
    [$mine, $theirs] = ["$dir/u$history.rrd", "$dir/v$history.rrd"];
    foreach ([$mine, $theirs] as $file) {
        $make($file, ['a', 'b', 'c']);
    }
    putenv("RRDCACHED_ADDRESS=$address");
    (new RRDUpdater($mine))->update(['a' => 0, 'b' => 0, 'c' => 0], (string) ($t + 30));
    putenv('RRDCACHED_ADDRESS');
    $stored($mine);
    foreach ([$mine, $theirs] as $file) {
        if ($tuned) {
            $swap($file);
        } else {
            unlink($file);
            $make($file, ['c', 'a', 'b']);
        }
    }
    putenv("RRDCACHED_ADDRESS=$address");
    $ok = (new RRDUpdater($mine))->update(['b' => 2, 'a' => 1], (string) ($t + 60));
    putenv('RRDCACHED_ADDRESS');
    $program('update', ...[...$d, $theirs, '-t', 'b:a', ($t + 60) . ':2:1']);
    $a = $stored($mine);
    $b = $stored($theirs);
    echo "$history: ", var_export($ok, true), " $a", $a === $b ? '' : " (rrdtool: $b)", "\n";
}

// On files the process has not seen (librrd reads their sources as the program does), the
// vector goes as it is, and librrd's messages are the program's.
echo "-- refused as librrd refuses them\n";
$i = 0;
foreach ([
    'a source the file lacks' => fn ($f) => [...$d, '-t', 'a:z', "$t:1:2"],
    'a source twice' => fn ($f) => [...$d, '-t', 'a:a', "$t:1:2"],
    'too few values' => fn ($f) => [...$d, '-t', 'a:b', "$t:1"],
    'too many values' => fn ($f) => [...$d, '-t', 'a', "$t:1:2"],
    'no time' => fn ($f) => [...$d, '-t', 'a', ''],
    'more template than sources' => fn ($f) => [...$d, '-t', 'a:b:c:d', "$t:1:2:3:4"],
    'with --skip-past-updates' => fn ($f) => [...$d, '-s', '-t', 'a', "$t:1"],
    'a file that is not there' => fn ($f) => [...$d, '-t', 'a', "$t:1"],
    'a file that is no database' => fn ($f) => [...$d, '-t', 'a', "$t:1"],
] as $label => $arguments) {
    $i++;
    [$mine, $theirs] = ["$dir/e$i.rrd", "$dir/f$i.rrd"];
    if ($label === 'a file that is no database') {
        file_put_contents($mine, str_repeat('x', 500));
        file_put_contents($theirs, str_repeat('x', 500));
    } elseif ($label !== 'a file that is not there') {
        $make($mine, ['a', 'b', 'c']);
        $make($theirs, ['a', 'b', 'c']);
    }
    $ok = @rrd_update($mine, $arguments($mine));
    $message = str_replace($mine, 'FILE', rrd_error());
    $theirs_message = str_replace($theirs, 'FILE', (string) $program('update', $theirs, ...$arguments($theirs)));
    echo "$label: ", var_export($ok, true), ", ", $message === $theirs_message ? 'as rrdtool' : "$message (rrdtool: $theirs_message)", "\n";
}

// tune lets a source take another's name: librrd gives each source of a name the value
// the template has for it, and a name it lacks makes up the count.
echo "-- two sources of one name\n";
foreach (['a:z' => ($t + 60) . ':7:8', 'a:c' => ($t + 60) . ':7:8'] as $template => $value) {
    [$mine, $theirs] = ["$dir/s$template.rrd", "$dir/r$template.rrd"];
    foreach ([$mine, $theirs] as $file) {
        $make($file, ['a', 'b', 'c']);
        rrdtool('tune', $file, '--data-source-rename', 'b:a');
    }
    $ok = @rrd_update($mine, [...$d, '-t', $template, $value]);
    $message = $ok ? '' : str_replace($mine, 'FILE', rrd_error());
    $theirs_ok = $program('update', ...[...$d, $theirs, '-t', $template, $value]);
    $theirs_message = $theirs_ok === true ? '' : str_replace($theirs, 'FILE', $theirs_ok);
    $last = fn ($file) => json_encode(rrd_lastupdate($file)['data'] ?? null);
    putenv("RRDCACHED_ADDRESS=$address");
    [$a, $b] = [$last($mine), $last($theirs)];
    putenv('RRDCACHED_ADDRESS');
    echo "$template: ", var_export($ok, true), " $a $message", $a === $b && $message === $theirs_message ? '' : " (rrdtool: $b $theirs_message)", "\n";
}

echo "-- 600 values through the socket (the client sends the file's resolved path): mapped, sent in parts\n";
$many = "$dir/many.rrd";
$make($many, ['a', 'b']);
putenv("RRDCACHED_ADDRESS=$address");
$r = rrd_update($many, ['-t', 'b', ...array_map(fn ($i) => ($t + 60 * $i) . ":$i", range(1, 600))]);
putenv('RRDCACHED_ADDRESS');
// Parts out of order would fail: the daemon takes only times after the last.
echo var_export($r, true), ' ', $stored($many), "\n";

echo "-- without a daemon, as before\n";
[$mine, $theirs] = ["$dir/l.rrd", "$dir/k.rrd"];
foreach ([$mine, $theirs] as $file) {
    $make($file, ['a', 'b', 'c']);
}
rrd_update($mine, ['-t', 'a:b:c', ($t + 30) . ':0:0:0']);
foreach ([$mine, $theirs] as $file) {
    unlink($file);
    $make($file, ['c', 'a', 'b']);
}
var_dump(rrd_update($mine, ['-t', 'b:a', ($t + 60) . ':1:2']), $program('update', $theirs, '-t', 'b:a', ($t + 60) . ':1:2'));
echo $stored($mine), ' ', $stored($mine) === $stored($theirs) ? 'as rrdtool' : $stored($theirs), "\n";
var_dump(@rrd_update($mine, ['-t', 'a:z', ($t + 120) . ':1:2']));
echo str_replace($mine, 'FILE', rrd_error()) === str_replace($theirs, 'FILE',
    $program('update', $theirs, '-t', 'a:z', ($t + 120) . ':1:2')) ? 'as rrdtool' : rrd_error(), "\n";
?>
--EXPECT--
bool(true)
-- made again
short option: true {"c":"3","a":"1","b":"2"}
long option, "=": true {"c":"2","a":"3","b":"1"}
long option, its value next: true {"c":"1","a":"2","b":"3"}
cluster: true {"c":"6","a":"4","b":"5"}
sources left out get U: true {"c":"U","a":"U","b":"7"}
the last template counts: true {"c":"U","a":"9","b":"8"}
several values: true {"c":"4","a":"6","b":"5"}
N: true {"c":"2","a":"1","b":"U"}
after --: true {"c":"U","a":"2","b":"1"}
-- renamed by tune
short option: true {"b":"2","a":"1","c":"3"}
long option, "=": true {"b":"1","a":"3","c":"2"}
long option, its value next: true {"b":"3","a":"2","c":"1"}
cluster: true {"b":"5","a":"4","c":"6"}
sources left out get U: true {"b":"7","a":"U","c":"U"}
the last template counts: true {"b":"8","a":"9","c":"U"}
several values: true {"b":"5","a":"6","c":"4"}
N: true {"b":"U","a":"1","c":"2"}
after --: true {"b":"1","a":"2","c":"U"}
-- RRDUpdater, the daemon in RRDCACHED_ADDRESS
made again: true {"c":"U","a":"1","b":"2"}
renamed by tune: true {"b":"2","a":"1","c":"U"}
-- refused as librrd refuses them
a source the file lacks: false, as rrdtool
a source twice: false, as rrdtool
too few values: false, as rrdtool
too many values: false, as rrdtool
no time: false, as rrdtool
more template than sources: false, as rrdtool
with --skip-past-updates: false, as rrdtool
a file that is not there: false, as rrdtool
a file that is no database: false, as rrdtool
-- two sources of one name
a:z: true ["7","7","U"] 
a:c: false ["U","U","U"] rrd_map_template_to_values: there are fields in template (a:c) that are not in the rrdfile (a:a:c)
-- 600 values through the socket (the client sends the file's resolved path): mapped, sent in parts
true {"a":"U","b":"600"}
-- without a daemon, as before
bool(true)
bool(true)
{"c":"U","a":"2","b":"1"} as rrdtool
bool(false)
as rrdtool
