--TEST--
rrd_restore -f to a target that is no regular file (a pipe, a socket reached through /dev/stdout, /dev/null) writes it as the rrdtool program's restore writes it, and leaves the device as it is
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
rrd_create("$dir/db.rrd", ['--start', 1700000000, '--step', 300, 'DS:a:GAUGE:600:0:10', 'RRA:LAST:0.5:1:4']);
rrd_update("$dir/db.rrd", ['1700000300:5']);
// The newest row out of range: -r makes it unknown.
file_put_contents("$dir/db.xml", preg_replace('~<v>[^<]*</v>(</row>\s*</database>)~', '<v>5.0e+01</v>$1', rrdtool('dump', "$dir/db.rrd")));
file_put_contents("$dir/empty.xml", '<rrd><version>0003</version><step>300</step><lastupdate>1700000000</lastupdate></rrd>');

// The bytes a child writes to its standard output, given as its descriptor $output, and what it says.
function child(array $command, array $output): array
{
    $process = proc_open($command, [1 => $output, 2 => ['pipe', 'w']], $pipes);
    $bytes = stream_get_contents($pipes[1]);
    $said = trim(stream_get_contents($pipes[2]));
    proc_close($process);
    return [$bytes, $said];
}
function described(string $bytes, string $file, bool $sound): string
{
    global $dir;
    if ($bytes === '' || !$sound) {
        return $bytes === '' ? 'no bytes' : strlen($bytes) . ' bytes'; // librrd's readers crash on an unsound one
    }
    file_put_contents("$dir/$file", $bytes);
    $info = @rrd_info("$dir/$file");
    return strlen($bytes) . ' bytes, ' . ($info ? 'a database of last update ' . $info['last_update'] . ', newest row '
        . rrd_fetch("$dir/$file", ['LAST', '--start', 1699999800, '--end', 1700000100])['data']['a'][1700000100] : 'no database');
}

// The module's private folders go into a temporary folder of this test's own.
mkdir("$dir/tmp");
preg_match('~\s(/\S*/rrd\.so)$~m', file_get_contents('/proc/self/maps'), $m);
$php = [PHP_BINARY, '-n', '-d', "extension={$m[1]}", '-d', "sys_temp_dir=$dir/tmp"];
foreach ([
    'a pipe' => [['pipe', 'w'], ['-f'], 'db.xml'],
    'a pipe, -r' => [['pipe', 'w'], ['-f', '-r'], 'db.xml'],
    'a socket' => [['socket'], ['-f'], 'db.xml'],
    'a pipe, a dump without data sources' => [['pipe', 'w'], ['-f'], 'empty.xml'],
] as $label => [$output, $options, $xml]) {
    $code = '$ok = @rrd_restore(' . var_export("$dir/$xml", true) . ', "/dev/stdout", ' . var_export($options, true)
        . '); fwrite(STDERR, $ok ? "done" : error_get_last()["message"] ?? rrd_error());';
    [$module, $said] = child(array_merge($php, ['-r', $code]), $output);
    [$program, $program_said] = child(array_merge(['rrdtool', 'restore'], $options, ["$dir/$xml", '/dev/stdout']), $output);
    echo "-- $label\n";
    $sound = $xml !== 'empty.xml';
    echo 'module: ', str_replace($dir, 'DIR', $said), '; ', described($module, 'module.rrd', $sound), "\n";
    echo 'program: ', $program_said === '' ? 'done' : str_replace('ERROR: ', '', $program_said), '; ', described($program, 'program.rrd', $sound), "\n";
    if ($module !== '' && $program !== '' && $sound) {
        echo 'the same database: ', var_export(rrdtool('dump', "$dir/module.rrd") === rrdtool('dump', "$dir/program.rrd"), true), "\n";
    }
}

echo "-- /dev/null\n";
$null = stat('/dev/null');
if (filetype('/dev/null') !== 'char') {
    die("/dev/null is no device on this machine\n");
}
[$out] = child(array_merge($php, ['-r', 'var_dump(rrd_restore(' . var_export("$dir/db.xml", true) . ', "/dev/null", ["-f"]),'
    . ' rrd_restore(' . var_export("$dir/db.xml", true) . ', "/dev/null"), rrd_error());']), ['pipe', 'w']);
echo $out;
clearstatcache();
var_dump(filetype('/dev/null'), stat('/dev/null')['rdev'] === $null['rdev'], glob('/dev/.rrd-restore-*'), array_diff(scandir("$dir/tmp"), ['.', '..']));
?>
--EXPECT--
-- a pipe
module: done; 616 bytes, a database of last update 1700000300, newest row 50
program: done; 616 bytes, a database of last update 1700000300, newest row 50
the same database: true
-- a pipe, -r
module: done; 616 bytes, a database of last update 1700000300, newest row NAN
program: done; 616 bytes, a database of last update 1700000300, newest row NAN
the same database: true
-- a socket
module: creating '/dev/stdout': No such device or address; no bytes
program: creating '/dev/stdout': No such device or address; no bytes
-- a pipe, a dump without data sources
module: "/dev/stdout": its header declares no data sources; no bytes
program: done; 144 bytes
-- /dev/null
bool(true)
bool(false)
string(33) "creating '/dev/null': File exists"
string(4) "char"
bool(true)
array(0) {
}
array(0) {
}