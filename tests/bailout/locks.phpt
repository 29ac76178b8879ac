--TEST--
A fatal error inside librrd while the module holds a lock (the daemon's turn, the graph's turn): the lock is given back, and later calls of the process through the daemon work
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool', 'rrdcached', 'timeout'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$socket = "$dir/rrdcached.sock";
$address = "unix:$socket";
$daemon = proc_open(['rrdcached', '-g', '-l', $address, '-p', "$dir/rrdcached.pid", '-w', '3600', '-z', '1'],
    [0 => ['file', '/dev/null', 'r'], 1 => ['file', "$dir/rrdcached.log", 'a'], 2 => ['file', "$dir/rrdcached.log", 'a']], $pipes);
daemon_wait($socket);
register_shutdown_function(function () use ($daemon) {
    proc_terminate($daemon);
    proc_close($daemon);
});
$t = 1700000000 - 1700000000 % 60;
make_database("$dir/db.rrd", $t);
file_put_contents("$dir/db.xml", rrdtool('dump', "$dir/db.rrd"));
$graph = "'--start', $t, '--end', " . ($t + 600) . ", 'DEF:a=$dir/db.rrd:value:AVERAGE', 'LINE1:a#ff0000'";

// The stand-in raises the engine's fatal error inside the librrd call, as engine code that
// librrd ran would. The request ends; its shutdown function then calls librrd through the
// daemon and draws a graph (graphs take turns before librrd 1.8), each of which waits for
// its lock for ever if the lock was kept.
$cases = [
    'rrd_update, RRDCACHED_ADDRESS' => ['rrd_update', 'putenv("RRDCACHED_ADDRESS=$address"); rrd_update("$dir/db.rrd", ["N:1"]);'],
    'rrd_update, --daemon' => ['rrd_update', 'rrd_update("$dir/db.rrd", ["--daemon", $address, "N:1"]);'],
    'RRDUpdater::update, RRDCACHED_ADDRESS' => ['rrd_update', 'putenv("RRDCACHED_ADDRESS=$address"); (new RRDUpdater("$dir/db.rrd"))->update(["value" => 1]);'],
    'rrd_restore, RRDCACHED_ADDRESS' => ['rrd_restore', 'putenv("RRDCACHED_ADDRESS=$address"); rrd_restore("$dir/db.xml", "$dir/restored.rrd");'],
    'rrd_info, RRDCACHED_ADDRESS' => ['rrd_info', 'putenv("RRDCACHED_ADDRESS=$address"); rrd_info("$dir/db.rrd");'],
    'rrd_last after the flush, RRDCACHED_ADDRESS' => ['rrd_last_r', 'putenv("RRDCACHED_ADDRESS=$address"); rrd_last("$dir/db.rrd");'],
    'rrd_lastupdate after the flush, RRDCACHED_ADDRESS' => ['rrd_lastupdate_r', 'putenv("RRDCACHED_ADDRESS=$address"); rrd_lastupdate("$dir/db.rrd");'],
    'rrd_graph' => ['rrd_graph', 'rrd_graph("$dir/g.png", [' . $graph . ']);'],
    'RRDGraph::saveVerbose, --daemon' => ['rrd_graph_v', '$g = new RRDGraph("$dir/g.png"); $g->setOptions([' . $graph . ', "--daemon", $address]); $g->saveVerbose();'],
];
$n = 0;
foreach ($cases as $label => [$function, $code]) {
    $n++;
    file_put_contents("$dir/script-$n", "$function fatal inside librrd\n");
    $child = '
$dir = ' . var_export($dir, true) . ';
$address = ' . var_export($address, true) . ';
putenv("RRD_STANDIN_SCRIPT=$dir/script-' . $n . '");
register_shutdown_function(function () use ($dir, $address) {
    putenv("RRD_STANDIN_SCRIPT");
    putenv("RRDCACHED_ADDRESS=$address");
    $updated = rrd_update("$dir/db.rrd", ["' . ($t + $n) . ':2"]);
    $drawn = is_array(rrd_graph("$dir/g2.png", [' . $graph . ']));
    echo "shutdown: through the daemon ", $updated ? "done" : rrd_error(), ", graph ", $drawn ? "drawn" : rrd_error(),
        ", private folders left ", count(glob("$dir/.rrd-restore-*")), "\n";
});
' . $code;
    $began = microtime(true);
    $output = (string) shell_exec('timeout -s KILL 10 env LD_PRELOAD=' . escapeshellarg(__DIR__ . '/../standin/librrd-standin.so')
        . ' ' . php_with_module() . ' -d display_errors=1 -r ' . escapeshellarg($child) . ' 2>&1');
    preg_match('/Fatal error: (.*?) in .* on line \d+$/m', $output, $fatal);
    preg_match('/^shutdown: .*$/m', $output, $shutdown);
    printf("%s: %s; %s%s\n", $label, $fatal[1] ?? 'no fatal error', $shutdown[0] ?? 'no shutdown output',
        microtime(true) - $began > 8 ? ' (timed out)' : '');
}
?>
--EXPECT--
rrd_update, RRDCACHED_ADDRESS: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
rrd_update, --daemon: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
RRDUpdater::update, RRDCACHED_ADDRESS: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
rrd_restore, RRDCACHED_ADDRESS: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
rrd_info, RRDCACHED_ADDRESS: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
rrd_last after the flush, RRDCACHED_ADDRESS: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
rrd_lastupdate after the flush, RRDCACHED_ADDRESS: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
rrd_graph: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
RRDGraph::saveVerbose, --daemon: inside librrd; shutdown: through the daemon done, graph drawn, private folders left 0
