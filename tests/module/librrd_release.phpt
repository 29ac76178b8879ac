--TEST--
The information section names the librrd loaded, by the version text it gives when the module starts, in three rows and nothing else
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';

// Processes started with the stand-in answering rrd_strversion as scripted: the section
// shows the text as librrd gives it, whatever the release, and no row about graphs (the
// decision read from the same text is tests/librrd/version_texts.cpp's).
standin_start();
foreach (['1.7.2', '1.9.0', '1.10.0\sbuilt\shere', 'x1.9'] as $version) {
    standin_script(["rrd_strversion return $version"]);
    echo "-- $version\n";
    echo shell_exec(php_with_module() . " -r '(new ReflectionExtension(\"rrd\"))->info(); echo \"(end)\\n\";'");
}
?>
--EXPECT--
-- 1.7.2

rrd

rrd tool module => enabled
rrd tool module version => 2.0.1
rrdtool library version => 1.7.2
(end)
-- 1.9.0

rrd

rrd tool module => enabled
rrd tool module version => 2.0.1
rrdtool library version => 1.9.0
(end)
-- 1.10.0\sbuilt\shere

rrd

rrd tool module => enabled
rrd tool module version => 2.0.1
rrdtool library version => 1.10.0 built here
(end)
-- x1.9

rrd

rrd tool module => enabled
rrd tool module version => 2.0.1
rrdtool library version => x1.9
(end)
