--TEST--
rrd_restore runs no script code while librrd reads the dump (a stream wrapper as the dump, an error handler fed by the parser, a fatal error in it), also with the daemon's turn taken; later daemon calls work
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
mkdir("$dir/base");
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
make_database("$dir/base/db.rrd", $t);
file_put_contents("$dir/outside.xml", rrdtool('dump', "$dir/base/db.rrd"));
file_put_contents("$dir/base/bad.xml", "<?xml version=\"1.0\"?>\n<rrd><version>0003</version><step>300</step><oops");

// Every call the script code makes takes the daemon's turn, which the restore holds: it
// would wait for ever. The shutdown function is the later call through the daemon.
$prelude = '
$dir = ' . var_export($dir, true) . ';
$db = "$dir/base/db.rrd";
$address = ' . var_export($address, true) . ';
putenv("RRDCACHED_ADDRESS=$address");
register_shutdown_function(function () use ($db) {
    echo "shutdown: through the daemon ", rrd_update($db, [$GLOBALS["when"] . ":1"]) ? "done" : rrd_error(), "\n";
});
class Dump {
    public $context;
    private $text;
    function stream_open($path, $mode, $options, &$opened) {
        echo "the wrapper runs: ", rrd_last($GLOBALS["db"]), "\n";
        $this->text = file_get_contents($GLOBALS["dir"] . "/outside.xml");
        return true;
    }
    function stream_read($count) { $part = substr($this->text, 0, $count); $this->text = substr($this->text, $count); return $part; }
    function stream_eof() { return $this->text === ""; }
    function stream_stat() { return []; }
    function url_stat($path, $flags) { return ["size" => 1]; }
}
stream_wrapper_register("var", "Dump");
function restored(string $xml, string $name) {
    global $dir;
    $r = rrd_restore($xml, "$dir/base/$name");
    echo "restore: ", var_export($r, true), ", ", str_replace($dir, "DIR", (string) rrd_error()), ", ",
        file_exists("$dir/base/$name") ? "a file" : "no file", "\n";
}
';
$cases = [
    'a stream wrapper as the dump' => 'restored("var://dump", "a.rrd");',
    'an error handler fed by the parser, calling the module' => '
        set_error_handler(function ($n, $message) { echo "handler: $message, ", rrd_last($GLOBALS["db"]), "\n"; return true; });
        restored("$dir/base/bad.xml", "b.rrd");',
    'a fatal error raised in that handler' => '
        set_error_handler(function ($n, $message) { if ($n !== E_USER_ERROR) trigger_error("ends the request", E_USER_ERROR); return false; });
        restored("$dir/base/bad.xml", "c.rrd");',
    // open_basedir reads the name as a path under the working folder; libxml2\'s own opener
    // would read it as a URL of the file outside.
    'a file:// name for a dump outside open_basedir' => '
        ini_set("open_basedir", "$dir/base");
        restored("file://$dir/outside.xml", "d.rrd");',
    'the same dump, read from a file' => 'restored("$dir/outside.xml", "e.rrd");',
];
$when = $t;
foreach ($cases as $label => $code) {
    $began = microtime(true);
    $when++;
    $output = (string) shell_exec('cd ' . escapeshellarg("$dir/base") . ' && timeout -s KILL 10 ' . php_with_module() . ' -d display_errors=1 -r '
        . escapeshellarg("\$when = $when;" . $prelude . $code) . ' 2>&1');
    echo "-- $label", microtime(true) - $began > 8 ? ' (timed out)' : '', "\n", str_replace($dir, 'DIR', $output);
}
?>
--EXPECT--
-- a stream wrapper as the dump
restore: false, Could not create xml reader for: var://dump, no file
shutdown: through the daemon done
-- an error handler fed by the parser, calling the module
restore: false, line 2: expected a value but found a <step> element, no file
shutdown: through the daemon done
-- a fatal error raised in that handler
restore: false, line 2: expected a value but found a <step> element, no file
shutdown: through the daemon done
-- a file:// name for a dump outside open_basedir
restore: false, Could not create xml reader for: file://DIR/outside.xml, no file
shutdown: through the daemon done
-- the same dump, read from a file
restore: true, , a file
shutdown: through the daemon done
