<?php
// SPDX-License-Identifier: MIT
// A short tour of the rrd extension: a database gets a day of measurements, is tuned,
// dumped and restored, and a deliberate failure shows how librrd's messages are read.
//
//   php -d extension=modules/rrd.so examples/demo.php [folder]
//
// Without a folder the files go to a fresh one in the system's temporary folder, removed
// when the demo ends, failing or not; a folder given is made if missing, and kept.

if (isset($argv[1])) {
    $dir = $argv[1];
    if (!is_dir($dir) && !mkdir($dir, 0755, true)) {
        fwrite(STDERR, "cannot create $dir\n");
        exit(1);
    }
    register_shutdown_function(fn () => print("the files stay in $dir\n"));
} else {
    // A name of its own: mkdir fails on one that exists.
    for ($try = 0; !@mkdir($dir = sys_get_temp_dir() . '/rrd-demo-' . bin2hex(random_bytes(4)), 0700); $try++) {
        if ($try === 9) {
            fwrite(STDERR, "cannot create a folder in " . sys_get_temp_dir() . "\n");
            exit(1);
        }
    }
    register_shutdown_function(function () use ($dir) {
        foreach (scandir($dir) as $name) {
            if ($name !== '.' && $name !== '..') {
                unlink("$dir/$name");
            }
        }
        rmdir($dir);
        echo "removed $dir\n";
    });
}
$db = "$dir/room.rrd";
$step = 300;
$start = intdiv(time(), 86400) * 86400 - 86400; // yesterday, midnight UTC

function check(bool $ok, string $what): void
{
    if (!$ok) {
        fwrite(STDERR, "$what failed: " . rrd_error() . "\n");
        exit(1);
    }
}

echo "rrd extension ", phpversion('rrd'), " on librrd ", rrd_version(), "\n";

// One temperature and one request counter, five-minute steps; a day of detail and a
// week of hourly averages and maxima. Built piece by piece with RRDCreator.
$creator = new RRDCreator($db, (string) ($start - $step), $step);
$creator->addDataSource('temperature:GAUGE:600:-50:100');
$creator->addDataSource('requests:COUNTER:600:0:U');
$creator->addArchive('AVERAGE:0.5:1:288');
$creator->addArchive('AVERAGE:0.5:12:168');
$creator->addArchive('MAX:0.5:12:168');
$creator->save();
echo "created $db with RRDCreator: 2 data sources, 3 archives, step {$step}s\n";

// A simulated day: a temperature curve with a little noise and a counter that grows
// faster during office hours. The morning goes in batches through rrd_update, as a
// collector would send them; the rest one measurement at a time through RRDUpdater.
mt_srand(42);
$requests = 0;
$batch = [];
$updates = 0;
$updater = new RRDUpdater($db);
for ($t = $start; $t < $start + 86400; $t += $step) {
    $hour = ($t - $start) / 3600;
    $temperature = 20 + 4 * sin(($hour - 9) / 24 * 2 * M_PI) + mt_rand(-50, 50) / 100;
    $requests += ($hour >= 8 && $hour < 18 ? 900 : 120) + mt_rand(0, 60);
    if ($hour < 12) {
        $batch[] = sprintf('%d:%.2f:%d', $t, $temperature, $requests);
        if (count($batch) === 48) {
            check(rrd_update($db, $batch), 'update');
            $batch = [];
        }
    } else {
        $updater->update(['requests' => $requests, 'temperature' => round($temperature, 2)], (string) $t);
    }
    $updates++;
}
printf("fed %d measurements (%s to %s UTC): the morning with rrd_update, the afternoon with RRDUpdater\n",
    $updates, gmdate('Y-m-d H:i', $start), gmdate('Y-m-d H:i', $start + 86400 - $step));

// Tuning: a longer heartbeat tolerates a collector that misses a beat; the counter gets
// a ceiling against wrap-around spikes.
check(rrd_tune($db, ['--heartbeat', 'temperature:900', '--maximum', 'requests:100000']), 'tune');
echo "tuned: temperature heartbeat 900s, requests at most 100000/s\n";

// Reading the day back: the stored five-minute rows, and an export of hourly figures
// computed from them.
$day = rrd_fetch($db, ['AVERAGE', '--start', $start, '--end', $start + 86400 - $step]);
check(is_array($day), 'fetch');
$temperatures = array_filter($day['data']['temperature'], fn ($v) => !is_nan($v));
printf("fetched %d rows of %d data sources; temperature first %.2f, last %.2f, average %.2f\n",
    count($day['data']['temperature']), count($day['data']), reset($temperatures), end($temperatures),
    array_sum($temperatures) / count($temperatures));

$hourly = rrd_xport(['--start', $start, '--end', $start + 86400, '--step', 3600,
    "DEF:t=$db:temperature:AVERAGE", "DEF:r=$db:requests:AVERAGE", 'CDEF:rpm=r,60,*',
    'XPORT:t:temperature', 'XPORT:rpm:requests per minute']);
check(is_array($hourly), 'xport');
foreach ($hourly['data'] as $column) {
    $values = array_filter($column['data'], fn ($v) => !is_nan($v));
    printf("exported %d hourly values of \"%s\": min %.1f, max %.1f, average %.1f\n", count($column['data']),
        $column['legend'], min($values), max($values), array_sum($values) / count($values));
}
printf("first stored row %s, last update %s UTC\n", gmdate('H:i', rrd_first($db)), gmdate('H:i', rrd_last($db)));
$last = rrd_lastupdate($db);
printf("last values: %s\n", implode(', ', array_map(fn ($n, $v) => "$n=$v", $last['ds_navm'], $last['data'])));

// A graph of the day: two lines, a legend, and the average computed by PRINT.
$png = "$dir/room.png";
$graph = rrd_graph($png, ['--start', $start, '--end', $start + 86400, '--width', 720, '--height', 200,
    '--title', 'Room, ' . gmdate('Y-m-d', $start), '--vertical-label', '°C / requests per minute',
    "DEF:t=$db:temperature:AVERAGE", "DEF:r=$db:requests:AVERAGE", 'CDEF:rpm=r,60,*,10,/',
    'LINE2:t#d62728:temperature (°C)', 'LINE1:rpm#1f77b4:requests per minute / 10',
    'PRINT:t:AVERAGE:%.2lf']);
check(is_array($graph), 'graph');
printf("drew %s: %dx%d pixels; PRINT says the day's average temperature was %s °C\n", $png,
    $graph['xsize'], $graph['ysize'], $graph['calcpr'][0]);
// The same day once more through RRDGraph: key/value options, drawn to memory (the path
// "-") as a page would serve it, and then written out.
$graph = new RRDGraph('-');
$graph->setOptions(['--start' => $start, '--end' => $start + 86400, '--width' => 720, '--height' => 160,
    '--title' => 'Requests per minute', "DEF:r=$db:requests:AVERAGE", 'CDEF:rpm=r,60,*',
    'AREA:rpm#2ca02c:requests per minute', 'GPRINT:rpm:MAX:peak %.0lf']);
$verbose = $graph->saveVerbose();
file_put_contents("$dir/requests.png", $verbose['image']);
printf("drew %s/requests.png with RRDGraph: %d bytes of PNG made in memory, %dx%d pixels\n", $dir,
    strlen($verbose['image']), $verbose['image_width'], $verbose['image_height']);
$info = rrd_info($db);
printf("rrd_info: %d header entries, step %d, heartbeat of temperature %d s\n", count($info), $info['step'],
    $info['ds[temperature].minimal_heartbeat']);

// Restore: the XML dump (made by the rrdtool program) becomes a new database file.
$xml = "$dir/room.xml";
$copy = "$dir/room-restored.rrd";
exec('rrdtool dump ' . escapeshellarg($db) . ' > ' . escapeshellarg($xml), $out, $status);
check($status === 0, 'rrdtool dump');
check(rrd_restore($xml, $copy, ['--force-overwrite']), 'restore');
printf("restored %s from a %d-byte XML dump\n", $copy, filesize($xml));

// A deliberate failure: a time before the last update is refused, and librrd says why;
// the classes throw the same message.
$ok = rrd_update($db, [($start + 60) . ':21:1']);
printf("an update back in time returns %s; rrd_error() says: %s\n", var_export($ok, true), rrd_error());
printf("after reading it, rrd_error() returns %s\n", var_export(rrd_error(), true));
try {
    $updater->update(['temperature' => 21], (string) ($start + 60));
} catch (Exception $e) {
    printf("RRDUpdater throws instead: %s\n", $e->getMessage());
}
