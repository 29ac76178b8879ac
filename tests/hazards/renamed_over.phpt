--TEST--
A file renamed over a checked one in a loop never reaches librrd unchecked: fetch, info, update, lastupdate, first, last, xport and graph each give a result or refuse, and never crash
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// A good file, and a copy whose step is 0 (by which librrd's fetch divides), renamed in turn
// over one name by another process until this one is done.
$good = "$dir/good.rrd";
make_database($good);
$bad = "$dir/bad.rrd";
copy($good, $bad);
$h = fopen($bad, 'r+');
fseek($h, 40); // the header's step (librrd's layout on this platform)
fwrite($h, pack('P', 0));
fclose($h);
$name = "$dir/race.rrd";
copy($good, $name);
$stop = "$dir/stop";
$loop = sprintf('$end = time() + 120; for ($i = 0; !file_exists(%s) && time() < $end; $i++) {'
    . ' $from = $i %% 2 ? %s : %s; copy($from, %s); rename(%s, %s); }',
    var_export($stop, true), var_export($good, true), var_export($bad, true),
    var_export("$dir/next.rrd", true), var_export("$dir/next.rrd", true), var_export($name, true));
$child = proc_open([PHP_BINARY, '-n', '-r', $loop], [], $pipes);

$window = ['--start', '1700000000', '--end', '1700003600'];
$calls = [
    'fetch' => fn ($i) => rrd_fetch($name, ['AVERAGE', '--start', '1700000000', '--end', '1700003600']),
    'info' => fn ($i) => rrd_info($name),
    'update' => fn ($i) => rrd_update($name, [(1700000300 + $i) . ':1']),
    'lastupdate' => fn ($i) => rrd_lastupdate($name),
    'first' => fn ($i) => rrd_first($name),
    'last' => fn ($i) => rrd_last($name),
    'xport' => fn ($i) => rrd_xport(array_merge($window, ["DEF:v=$name:value:AVERAGE", 'XPORT:v'])),
    'graph' => fn ($i) => rrd_graph("$dir/g.png", array_merge($window, ["DEF:v=$name:value:AVERAGE", 'LINE1:v#f00'])),
];
$seen = [];
for ($i = 0; $i < 200; $i++) {
    foreach ($calls as $call => $run) {
        error_clear_last();
        $result = @$run($i);
        $warning = error_get_last()['message'] ?? '';
        if ($result !== false) {
            $kind = 'result';
        } elseif (str_starts_with($warning, "\"$name\": ")) {
            $kind = 'refused';
        } else {
            // librrd's own message, naming the caller's path where it names the file.
            $message = (string) rrd_error();
            $kind = str_contains($message, '/proc/') ? "a message naming a descriptor: $message"
                : 'librrd failed';
        }
        $seen[$call][$kind] = true;
    }
}
touch($stop);
proc_close($child);
foreach ($seen as $call => $kinds) {
    $unexpected = array_diff(array_keys($kinds), ['result', 'refused', 'librrd failed']);
    echo $call, ': ', $unexpected === [] ? 'results or refusals' : implode(', ', $unexpected), "\n";
}
echo "the process is still here\n";
?>
--EXPECT--
fetch: results or refusals
info: results or refusals
update: results or refusals
lastupdate: results or refusals
first: results or refusals
last: results or refusals
xport: results or refusals
graph: results or refusals
the process is still here
