--TEST--
create and tune arguments that librrd accepts and then crashes on (a COMPUTE source's formula overwritten, a file left without archives, an archive that depends on one that is not there) are refused before librrd writes: the file is untouched, or never made; a tuned file that fails the whole-header check is put back
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
$show = fn ($text) => str_replace($dir, 'DIR', (string) $text);
$base = "$dir/base.rrd";
rrd_create($base, ['--start', '1700000000', 'DS:a:GAUGE:600:U:U', 'DS:b:COMPUTE:a,2,*',
    'RRA:AVERAGE:0.5:1:10']);
$file = "$dir/tuned.rrd";
echo "-- tune\n";
foreach ([
    '--heartbeat of a COMPUTE source' => ['--heartbeat', 'b:352'],
    '--minimum of a COMPUTE source' => ['--minimum', 'b:1'],
    '--maximum of a COMPUTE source' => ['--maximum=b:1'],
    'a source made COMPUTE' => ['--data-source-type', 'a:COMPUTE'],
    'after a good change' => ['--heartbeat', 'a:900', '-i', 'b:0'],
    'the only archive deleted' => ['DELRRA:0'],
    'its rows taken away' => ['RRA#0:=0'],
    // what librrd may do, as before
    'a heartbeat of a GAUGE source' => ['--heartbeat', 'a:900'],
    'a COMPUTE source left COMPUTE' => ['--data-source-type', 'b:COMPUTE'],
    'an archive deleted beside one added' => ['DELRRA:0', 'RRA:MAX:0.5:1:5'],
] as $case => $options) {
    copy($base, $file);
    $before = md5_file($file);
    error_clear_last();
    $result = @rrd_tune($file, $options);
    echo "$case: ", var_export($result, true), $result ? '' : ': ' . $show(error_get_last()['message'] ?? rrd_error()),
        md5_file($file) === $before ? '' : ' (changed)', "\n";
}
echo "-- tunes librrd does that leave a file the whole-header check refuses: undone\n";
$hw = "$dir/hw.rrd";
rrd_create($hw, ['--start', '1700000000', 'DS:a:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10', 'RRA:HWPREDICT:20:0.1:0.2:10']);
foreach ([
    'in place: a failure threshold past the window' => ['--failure-threshold', '28'],
    // librrd writes the threshold in place, then a new file with a row added: both undone
    'a new file after the same change in place' => ['--failure-threshold', '28', 'RRA#0:+1'],
    'as before: a longer window' => ['--window-length', '20'],
] as $case => $options) {
    copy($hw, $file);
    $before = md5_file($file);
    error_clear_last();
    $result = @rrd_tune($file, $options);
    echo "$case: ", var_export($result, true), $result ? '' : ': ' . $show(error_get_last()['message'] ?? rrd_error()),
        md5_file($file) === $before ? ' (as it was)' : ' (changed)', "\n";
}
var_dump(glob("$dir/tuned.rrd?*"));
echo "-- create\n";
$new = "$dir/new.rrd";
foreach ([
    'FAILURES depending on archive 7 of 2' => ['RRA:FAILURES:10:3:5:7'],
    'SEASONAL depending on archive 3 of 2' => ['RRA:SEASONAL:10:0.1:3'],
    'DEVSEASONAL naming none' => ['RRA:DEVSEASONAL:10:0.1'],
    'DEVPREDICT naming 0' => ['RRA:DEVPREDICT:10:0'],
    'HWPREDICT naming archive 9' => ['RRA:HWPREDICT:10:0.1:0.2:5:9'],
    // what librrd may make, as before (an archive of another kind, which librrd reads
    // within its memory)
    'FAILURES depending on an AVERAGE archive' => ['RRA:FAILURES:10:3:5:1'],
    'HWPREDICT with its own' => ['RRA:HWPREDICT:10:0.1:0.2:5'],
] as $case => $archives) {
    @unlink($new);
    error_clear_last();
    $result = @rrd_create($new, array_merge(['--start', '1700000000', 'DS:a:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10'],
        $archives));
    echo "$case: ", var_export($result, true), $result ? '' : ': ' . $show(error_get_last()['message'] ?? rrd_error()),
        file_exists($new) === $result ? '' : ($result ? ' (no file)' : ' (a file was left)'), "\n";
}
try {
    $creator = new RRDCreator($new, '1700000000');
    $creator->addDataSource('a:GAUGE:600:U:U');
    $creator->addArchive('AVERAGE:0.5:1:10');
    $creator->addArchive('FAILURES:10:3:5:7');
    @unlink($new);
    $creator->save();
} catch (Exception $e) {
    echo 'RRDCreator: ', $show($e->getMessage()), file_exists($new) ? ' (a file was left)' : '', "\n";
}
?>
--EXPECT--
-- tune
--heartbeat of a COMPUTE source: false: "DIR/tuned.rrd": "--heartbeat" would write into the formula of data source "b", a COMPUTE source, which has no heartbeat, minimum or maximum: librrd's readers and update crash on what it leaves
--minimum of a COMPUTE source: false: "DIR/tuned.rrd": "--minimum" would write into the formula of data source "b", a COMPUTE source, which has no heartbeat, minimum or maximum: librrd's readers and update crash on what it leaves
--maximum of a COMPUTE source: false: "DIR/tuned.rrd": "--maximum=b:1" would write into the formula of data source "b", a COMPUTE source, which has no heartbeat, minimum or maximum: librrd's readers and update crash on what it leaves
a source made COMPUTE: false: "DIR/tuned.rrd": "--data-source-type" would make data source "a" COMPUTE with its heartbeat and limits as its formula, on which librrd's readers and update crash
after a good change: false: "DIR/tuned.rrd": "-i" would write into the formula of data source "b", a COMPUTE source, which has no heartbeat, minimum or maximum: librrd's readers and update crash on what it leaves
the only archive deleted: false: "DIR/tuned.rrd": "DELRRA:0" would leave it no archive, on which librrd's readers and update crash
its rows taken away: false: "DIR/tuned.rrd": "RRA#0:=0" would leave it no archive, on which librrd's readers and update crash
a heartbeat of a GAUGE source: true (changed)
a COMPUTE source left COMPUTE: true
an archive deleted beside one added: true (changed)
-- tunes librrd does that leave a file the whole-header check refuses: undone
in place: a failure threshold past the window: false: "DIR/tuned.rrd": archive 5 (FAILURES) has a window of 9 and a threshold of 28, where librrd keeps 1 to 28 and a threshold within the window after librrd's tune; its header was put back as it was (as it was)
a new file after the same change in place: false: "DIR/tuned.rrd": archive 5 (FAILURES) has a window of 9 and a threshold of 28, where librrd keeps 1 to 28 and a threshold within the window after librrd's tune; the file was put back as it was (as it was)
as before: a longer window: true (changed)
array(0) {
}
-- create
FAILURES depending on archive 7 of 2: false: "DIR/new.rrd" would get archive 1 from "RRA:FAILURES:10:3:5:7", which depends on archive 7 (1-based), but the file would get 2: librrd would read past them as it updates
SEASONAL depending on archive 3 of 2: false: "DIR/new.rrd" would get archive 1 from "RRA:SEASONAL:10:0.1:3", which depends on archive 3 (1-based), but the file would get 2: librrd would read past them as it updates
DEVSEASONAL naming none: false: "DIR/new.rrd" would get archive 1 from "RRA:DEVSEASONAL:10:0.1", which names no archive it depends on: librrd would read one past the file's 2 as it updates
DEVPREDICT naming 0: false: "DIR/new.rrd" would get archive 1 from "RRA:DEVPREDICT:10:0", which names no archive it depends on: librrd would read one past the file's 2 as it updates
HWPREDICT naming archive 9: false: "DIR/new.rrd" would get archive 1 from "RRA:HWPREDICT:10:0.1:0.2:5:9", which depends on archive 9 (1-based), but the file would get 2: librrd would read past them as it updates
FAILURES depending on an AVERAGE archive: true
HWPREDICT with its own: true
RRDCreator: "DIR/new.rrd" would get archive 1 from "RRA:FAILURES:10:3:5:7", which depends on archive 7 (1-based), but the file would get 2: librrd would read past them as it updates
