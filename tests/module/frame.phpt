--TEST--
Module frame: functions in table order, arg info, information section
--EXTENSIONS--
rrd
--FILE--
<?php
var_dump(extension_loaded('rrd'), phpversion('rrd'));
echo implode(' ', get_extension_funcs('rrd')), "\n";

foreach (get_extension_funcs('rrd') as $name) {
    $f = new ReflectionFunction($name);
    $params = array_map(
        fn ($p) => ($p->isOptional() ? '[' : '') . '$' . $p->getName() . ($p->isOptional() ? ']' : ''),
        $f->getParameters());
    printf("%s(%s) required=%d\n", $name, implode(', ', $params), $f->getNumberOfRequiredParameters());
}

ob_start();
(new ReflectionExtension('rrd'))->info();
$section = ob_get_clean();
echo $section;
var_dump(str_contains($section, 'rrdtool library version => ' . rrd_version() . "\n"));
var_dump(class_exists('RRDGraph', false), class_exists('RRDCreator', false), class_exists('RRDUpdater', false));
?>
--EXPECTF--
bool(true)
string(5) "2.0.1"
rrd_update rrd_create rrd_graph rrd_error rrd_fetch rrd_first rrd_info rrd_last rrd_lastupdate rrd_restore rrd_tune rrd_xport rrd_version
rrd_update($file, $options) required=2
rrd_create($filename, $options) required=2
rrd_graph($file, $options) required=2
rrd_error() required=0
rrd_fetch($file, $options) required=2
rrd_first($file, [$raaindex]) required=1
rrd_info($file) required=1
rrd_last($file) required=1
rrd_lastupdate($file) required=1
rrd_restore($xml_file, $rrd_file, [$options]) required=2
rrd_tune($file, $options) required=2
rrd_xport($options) required=1
rrd_version() required=0

rrd

rrd tool module => enabled
rrd tool module version => 2.0.1
rrdtool library version => %s
bool(true)
bool(true)
bool(true)
bool(true)
