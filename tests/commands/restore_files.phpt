--TEST--
rrd_restore leaves the files that the rrdtool program's restore leaves: the mode under each umask, a file replaced, a symbolic link, the failures; and nothing of its own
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
mkdir("$dir/module");
mkdir("$dir/program");
make_database("$dir/db.rrd");
rrd_update("$dir/db.rrd", ['1700000300:5']);
file_put_contents("$dir/db.xml", rrdtool('dump', "$dir/db.rrd"));
file_put_contents("$dir/bad.xml", "<rrd><version>0003</version><step>300</step>");
make_database("$dir/old.rrd", 1600000000);

// Each case twice, in a folder of each: the module's restore, and the program's alone.
// $before makes what is there first; a case prints what is there after.
function both(string $label, callable $before, array $options, string $xml = 'db.xml'): void
{
    global $dir;
    $seen = [];
    foreach (['module', 'program'] as $who) {
        $here = "$dir/$who";
        $before($here);
        if ($who === 'module') {
            $ok = rrd_restore("$dir/$xml", "$here/target.rrd", $options);
            $message = $ok ? '' : rrd_error();
        } else {
            exec('rrdtool restore ' . implode(' ', array_map('escapeshellarg', array_merge($options,
                ["$dir/$xml", "$here/target.rrd"]))) . ' 2>&1', $lines, $status);
            $ok = $status === 0;
            // Its last line: before it the program lets libxml2 print the parser's own messages.
            $message = str_replace('ERROR: ', '', (string) end($lines));
        }
        clearstatcache();
        $files = [];
        foreach (array_diff(scandir($here), ['.', '..']) as $name) {
            $path = "$here/$name";
            $files[] = $name . (is_link($path) ? ' -> ' . readlink($path) : sprintf(' %o', fileperms($path) & 0777))
                . (is_file($path) && !is_link($path) ? ' ' . (rrdtool_info($path)['last_update'] ?? 'no database') : '');
        }
        $seen[$who] = trim(($ok ? 'done' : str_replace($here, 'HERE', trim($message))) . '; ' . implode(', ', $files));
        remove_tree($here);
        mkdir($here);
    }
    echo "$label: ", $seen['module'] === $seen['program'] ? $seen['module'] : json_encode($seen), "\n";
}
$none = fn () => null;

foreach ([0022, 0027, 0077, 0002] as $mask) {
    umask($mask);
    both(sprintf('umask %03o, a new file', $mask), $none, []);
    both(sprintf('umask %03o, -f over a file of mode 640', $mask), function ($here) use ($dir) {
        copy("$dir/old.rrd", "$here/target.rrd");
        chmod("$here/target.rrd", 0640);
    }, ['-f']);
}
umask(022);
$link = function ($here) use ($dir) {
    copy("$dir/old.rrd", "$here/real.rrd");
    symlink('real.rrd', "$here/target.rrd");
};
both('-f over a link: the file it leads to is replaced', $link, ['-f']);
both('a link, without -f', $link, []);
both('-f over a link that leads nowhere', fn ($here) => symlink('real.rrd', "$here/target.rrd"), ['-f']);
both('an existing file, without -f', fn ($here) => copy("$dir/old.rrd", "$here/target.rrd"), []);
both('a dump that fails', $none, [], 'bad.xml');
both('a dump that fails, -f over a file', fn ($here) => copy("$dir/old.rrd", "$here/target.rrd"), ['-f'], 'bad.xml');
both('-f over a folder', fn ($here) => mkdir("$here/target.rrd"), ['-f']);

echo "-- a folder that does not exist\n";
var_dump(rrd_restore("$dir/db.xml", "$dir/nowhere/target.rrd"), str_replace($dir, 'DIR', rrd_error()));
echo "-- a dump of a database librrd's fetch cannot read: refused, nothing left, a file replaced kept\n";
file_put_contents("$dir/huge.xml", str_replace('<step>300</step>', '<step>9223372036854775807</step>',
    file_get_contents("$dir/db.xml")));
copy("$dir/old.rrd", "$dir/module/kept.rrd");
foreach ([['new.rrd', []], ['kept.rrd', ['-f']]] as [$name, $options]) {
    var_dump(@rrd_restore("$dir/huge.xml", "$dir/module/$name", $options));
    echo str_replace($dir, 'DIR', error_get_last()['message']), "\n";
}
echo implode(', ', array_diff(scandir("$dir/module"), ['.', '..'])), ': ', rrdtool_info("$dir/module/kept.rrd")['step'], "\n";
echo "-- \"-\": the database on standard output, which stays open\n";
// librrd writes it into a private folder in the engine's temporary folder first.
mkdir("$dir/tmp");
$out = shell_exec(php_with_module() . ' -d ' . escapeshellarg("sys_temp_dir=$dir/tmp") . ' -r '
    . escapeshellarg('rrd_restore(' . var_export("$dir/db.xml", true) . ', "-"); echo "after";'));
var_dump(substr($out, 0, 3), strlen($out) === filesize("$dir/db.rrd") + 5, substr($out, -5), array_diff(scandir("$dir/tmp"), ['.', '..']));
?>
--EXPECT--
umask 022, a new file: done; target.rrd 644 1700000300
umask 022, -f over a file of mode 640: done; target.rrd 640 1700000300
umask 027, a new file: done; target.rrd 640 1700000300
umask 027, -f over a file of mode 640: done; target.rrd 640 1700000300
umask 077, a new file: done; target.rrd 600 1700000300
umask 077, -f over a file of mode 640: done; target.rrd 640 1700000300
umask 002, a new file: done; target.rrd 664 1700000300
umask 002, -f over a file of mode 640: done; target.rrd 640 1700000300
-f over a link: the file it leads to is replaced: done; real.rrd 644 1700000300, target.rrd -> real.rrd
a link, without -f: creating 'HERE/target.rrd': File exists; real.rrd 644 1600000000, target.rrd -> real.rrd
-f over a link that leads nowhere: done; real.rrd 644 1700000300, target.rrd -> real.rrd
an existing file, without -f: creating 'HERE/target.rrd': File exists; target.rrd 644 1600000000
a dump that fails: line 1: expected a value but found a <step> element;
a dump that fails, -f over a file: line 1: expected a value but found a <step> element; target.rrd 644 1600000000
-f over a folder: creating 'HERE/target.rrd': Is a directory; target.rrd 755
-- a folder that does not exist
bool(false)
string(60) "creating 'DIR/nowhere/target.rrd': No such file or directory"
-- a dump of a database librrd's fetch cannot read: refused, nothing left, a file replaced kept
bool(false)
"DIR/module/new.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
bool(false)
"DIR/module/kept.rrd": archive 0 (step 9223372036854775807 s, steps per row 1, rows 12) spans 2^62 seconds or more (step x steps per row x (rows + 1)), past which librrd's fetch writes outside its memory
kept.rrd: 300
-- "-": the database on standard output, which stays open
string(3) "RRD"
bool(true)
string(5) "after"
array(0) {
}
