<?php
// SPDX-License-Identifier: MIT
// One request of the thread host: every kind of call on a database of its own, each
// result checked, and one deliberate failure whose message must be this request's own.
// Returns "ok" or what went wrong.
function thread_request(int $thread, int $number, string $dir): string
{
    $name = "t$thread-r$number";
    $db = "$dir/$name.rrd";
    $value = $thread * 1000 + $number;
    $start = 1700000000 - 1700000000 % 60;
    $problems = [];
    $expect = function (bool $ok, string $what) use (&$problems) {
        if (!$ok) {
            $problems[] = $what;
        }
    };
    try {
        $creator = new RRDCreator($db, (string) $start, 60);
        $creator->addDataSource('v:GAUGE:120:U:U');
        $creator->addArchive('AVERAGE:0.5:1:30');
        $creator->save();
        $updater = new RRDUpdater($db);
        for ($i = 1; $i <= 5; $i++) {
            $updater->update(['v' => $value + $i], (string) ($start + 60 * $i));
        }
        $expect(rrd_update($db, [($start + 360) . ":$value"]), 'update');

        $f = rrd_fetch($db, ['AVERAGE', '--start', $start, '--end', $start + 300]);
        $expect(is_array($f) && ($f['data']['v'][$start + 120] ?? null) == $value + 2, 'fetch');
        $x = rrd_xport(['--start', $start, '--end', $start + 300, '--step', 60, "DEF:a=$db:v:AVERAGE", "XPORT:a:$name"]);
        $expect(is_array($x) && $x['data'][0]['legend'] === $name && ($x['data'][0]['data'][$start + 180] ?? null) == $value + 3, 'xport');
        $info = rrd_info($db);
        $expect(is_array($info) && $info['filename'] === $db && $info['step'] === 60 && $info['last_update'] === $start + 360, 'info');
        $expect(rrd_first($db) === $start + 360 - 29 * 60, 'first');
        $expect(rrd_last($db) === $start + 360, 'last');
        $last = rrd_lastupdate($db);
        $expect(is_array($last) && $last['data'] === [(string) $value], 'lastupdate');

        $png = "$dir/$name.png";
        $g = rrd_graph($png, ['--start', $start, '--end', $start + 360, "DEF:a=$db:v:AVERAGE", "LINE1:a#ff0000:$name",
            'PRINT:a:MAX:%.0lf']);
        $expect(is_array($g) && $g['calcpr'] === [(string) ($value + 5)] && substr((string) @file_get_contents($png), 0, 4) === "\x89PNG", 'graph to a file');
        $graph = new RRDGraph('-');
        $graph->setOptions(['--start' => $start, '--end' => $start + 360, "DEF:a=$db:v:AVERAGE", 'AREA:a#00ff00', 'PRINT:a:MAX:%.0lf']);
        $v = $graph->saveVerbose();
        $expect(substr($v['image'] ?? '', 0, 4) === "\x89PNG" && ($v['print[0]'] ?? null) === (string) ($value + 5), 'graph to memory');

        // A restore reads its dump with libxml2 confined on this thread alone: the other
        // threads' restores and their malformed dumps meanwhile do not reach it.
        $dump = "$dir/$name.xml";
        file_put_contents($dump, "<rrd><version>0003</version><step>60</step><lastupdate>$value</lastupdate><ds>"
            . '<name>v</name><type>GAUGE</type><minimal_heartbeat>120</minimal_heartbeat><min>NaN</min><max>NaN</max>'
            . '<last_ds>U</last_ds><value>0</value><unknown_sec>0</unknown_sec></ds><rra><cf>AVERAGE</cf>'
            . '<pdp_per_row>1</pdp_per_row><params><xff>0.5</xff></params><cdp_prep><ds><primary_value>NaN</primary_value>'
            . '<secondary_value>NaN</secondary_value><value>NaN</value><unknown_datapoints>0</unknown_datapoints></ds>'
            . '</cdp_prep><database><row><v>1</v></row><row><v>2</v></row></database></rra></rrd>');
        $expect(rrd_restore($dump, "$dir/$name-restored.rrd") && rrd_last("$dir/$name-restored.rrd") === $value, 'restore');
        file_put_contents($dump, "<rrd><version>0003</version><step>60</step><oops$name");
        $expect(!rrd_restore($dump, "$dir/$name-bad.rrd") && !file_exists("$dir/$name-bad.rrd"), 'malformed dump refused');
        $expect(!rrd_restore($dump, $db) && rrd_error() === "creating '$db': File exists", 'restore over a file');

        // With two daemons, each thread writes through one of them: its values must reach
        // that daemon, whatever the other threads send to the other one meanwhile.
        $daemons = array_filter(explode(' ', (string) getenv('RRD_THREAD_DAEMONS')));
        if ($daemons) {
            $daemon = $daemons[$thread % count($daemons)];
            // Every way librrd reads the daemon takes the turn: the long option, the short
            // one alone, clustered, and a DEF's daemon= field.
            $spellings = [['--daemon', $daemon], ['-d', $daemon], ["-d$daemon"]];
            $spelled = $spellings[($thread + $value) % 3];
            $expect(rrd_update($db, [...$spelled, ($start + 420) . ':' . ($value + 7)]), "update through $daemon");
            $f = rrd_fetch($db, ['AVERAGE', ...$spellings[($thread + $value + 1) % 3], '--start', $start + 360,
                '--end', $start + 420]);
            $expect(is_array($f) && ($f['data']['v'][$start + 420] ?? null) == $value + 7, "fetch through $daemon: " . rrd_error());
            $expect(rrd_update($db, [...$spellings[($thread + $value + 2) % 3], ($start + 480) . ':' . ($value + 8)]),
                "update through $daemon");
            // A field ends at ":": the socket by its path alone.
            $socket = preg_replace('/^unix:/', '', $daemon);
            $x = rrd_xport(['--start', $start + 420, '--end', $start + 480, "DEF:v=$db:v:AVERAGE:daemon=$socket", 'XPORT:v']);
            $expect(is_array($x) && ($x['data'][0]['data'][$start + 480] ?? null) == $value + 8,
                "export through $daemon's DEF field: " . rrd_error());
        }

        // The deliberate failure: the message must name this request's file.
        $expect(rrd_update("$dir/missing-$name.rrd", ['N:1']) === false, 'failure returns false');
        $message = rrd_error();
        $expect($message === "opening '$dir/missing-$name.rrd': No such file or directory", "own error text, got: $message");
    } catch (Throwable $e) {
        $problems[] = get_class($e) . ': ' . $e->getMessage();
    }
    @unlink($db);
    @unlink("$dir/$name.png");
    @unlink("$dir/$name.xml");
    @unlink("$dir/$name-restored.rrd");
    return $problems ? "$name: " . implode('; ', $problems) : 'ok';
}
