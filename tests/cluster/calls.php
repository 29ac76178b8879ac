<?php
// SPDX-License-Identifier: MIT
// Every call of the module made from another host through the store's rrdcached over TCP
// (RRDCACHED_ADDRESS), each outcome against the one written down for this client and
// daemon. The files live in the daemon's base folder, named relative to it; this host's
// working folder starts empty, and what a call leaves there is a local file it should not
// have written. The store's disk is looked at only to check a call (after a flush).
//
//   RRD_CLUSTER_DAEMON=ADDRESS:PORT RRD_CLUSTER_BASE=DIR RRD_CLUSTER_DAEMON_VERSION=1.9.0 \
//       php -d extension=rrd.so calls.php [--record]
//
// Exits 1 when an outcome differs from its expectation (--record prints the outcomes only).

$address = getenv('RRD_CLUSTER_DAEMON');
$base = getenv('RRD_CLUSTER_BASE');
$daemon = getenv('RRD_CLUSTER_DAEMON_VERSION');
$record = in_array('--record', $argv, true);
$client = rrd_version();
$combination = "$client/$daemon";
$local = getcwd();
putenv("RRDCACHED_ADDRESS=$address");

$t = 1700000000 - 1700000000 % 60;
$layout = ['--step', '60', 'DS:x:GAUGE:120:U:U', 'DS:y:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:1000', 'RRA:LAST:0.5:10:100'];

// librrd's messages with this run's names taken out.
function shown(string $message): string
{
    global $address, $base, $local;
    return strtr($message, [$address => 'ADDRESS', $base => 'BASE', $local => 'LOCAL']);
}

// The store's file as it is on disk, after the daemon wrote out what it holds.
function on_store(string $name, string ...$arguments): string
{
    global $address, $base;
    $run = fn (string ...$a) => trim((string) shell_exec('env -u RRDCACHED_ADDRESS rrdtool '
        . implode(' ', array_map('escapeshellarg', $a)) . ' 2>&1'));
    $run('flushcached', '--daemon', $address, $name);
    return str_replace("\n\n", ': ', $run(...array_map(fn ($a) => $a === '@' ? "$base/$name" : $a, $arguments)));
}

// One value of `rrdtool info` of the store's file.
function store_key(string $name, string $key): string
{
    preg_match('/^' . preg_quote($key, '/') . ' = (.*)$/m', on_store($name, 'info', '@'), $m);
    return $m[1] ?? 'missing';
}

// What a call left in this host's folder.
function local_files(): string
{
    global $local;
    $names = array_values(array_diff(scandir($local), ['.', '..', 'dump.xml', 'graph.png']));
    return $names ? ', and a local file ' . implode(' ', $names) : '';
}

// A series as text, its unknown values as U.
function series(array $values): string
{
    return implode(' ', array_map(fn ($v) => is_nan((float) $v) ? 'U' : (string) $v, array_values($values)));
}

function failed(): string
{
    return 'fails: ' . shown((string) rrd_error());
}

// Each call and how it is judged: a word for what it did, or librrd's message.
$cases = [
    'create' => function () use ($t, $layout) {
        if (!rrd_create('a.rrd', ['--start', (string) $t, ...$layout])) {
            return failed();
        }
        return (is_file(getenv('RRD_CLUSTER_BASE') . '/a.rrd') ? 'on the store' : 'not on the store') . local_files();
    },
    'update' => function () use ($t) {
        if (!rrd_update('a.rrd', [($t + 60) . ':1:2', ($t + 120) . ':3:4'])) {
            return failed();
        }
        return 'stored ' . on_store('a.rrd', 'lastupdate', '@');
    },
    // Each update that may fail has a file of its own, so that the reads of a.rrd below see
    // the same rows whichever of them fail.
    'update, templated' => function () use ($t, $layout) {
        rrd_create('b.rrd', ['--start', (string) $t, ...$layout]);
        if (!rrd_update('b.rrd', ['-t', 'y:x', ($t + 180) . ':6:5'])) {
            return failed();
        }
        return 'stored ' . on_store('b.rrd', 'lastupdate', '@');
    },
    'RRDUpdater' => function () use ($t, $layout) {
        rrd_create('c.rrd', ['--start', (string) $t, ...$layout]);
        try {
            (new RRDUpdater('c.rrd'))->update(['x' => '7', 'y' => '8'], (string) ($t + 240));
        } catch (Exception $e) {
            return 'throws: ' . shown($e->getMessage());
        }
        return 'stored ' . on_store('c.rrd', 'lastupdate', '@');
    },
    '600 values in one update' => function () use ($t, $layout) {
        rrd_create('d.rrd', ['--start', (string) $t, ...$layout]);
        $values = [];
        for ($i = 5; $i < 605; $i++) {
            $values[] = ($t + 60 * $i) . ":$i:$i";
        }
        if (!rrd_update('d.rrd', $values)) {
            return failed();
        }
        return 'stored ' . on_store('d.rrd', 'lastupdate', '@');
    },
    'fetch' => function () use ($t) {
        $r = rrd_fetch('a.rrd', ['AVERAGE', '--start', (string) $t, '--end', (string) ($t + 300)]);
        return $r === false ? failed() : 'x ' . series($r['data']['x']);
    },
    // The same file under another name: the daemon keeps pending values under the name a
    // writer gave, and flushes only what it holds under the name asked for.
    'fetch, named ./e.rrd' => function () use ($t, $layout) {
        rrd_create('e.rrd', ['--start', (string) $t, ...$layout]);
        rrd_update('e.rrd', [($t + 60) . ':1:2', ($t + 120) . ':3:4']);
        $fetch = fn (string $name) => rrd_fetch($name, ['AVERAGE', '--start', (string) $t, '--end', (string) ($t + 300)]);
        $r = $fetch('./e.rrd');
        $then = $fetch('e.rrd');
        return $r === false || $then === false ? failed() : 'x ' . series($r['data']['x']) . ', then as e.rrd: x '
            . series($then['data']['x']);
    },
    'xport' => function () use ($t) {
        $r = rrd_xport(['--start', (string) $t, '--end', (string) ($t + 300), 'DEF:v=a.rrd:y:AVERAGE', 'XPORT:v:y']);
        return $r === false ? failed() : 'y ' . series($r['data'][0]['data']);
    },
    'graph' => function () use ($t) {
        $r = rrd_graph('graph.png', ['--start', (string) $t, '--end', (string) ($t + 600), 'DEF:v=a.rrd:x:AVERAGE',
            'LINE1:v#ff0000', 'PRINT:v:MAX:%.0lf']);
        return $r === false ? failed() : 'max ' . implode(' ', $r['calcpr'] ?? []);
    },
    'info' => function () {
        $r = rrd_info('a.rrd');
        return $r === false ? failed() : 'last_update t' . sprintf('%+d', $r['last_update'] - $GLOBALS['t'])
            . ', heartbeat ' . $r['ds[x].minimal_heartbeat'];
    },
    'first' => function () use ($t) {
        $r = rrd_first('a.rrd');
        return $r === false ? failed() : 't' . sprintf('%+d', $r - $t);
    },
    'last' => function () use ($t) {
        $r = rrd_last('a.rrd');
        return $r === false ? failed() : 't' . sprintf('%+d', $r - $t);
    },
    'lastupdate' => function () use ($t) {
        $r = rrd_lastupdate('a.rrd');
        return $r === false ? failed() : 't' . sprintf('%+d', $r['last_update'] - $t) . ' ' . json_encode($r['data']);
    },
    'tune' => function () {
        if (!rrd_tune('a.rrd', ['--heartbeat', 'x:300'])) {
            return failed();
        }
        return 'stored heartbeat ' . store_key('a.rrd', 'ds[x].minimal_heartbeat');
    },
    'restore' => function () use ($t, $layout) {
        // The XML is this host's, made from a database of its own.
        shell_exec('env -u RRDCACHED_ADDRESS rrdtool create local.rrd --start ' . $t . ' '
            . implode(' ', array_map('escapeshellarg', $layout)) . ' && env -u RRDCACHED_ADDRESS rrdtool dump local.rrd dump.xml'
            . ' && rm local.rrd');
        if (!rrd_restore('dump.xml', 'r.rrd')) {
            return failed();
        }
        return (is_file(getenv('RRD_CLUSTER_BASE') . '/r.rrd') ? 'on the store' : 'not on the store') . local_files();
    },
];

$outcomes = [];
foreach ($cases as $label => $case) {
    $outcomes[$label] = $case();
}
if ($record) {
    foreach ($outcomes as $label => $outcome) {
        echo "$label: $outcome\n";
    }
    exit(0);
}

// What each call does today, by client/daemon ("*" any release). A comment marks the
// outcomes that another change of the module is to mend: when it lands, its line here
// changes with it, and the table shows what works remotely.
$stored = 'stored x y: 1700000100: 3 4';
$expected = [
    'create' => ['*' => 'on the store'],
    'update' => ['*' => $stored],
    // The template mapped to the order the daemon's INFO gives.
    'update, templated' => ['*' => 'stored x y: 1700000160: 5 6'],
    'RRDUpdater' => ['*' => 'stored x y: 1700000220: 7 8'],
    // Sent in parts that fit librrd's client's request, in order.
    '600 values in one update' => ['*' => 'stored x y: 1700036220: 604 604'],
    'fetch' => ['*' => 'x 1 3 U U U U'],
    // To mend (in the daemon, or by the module handing over names without "./"): the values
    // the daemon holds for e.rrd are not seen under ./e.rrd.
    'fetch, named ./e.rrd' => ['*' => 'x U U U U U U, then as e.rrd: x 1 3 U U U U'],
    'xport' => ['*' => 'y 2 4 U U U'],
    'graph' => ['*' => 'max 3'],
    'info' => ['*' => 'last_update t+120, heartbeat 120'],
    // Built from the daemon's INFO after a flush: first on a 1.7.2 client (which reads the
    // answer to FIRST from memory it has released), last on every client (the daemon's LAST
    // rounds down to the step).
    'first' => ['*' => 't-59820'],
    'last' => ['*' => 't+120'],
    // Built from the daemon's INFO, after a flush.
    'lastupdate' => ['*' => 't+120 ["3","4"]'],
    // A 1.7.2 client's tune would change the local file: the module sends the daemon's TUNE
    // request itself, as a 1.9.0 client does. Only a 1.9.0 daemon knows it.
    'tune' => ['*/1.7.2' => 'fails: rrdcached@ADDRESS: Unknown command: tune', '*/1.9.0' => 'stored heartbeat 300'],
    // librrd has no daemon path for restore: the module refuses it rather than write a
    // local file the daemon does not see.
    'restore' => ['*' => 'fails: restore cannot go through rrdcached at ADDRESS: librrd writes the database into a '
        . 'local file, which a daemon over TCP does not see; unset RRDCACHED_ADDRESS to restore a local file'],
];

$wrong = 0;
foreach ($outcomes as $label => $outcome) {
    $want = null;
    foreach ($expected[$label] as $pattern => $value) {
        if ($pattern === '*' || fnmatch($pattern, $combination)) {
            $want = $value;
        }
    }
    if ($outcome !== $want) {
        echo "client $client, daemon $daemon: $label: $outcome\n    expected: ", $want ?? '(nothing written down)', "\n";
        $wrong++;
    }
}
exit($wrong ? 1 : 0);
