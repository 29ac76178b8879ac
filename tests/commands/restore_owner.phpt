--TEST--
rrd_restore -f replaces only a file the caller may open for writing, whoever may write its folder, and keeps its owner and mode; as another user than root, beside the rrdtool program run the same way
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
if (trim((string) shell_exec('id -u')) !== '0') {
    die('skip needs root, to make files of two users');
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// Everything the user nobody reads is in a folder it may enter: the module too, copied
// out of a build folder that may be closed to it.
$dir = test_dir();
chmod($dir, 0755);
preg_match('~\s(/\S*/rrd\.so)$~m', file_get_contents('/proc/self/maps'), $m);
copy($m[1], "$dir/rrd.so");
make_database("$dir/new.rrd");
rrd_update("$dir/new.rrd", ['1700000300:5']);
file_put_contents("$dir/db.xml", rrdtool('dump', "$dir/new.rrd"));
make_database("$dir/old.rrd", 1600000000);
mkdir("$dir/open"); // root's, which nobody may write
chmod("$dir/open", 0777);
mkdir("$dir/closed", 0755); // root's, which nobody may not write
$nobody = (int) shell_exec('id -u nobody');
$as = fn (string $user) => $user === 'nobody' ? 'setpriv --reuid=nobody --regid=nogroup --clear-groups ' : '';

// user, folder, the file's owner and mode, the options.
$cases = [
    ["nobody", "open", "root", 0644, ['-f']],
    ["nobody", "closed", "root", 0644, ['-f']],
    ["nobody", "open", "nobody", 0640, ['-f']],
    ["nobody", "closed", "nobody", 0640, ['-f']],
    ["nobody", "open", "root", 0666, ['-f']],
    ["nobody", "closed", "root", 0666, ['-f']],
    ["root", "closed", "nobody", 0640, ['-f']],
    ["root", "open", "nobody", 0604, ['--force-overwrite']],
    ["nobody", "open", "nobody", 0640, []],
    ["nobody", "open", "root", 0666, []],
    ["nobody", "open", null, 0, ['-f']], // no file there: a new one, nobody's
    ["nobody", "closed", null, 0, ['-f']],
];
foreach ($cases as [$user, $folder, $owner, $mode, $options]) {
    $seen = [];
    foreach (['module', 'program'] as $who) {
        $target = "$dir/$folder/target.rrd";
        if ($owner !== null) {
            copy("$dir/old.rrd", $target);
            chmod($target, $mode);
            chown($target, $owner === 'root' ? 0 : $nobody); // by number: not every engine can look names up
            touch($target, 1600000000);
        }
        clearstatcache();
        $before = $owner === null ? null : md5_file($target);
        if ($who === 'module') {
            $code = '$ok = rrd_restore(' . var_export("$dir/db.xml", true) . ', ' . var_export($target, true) . ', '
                . var_export($options, true) . '); echo $ok ? "done" : rrd_error();';
            $out = shell_exec($as($user) . escapeshellarg(PHP_BINARY) . ' -n -d ' . escapeshellarg("extension=$dir/rrd.so")
                . ' -r ' . escapeshellarg($code) . ' 2>&1');
        } else {
            exec($as($user) . 'rrdtool restore ' . implode(' ', array_map('escapeshellarg', array_merge($options,
                ["$dir/db.xml", $target]))) . ' 2>&1', $lines, $status);
            $out = $status === 0 ? 'done' : str_replace('ERROR: ', '', (string) end($lines));
        }
        clearstatcache();
        $stat = @stat($target);
        $seen[$who] = str_replace("$dir/$folder", 'HERE', trim((string) $out)) . '; ' . (!$stat ? 'no file' : '')
            . (!$stat ? '' : ($stat['uid'] === 0 ? 'root' : ($stat['uid'] === $nobody ? 'nobody' : $stat['uid']))
            . sprintf(' %o ', $stat['mode'] & 07777)
            . (md5_file($target) === $before && $stat['mtime'] === 1600000000 ? 'unchanged' : 'last update ' . rrdtool_info($target)['last_update']))
            . '; ' . implode(' ', array_diff(scandir("$dir/$folder"), ['.', '..']));
        @unlink($target);
        $lines = [];
    }
    printf("%-6s %-6s %-12s %-17s: %s\n", $user, $folder, $owner === null ? 'no file' : sprintf("%s's %o", $owner, $mode),
        implode(' ', $options) ?: '(none)',
        $seen['module'] === $seen['program'] ? $seen['module'] . ' (as the program)' : json_encode($seen));
}

echo "-- written into a longer file: cut to the database's length\n";
make_database("$dir/long.rrd", 1600000000, ['RRA:AVERAGE:0.5:1:500']);
copy("$dir/long.rrd", "$dir/closed/target.rrd");
chown("$dir/closed/target.rrd", $nobody);
$code = 'var_dump(rrd_restore(' . var_export("$dir/db.xml", true) . ', ' . var_export("$dir/closed/target.rrd", true) . ', ["-f"]));';
echo shell_exec($as('nobody') . escapeshellarg(PHP_BINARY) . ' -n -d ' . escapeshellarg("extension=$dir/rrd.so") . ' -r ' . escapeshellarg($code));
clearstatcache();
var_dump(filesize("$dir/long.rrd") > filesize("$dir/new.rrd"), filesize("$dir/closed/target.rrd") === filesize("$dir/new.rrd"));
?>
--EXPECT--
nobody open   root's 644   -f               : creating 'HERE/target.rrd': Permission denied; root 644 unchanged; target.rrd (as the program)
nobody closed root's 644   -f               : creating 'HERE/target.rrd': Permission denied; root 644 unchanged; target.rrd (as the program)
nobody open   nobody's 640 -f               : done; nobody 640 last update 1700000300; target.rrd (as the program)
nobody closed nobody's 640 -f               : done; nobody 640 last update 1700000300; target.rrd (as the program)
nobody open   root's 666   -f               : done; root 666 last update 1700000300; target.rrd (as the program)
nobody closed root's 666   -f               : done; root 666 last update 1700000300; target.rrd (as the program)
root   closed nobody's 640 -f               : done; nobody 640 last update 1700000300; target.rrd (as the program)
root   open   nobody's 604 --force-overwrite: done; nobody 604 last update 1700000300; target.rrd (as the program)
nobody open   nobody's 640 (none)           : creating 'HERE/target.rrd': File exists; nobody 640 unchanged; target.rrd (as the program)
nobody open   root's 666   (none)           : creating 'HERE/target.rrd': File exists; root 666 unchanged; target.rrd (as the program)
nobody open   no file      -f               : done; nobody 644 last update 1700000300; target.rrd (as the program)
nobody closed no file      -f               : creating 'HERE/target.rrd': Permission denied; no file;  (as the program)
-- written into a longer file: cut to the database's length
bool(true)
bool(true)
bool(true)
