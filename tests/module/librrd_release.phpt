--TEST--
Graphs of several threads take turns on librrd before 1.8 and run in parallel from 1.8.0 on, as the librrd loaded says
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';

function graphs_row(string $info): string
{
    return preg_match('/^graphs of several threads => (.*)$/m', $info, $m) ? $m[1] : '(no row)';
}

echo "-- the librrd loaded here\n";
ob_start();
phpinfo(INFO_MODULES);
$row = graphs_row(ob_get_clean());
$expected = version_compare(rrd_version(), '1.8.0', '>=') ? 'in parallel' : 'take turns';
echo $row === $expected ? "as expected for librrd " . rrd_version() . "\n" : "librrd " . rrd_version() . ": $row\n";

// A process started with the stand-in answering rrd_strversion: the version the module reads
// when it starts. Numbers compare as numbers; an unreadable text keeps the lock.
echo "-- version texts, read at start-up\n";
standin_start();
foreach (['1.7.2', '1.7.99', '1.8', '1.8.0', '1.9.0', '1.10.0', '2.0.0', '0.9', '1', 'x1.9', '1.x'] as $version) {
    standin_script(["rrd_strversion return $version"]);
    $info = shell_exec(php_with_module() . " -r 'phpinfo(INFO_MODULES);'");
    printf("%-7s %s\n", $version, graphs_row((string) $info));
}
?>
--EXPECTF--
-- the librrd loaded here
as expected for librrd %s
-- version texts, read at start-up
1.7.2   take turns
1.7.99  take turns
1.8     in parallel
1.8.0   in parallel
1.9.0   in parallel
1.10.0  in parallel
2.0.0   in parallel
0.9     take turns
1       take turns
x1.9    take turns
1.x     take turns
