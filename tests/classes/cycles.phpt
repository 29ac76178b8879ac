--TEST--
Cycles through the values an object holds (an RRDGraph option that refers back to the graph) are freed by the cycle collector
--EXTENSIONS--
rrd
--FILE--
<?php
class Option
{
    public $graph;
    function __toString(): string { return '--width=10'; }
}
gc_collect_cycles();
$before = memory_get_usage();
$collected = gc_status()['collected'];
for ($i = 0; $i < 10000; ++$i) {
    $g = new RRDGraph('-');
    $o = new Option();
    $o->graph = $g;
    $g->setOptions([$o, 'nested' => [$o]]);
}
unset($g, $o);
gc_collect_cycles();
// The collector also runs by itself as roots pile up: count all it freed.
$freed = gc_status()['collected'] - $collected;
echo 'freed: ', $freed >= 20000 ? 'every graph and option' : $freed, "\n";
echo 'kept: ', memory_get_usage() - $before < 64 * 1024 ? 'nothing' : (memory_get_usage() - $before) . ' bytes', "\n";

// A graph that the collector visits but that is still in use keeps its options.
$g = new RRDGraph('-');
$o = new Option();
$o->graph = $g;
$g->setOptions([$o]);
gc_collect_cycles();
var_dump($o->graph === $g);
unset($g, $o);
gc_collect_cycles();
?>
--EXPECT--
freed: every graph and option
kept: nothing
bool(true)
