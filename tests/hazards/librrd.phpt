--TEST--
What librrd itself does that the module cannot change: images for "-" go to the process's standard output, a FIFO blocks, a dump without data sources restores (by librrd alone) to a file its readers would crash on, "could not lock RRD"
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
$db = "$dir/db.rrd";
make_database($db);
rrd_update($db, ['1700000300:5']);
$php = php_with_module();
$run = function (string $code, int $seconds = 10) use ($php) {
    exec("timeout $seconds $php -r " . escapeshellarg($code) . ' 2>/dev/null', $lines, $status);
    return [implode("\n", $lines), $status];
};

echo "-- an image for \"-\" goes to the process's standard output, past PHP's output buffers\n";
foreach (['rrd_graph' => "rrd_graph('-', \$o);", 'RRDGraph::save' => "\$g = new RRDGraph('-'); \$g->setOptions(\$o); \$g->save();",
    'RRDGraph::saveVerbose' => "\$g = new RRDGraph('-'); \$g->setOptions(\$o); echo 'returned ', strlen(\$g->saveVerbose()['image']) > 0 ? 'the image' : 'nothing';"] as $label => $call) {
    $out = (string) shell_exec("$php -r " . escapeshellarg("\$o = ['--start', 1699999000, 'DEF:v=$db:value:AVERAGE', 'LINE1:v#ff0000']; ob_start(); $call \$buffered = ob_get_clean(); fwrite(STDERR, ''); echo '<<buffered ' . strlen(\$buffered) . '>>';") . ' 2>/dev/null');
    // librrd writes through its own buffered stream: its bytes may come after PHP's.
    preg_match('/<<buffered (\d+)>>/', $out, $buffered);
    echo "$label: ", str_contains($out, "\x89PNG") ? 'PNG on standard output' : 'nothing on standard output', ', buffered ', $buffered[1], "\n";
}

echo "-- a FIFO given as a file blocks the call\n";
exec('mkfifo ' . escapeshellarg("$dir/fifo"));
[, $status] = $run("rrd_info('$dir/fifo');", 2);
echo 'ended by the timeout: ', var_export($status === 124, true), "\n";

echo "-- a dump without data sources: librrd restores it to a file its readers crash on (rrd_restore refuses it)\n";
file_put_contents("$dir/empty.xml", '<rrd><version>0003</version><step>300</step><lastupdate>1700000000</lastupdate></rrd>');
var_dump(@rrd_restore("$dir/empty.xml", "$dir/empty.rrd"), str_replace($dir, 'DIR', error_get_last()['message']), file_exists("$dir/empty.rrd"));
var_dump(rrdtool('restore', "$dir/empty.xml", "$dir/empty.rrd"));
[$out, $status] = $run("var_dump(@rrd_info('$dir/empty.rrd')); echo error_get_last()['message'];");
echo 'rrd_info is refused: ', var_export($status === 0 && str_starts_with($out, "bool(false)\n\"$dir/empty.rrd\": "), true), "\n";

echo "-- a header no librrd writes: counts that make the header's size wrap, a step of 0\n";
$set_field = function (string $file, int $offset, int $value) {
    $h = fopen($file, 'r+');
    fseek($h, $offset);
    fwrite($h, pack('P', $value));
    fclose($h);
};
copy($db, "$dir/wrapped.rrd");
$set_field("$dir/wrapped.rrd", 24, (1 << 61) + 1); // the data source count
copy($db, "$dir/stepless.rrd");
$set_field("$dir/stepless.rrd", 40, 0);
// librrd's readers crash on them; the module's check of every file (tests/security/checked_files.phpt)
// refuses them first.
foreach (["rrd_info('$dir/wrapped.rrd');", "rrd_lastupdate('$dir/wrapped.rrd');", "rrd_first('$dir/stepless.rrd');"] as $call) {
    [$out, $status] = $run("var_dump(@" . rtrim($call, ";") . "); echo error_get_last()['message'];");
    echo str_replace($dir, 'DIR', $call), " is refused: ",
        var_export($status === 0 && preg_match('~^bool\(false\)\n"' . preg_quote($dir, '~') . '/\w+\.rrd": ~', $out) === 1, true), "\n";
}
echo 'rrd_fetch of them is refused: ', var_export(@rrd_fetch("$dir/wrapped.rrd", ['AVERAGE']) === false
    && @rrd_fetch("$dir/stepless.rrd", ['AVERAGE']) === false
    && str_starts_with(error_get_last()['message'], "\"$dir/stepless.rrd\": "), true), "\n";

echo "-- a graph's drawing takes memory outside memory_limit\n";
[$out] = $run("ini_set('memory_limit', '8M'); \$g = rrd_graph('$dir/large.png', ['--width', 3000, '--height', 3000, '--start', 1699999000, 'DEF:v=$db:value:AVERAGE', 'LINE1:v#ff0000']); echo \$g['xsize'] ?? 'failed';");
echo $out, "\n";

echo "-- another process holds the file's lock\n";
$holder = proc_open(['python3', '-c', 'import fcntl, sys, time; f = open(sys.argv[1], "r+"); fcntl.lockf(f, fcntl.LOCK_EX); print("locked", flush=True); time.sleep(30)', $db],
    [1 => ['pipe', 'w']], $pipes);
fgets($pipes[1]);
var_dump(rrd_update($db, ['1700000600:6']), rrd_error());
proc_terminate($holder);
proc_close($holder);
?>
--EXPECT--
-- an image for "-" goes to the process's standard output, past PHP's output buffers
rrd_graph: PNG on standard output, buffered 0
RRDGraph::save: PNG on standard output, buffered 0
RRDGraph::saveVerbose: nothing on standard output, buffered 18
-- a FIFO given as a file blocks the call
ended by the timeout: true
-- a dump without data sources: librrd restores it to a file its readers crash on (rrd_restore refuses it)
bool(false)
string(52) ""DIR/empty.rrd": its header declares no data sources"
bool(false)
string(0) ""
rrd_info is refused: true
-- a header no librrd writes: counts that make the header's size wrap, a step of 0
rrd_info('DIR/wrapped.rrd'); is refused: true
rrd_lastupdate('DIR/wrapped.rrd'); is refused: true
rrd_first('DIR/stepless.rrd'); is refused: true
rrd_fetch of them is refused: true
-- a graph's drawing takes memory outside memory_limit
3081
-- another process holds the file's lock
bool(false)
string(18) "could not lock RRD"
