--TEST--
The classes: registration order, reflection, clone and serialization refused, subclasses, instances without a path
--EXTENSIONS--
rrd
--FILE--
<?php
$ours = array_values(array_filter(get_declared_classes(), fn ($c) => str_starts_with($c, 'RRD')));
echo implode(' ', $ours), "\n";
foreach ($ours as $class) {
    $r = new ReflectionClass($class);
    var_dump($r->getParentClass(), $r->getInterfaceNames(), $r->getProperties(), $r->getConstants(), $r->isFinal());
    foreach ($r->getMethods() as $m) {
        $params = array_map(fn ($p) => ($p->isOptional() ? '[' : '') . '$' . $p->getName() . ($p->isOptional() ? ']' : ''),
            $m->getParameters());
        printf("  %s%s::%s(%s)\n", $m->isPublic() ? 'public ' : '', $class, $m->getName(), implode(', ', $params));
    }
}

#[AllowDynamicProperties]
class MyGraph extends RRDGraph {
    public $title = 'default';
    public array $lines = [];
    function __construct(string $path, public int $width = 400) { parent::__construct($path); }
}
class LazyUpdater extends RRDUpdater { function __construct() {} }
class LazyCreator extends RRDCreator { function __construct() {} }

echo "-- a subclass with properties of its own\n";
$g = new MyGraph('-', 640);
$g->lines[] = 'LINE1:x#ff0000';
$g->extra = 'dynamic';
var_dump($g->title, $g->lines, $g->width, $g->extra);

echo "-- clone and serialization are refused\n";
$instances = [new RRDGraph('a.png'), new RRDCreator('a.rrd'), new RRDUpdater('a.rrd'), $g];
foreach ($instances as $object) {
    try {
        clone $object;
    } catch (Error $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
    try {
        serialize($object);
    } catch (Exception $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}
foreach (['O:8:"RRDGraph":0:{}', 'O:10:"RRDCreator":0:{}', 'O:10:"RRDUpdater":0:{}', 'O:7:"MyGraph":0:{}'] as $text) {
    try {
        var_dump(unserialize($text));
    } catch (Exception $e) {
        echo get_class($e), ': ', $e->getMessage(), "\n";
    }
}

echo "-- instances whose constructor never stored a path\n";
$pathless = [
    [new LazyUpdater, 'update', [['value' => 1]]],
    [new LazyCreator, 'save', []],
    [(new ReflectionClass('RRDCreator'))->newInstanceWithoutConstructor(), 'save', []],
    [(new ReflectionClass('RRDUpdater'))->newInstanceWithoutConstructor(), 'update', [['value' => 1]]],
];
$graph = (new ReflectionClass('RRDGraph'))->newInstanceWithoutConstructor();
$graph->setOptions(['--width', 100]);
$pathless[] = [$graph, 'save', []];
$pathless[] = [$graph, 'saveVerbose', []];
foreach ($pathless as [$object, $method, $args]) {
    try {
        var_dump($object->$method(...$args));
    } catch (Exception $e) {
        echo get_class($e), ' ', $e->getCode(), ': ', $e->getMessage(), "\n";
    }
}
$lazy = new LazyCreator;
$lazy->addDataSource('x:GAUGE:600:U:U');
var_dump((new LazyUpdater)->update([]));
unset($pathless, $graph, $lazy, $instances, $g);
echo "released\n";
?>
--EXPECT--
RRDGraph RRDCreator RRDUpdater
bool(false)
array(0) {
}
array(0) {
}
array(0) {
}
bool(false)
  public RRDGraph::__construct($path)
  public RRDGraph::save()
  public RRDGraph::saveVerbose()
  public RRDGraph::setOptions($options)
bool(false)
array(0) {
}
array(0) {
}
array(0) {
}
bool(false)
  public RRDCreator::__construct($path, [$startTime], [$step])
  public RRDCreator::save()
  public RRDCreator::addDataSource($description)
  public RRDCreator::addArchive($description)
bool(false)
array(0) {
}
array(0) {
}
array(0) {
}
bool(false)
  public RRDUpdater::__construct($path)
  public RRDUpdater::update($values, [$time])
-- a subclass with properties of its own
string(7) "default"
array(1) {
  [0]=>
  string(14) "LINE1:x#ff0000"
}
int(640)
string(7) "dynamic"
-- clone and serialization are refused
Error: Trying to clone an uncloneable object of class RRDGraph
Exception: Serialization of 'RRDGraph' is not allowed
Error: Trying to clone an uncloneable object of class RRDCreator
Exception: Serialization of 'RRDCreator' is not allowed
Error: Trying to clone an uncloneable object of class RRDUpdater
Exception: Serialization of 'RRDUpdater' is not allowed
Error: Trying to clone an uncloneable object of class MyGraph
Exception: Serialization of 'MyGraph' is not allowed
Exception: Unserialization of 'RRDGraph' is not allowed
Exception: Unserialization of 'RRDCreator' is not allowed
Exception: Unserialization of 'RRDUpdater' is not allowed
Exception: Unserialization of 'MyGraph' is not allowed
-- instances whose constructor never stored a path
Exception 0: LazyUpdater has no path: its constructor was not called
Exception 0: LazyCreator has no path: its constructor was not called
Exception 0: RRDCreator has no path: its constructor was not called
Exception 0: RRDUpdater has no path: its constructor was not called
Exception 0: RRDGraph has no path: its constructor was not called
Exception 0: RRDGraph has no path: its constructor was not called
bool(true)
released
