--TEST--
open_basedir tests the file that librrd opens for a relative path, also where the engine keeps a working directory per request
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$in = test_dir();
make_database("$in/db.rrd");
rrd_graph("$in/g.png", ['--start', 1699999000, "DEF:v=$in/db.rrd:value:AVERAGE", 'LINE1:v#ff0000']);
// librrd resolves relative paths against the process's directory. The thread-safe engine's
// chdir() moves only the request's own directory, so there "db.rrd" is not $in/db.rrd.
$process = getcwd();
chdir($in);
ini_set('open_basedir', "$in:" . dirname(__DIR__));
$calls = [
    'rrd_info' => fn () => rrd_info('db.rrd'),
    'rrd_last' => fn () => rrd_last('db.rrd'),
    'rrd_update' => fn () => rrd_update('db.rrd', ['1700000300:1']),
    'RRDUpdater' => fn () => (new RRDUpdater('db.rrd'))->update(['value' => 2], '1700000600'),
    'a DEF file' => fn () => rrd_xport(['--start', 1699999000, 'DEF:v=db.rrd:value:AVERAGE', 'XPORT:v']),
];
foreach ($calls as $label => $call) {
    error_clear_last();
    $result = @$call();
    $warning = error_get_last()['message'] ?? '';
    $ok = ZEND_THREAD_SAFE
        ? $result === false && str_contains($warning, "File($process/db.rrd)")
        : $result !== false && $warning === '';
    echo $label, ': ', $ok ? 'the file librrd opens was tested' : "unexpected: $warning", "\n";
}
?>
--EXPECT--
rrd_info: the file librrd opens was tested
rrd_last: the file librrd opens was tested
rrd_update: the file librrd opens was tested
RRDUpdater: the file librrd opens was tested
a DEF file: the file librrd opens was tested
