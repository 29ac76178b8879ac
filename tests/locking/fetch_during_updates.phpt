--TEST--
Reads during a long run of updates by another process: "could not lock RRD", unless librrd 1.9 is told RRD_LOCKING=block
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$db = "$dir/busy.rrd";
$start = 1000000000;
// Long archives, so that each update call holds the file's write lock for a while.
var_dump(rrd_create($db, ['--start', $start, '--step', 1, 'DS:v:GAUGE:10:U:U', 'RRA:AVERAGE:0.5:1:100000',
    'RRA:MAX:0.5:1:100000', 'RRA:MIN:0.5:1:100000']));

// The writer: update calls of 2,000 values each, back to back, until told to stop; a failed
// call's values are skipped. Prints its rounds, its failures and the last time stored.
file_put_contents("$dir/writer.php", <<<'PHP'
<?php
[, $db, $start, $stop] = $argv;
$t = (int) $start;
$rounds = $failed = 0;
$last = $t;
$messages = [];
for (; !file_exists($stop); $rounds++) {
    $values = [];
    for ($i = 0; $i < 2000; $i++) {
        $values[] = ++$t . ':' . ($t % 100);
    }
    if (rrd_update($db, $values)) {
        $last = $t;
    } else {
        $failed++;
        $messages[rrd_error()] = true;
    }
    if ($rounds === 0) {
        echo "writing\n";
        flush();
    }
}
echo json_encode(['rounds' => $rounds, 'failed' => $failed, 'last' => $last, 'messages' => array_keys($messages)]), "\n";
PHP);

// Fetches for 1.5 seconds while the writer runs, with RRD_LOCKING as given (for both); where
// calls are expected to meet the lock, until the first does (at most 30 seconds), since how
// often a read meets an update depends on the machine's speed and load.
function reads_during_updates(string $dir, string $db, int $start, ?string $locking, bool $until_failed): array
{
    putenv($locking === null ? 'RRD_LOCKING' : "RRD_LOCKING=$locking");
    @unlink("$dir/stop");
    $writer = proc_open(php_with_module() . ' ' . implode(' ', array_map('escapeshellarg',
        ["$dir/writer.php", $db, (string) $start, "$dir/stop"])), [1 => ['pipe', 'w']], $pipes);
    $ready = fgets($pipes[1]);
    $reads = $failed = 0;
    $messages = [];
    $began = microtime(true);
    for ($until = $began + 1.5; ($now = microtime(true)) < $until || ($until_failed && $failed === 0 && $now < $began + 30); $reads++) {
        if (!is_array(rrd_fetch($db, ['AVERAGE', '--start', $start, '--end', $start + 60]))) {
            $failed++;
            $messages[rrd_error()] = true;
        }
    }
    touch("$dir/stop");
    $written = json_decode(stream_get_contents($pipes[1]), true);
    proc_close($writer);
    putenv('RRD_LOCKING');
    return ['ready' => $ready === "writing\n", 'reads' => $reads, 'failed' => $failed,
        'messages' => array_keys($messages + array_flip($written['messages'])),
        'written' => $written, 'stored' => rrd_last($db) === $written['last']];
}

// What one run came to: either every call succeeded (and the file holds the last update),
// or some failed, and with which messages.
function outcome(array $run): string
{
    if (!$run['ready'] || $run['reads'] === 0 || $run['written']['rounds'] === 0 || !$run['stored']) {
        return 'the run did not happen: ' . json_encode($run);
    }
    if ($run['failed'] === 0 && $run['written']['failed'] === 0) {
        return 'every read and update succeeded';
    }
    return 'some calls failed: ' . implode(', ', $run['messages']);
}

$waits = version_compare(rrd_version(), '1.9.0', '>=');
echo 'default (try): ', outcome(reads_during_updates($dir, $db, $start, null, true)), "\n";
echo 'RRD_LOCKING=block, librrd ', $waits ? '1.9 or later' : 'before 1.9', ': ',
    outcome(reads_during_updates($dir, $db, $start + 10000000, 'block', !$waits)), "\n";
?>
--EXPECTF--
bool(true)
default (try): some calls failed: could not lock RRD
RRD_LOCKING=block, librrd %r(1\.9 or later: every read and update succeeded|before 1\.9: some calls failed: could not lock RRD)%r
