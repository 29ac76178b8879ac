--TEST--
rrd_restore: without its force option it never replaces an existing file, whatever ran before in the process; a failed restore leaves no new file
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
make_database("$dir/db.rrd");
rrd_update("$dir/db.rrd", ['1700000300:5']);
file_put_contents("$dir/db.xml", rrdtool('dump', "$dir/db.rrd"));
file_put_contents("$dir/bad.xml", '<rrd/>');

// Each order in a process of its own: librrd keeps the force option of one restore for
// every later one in the same process.
$orders = [
    'force, then without' => ['-f', 'none', '--force-overwrite', 'none', '-rf', 'none', 'none-after-dashes'],
    'without, then force' => ['none', '-f', 'none'],
];
$step = '
$target = "' . "$dir/target.rrd" . '";
// Bytes alone cannot tell: librrd picks each archive\'s first row at random, so a restore
// over a file restored from the same dump may write the same bytes. A write also shows
// in the time of the last change.
touch($target, 1600000000);
clearstatcache();
$before = md5_file($target);
// The bytes alone may not tell: a restored copy can match the original byte for byte. A
// file librrd wrote anew also has a new modification time.
touch($target, 1600000000);
$options = ["none" => [], "none-after-dashes" => ["--", "-f"]][$option] ?? [$option];
$result = rrd_restore("' . "$dir/db.xml" . '", $target, $options);
clearstatcache();
echo $option, ": ", var_export($result, true), ", ", $result ? "" : str_replace(dirname($target), "DIR", rrd_error()) . ", ",
    md5_file($target) === $before && filemtime($target) === 1600000000 ? "file unchanged" : "file replaced", "\n";
';
foreach ($orders as $label => $options) {
    echo "-- $label\n";
    copy("$dir/db.rrd", "$dir/target.rrd");
    touch("$dir/target.rrd", 1600000000);
    $code = '';
    foreach ($options as $option) {
        $code .= '$option = ' . var_export($option, true) . ';' . $step;
    }
    echo shell_exec(php_with_module() . ' -r ' . escapeshellarg($code) . ' 2>&1');
}

echo "-- a failed restore leaves no new file, and keeps an existing one\n";
var_dump(rrd_restore("$dir/bad.xml", "$dir/new.rrd"), rrd_error(), file_exists("$dir/new.rrd"));
var_dump(rrd_restore("$dir/bad.xml", "$dir/db.rrd", ['-f']), file_exists("$dir/db.rrd"));
echo "-- a new file is written as before\n";
var_dump(rrd_restore("$dir/db.xml", "$dir/copy.rrd"), rrdtool_info("$dir/copy.rrd")['last_update']);
?>
--EXPECT--
-- force, then without
-f: true, file replaced
none: false, creating 'DIR/target.rrd': File exists, file unchanged
--force-overwrite: true, file replaced
none: false, creating 'DIR/target.rrd': File exists, file unchanged
-rf: true, file replaced
none: false, creating 'DIR/target.rrd': File exists, file unchanged
none-after-dashes: false, usage rrdtool restore [--range-check|-r] [--force-overwrite|-f] file.xml file.rrd, file unchanged
-- without, then force
none: false, creating 'DIR/target.rrd': File exists, file unchanged
-f: true, file replaced
none: false, creating 'DIR/target.rrd': File exists, file unchanged
-- a failed restore leaves no new file, and keeps an existing one
bool(false)
string(50) "the xml ended while we were looking for an element"
bool(false)
bool(false)
bool(true)
-- a new file is written as before
bool(true)
string(10) "1700000300"
