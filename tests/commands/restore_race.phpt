--TEST--
rrd_restore and a second process: a file it makes under the target's name meanwhile survives a restore without the force option, and a reader never sees the target written halfway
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
$dir = test_dir();
// A dump that librrd takes a while to read, a few tenths of a second for a file of 3 MB.
// Under memcheck (USE_ZEND_ALLOC=0) librrd's restore, which grows its block row by row, is
// some hundred times slower: a fifth of the rows still takes far longer than that.
$rows = getenv('USE_ZEND_ALLOC') === '0' ? 20000 : 100000;
rrd_create("$dir/big.rrd", ['--start', 1700000000, '--step', 1, 'DS:a:GAUGE:2:U:U', 'DS:b:GAUGE:2:U:U',
    'DS:c:GAUGE:2:U:U', 'DS:d:GAUGE:2:U:U', "RRA:AVERAGE:0.5:1:$rows"]);
file_put_contents("$dir/big.xml", rrdtool('dump', "$dir/big.rrd"));
$size = filesize("$dir/big.rrd");

// The other process, without the module: told to go once the restore is about to begin,
// it either makes the target itself a moment later, or watches the target's size until
// told to stop.
$other = '
[, $what, $target, $go, $stop] = $argv;
echo "ready\n";
// Bounded: a child whose test has gone away ends by itself.
$deadline = microtime(true) + 120;
while (!file_exists($go) && microtime(true) < $deadline) { usleep(100); }
if ($what === "make") {
    usleep(50000);
    $file = fopen($target, "x");
    fwrite($file, "theirs");
    fclose($file);
    exit;
}
$sizes = [];
do {
    $stopped = file_exists($stop);
    clearstatcache();
    $seen = @filesize($target);
    if ($seen !== false) { $sizes[$seen] = true; }
    usleep(50);
} while (!$stopped && microtime(true) < $deadline);
echo implode(",", array_keys($sizes));
';
function with_other(string $what, string $target, callable $restore): string
{
    global $dir, $other;
    @unlink("$dir/go");
    @unlink("$dir/stop");
    $process = proc_open([PHP_BINARY, '-n', '-r', $other, '--', $what, $target, "$dir/go", "$dir/stop"],
        [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['file', '/dev/null', 'w']], $pipes);
    fgets($pipes[1]);
    touch("$dir/go");
    $restore();
    touch("$dir/stop");
    $said = stream_get_contents($pipes[1]);
    proc_close($process);
    return $said;
}
$private = fn () => count(glob("$dir/.rrd-restore-*"));

echo "-- the other process makes the target while librrd reads the dump\n";
with_other('make', "$dir/target.rrd", function () use ($dir) {
    var_dump(rrd_restore("$dir/big.xml", "$dir/target.rrd"));
    echo str_replace($dir, 'DIR', rrd_error()), "\n";
});
var_dump(file_get_contents("$dir/target.rrd"), $private());

echo "-- with the force option the restore replaces it, whole\n";
with_other('make', "$dir/forced.rrd", function () use ($dir) {
    var_dump(rrd_restore("$dir/big.xml", "$dir/forced.rrd", ['-f']));
});
var_dump(filesize("$dir/forced.rrd") === $size, $private());

echo "-- a reader of the target while a restore writes it\n";
// The sizes the reader saw, besides the whole file's and that of the file replaced.
$watched = function (array $options, int $before) use ($dir, $size) {
    $seen = with_other('watch', "$dir/watched.rrd", function () use ($dir, $options) {
        var_dump(rrd_restore("$dir/big.xml", "$dir/watched.rrd", $options));
    });
    return json_encode(array_values(array_diff(array_map('intval', array_filter(explode(',', $seen), 'strlen')),
        [$size, $before])));
};
$seen = $watched([], -1);
echo "a new file: $seen\n";
make_database("$dir/small.rrd");
copy("$dir/small.rrd", "$dir/watched.rrd");
$seen = $watched(['-f'], filesize("$dir/small.rrd"));
echo "a smaller file replaced: $seen\n";
?>
--EXPECT--
-- the other process makes the target while librrd reads the dump
bool(false)
creating 'DIR/target.rrd': File exists
string(6) "theirs"
int(0)
-- with the force option the restore replaces it, whole
bool(true)
bool(true)
int(0)
-- a reader of the target while a restore writes it
bool(true)
a new file: []
bool(true)
a smaller file replaced: []
