--TEST--
The stubs (rrd.stub.php and classes/*.stub.php for the arg info, and stubs/rrd.php for IDEs, made of them) name exactly what Reflection shows of the module; stubs/rrd.php gives each parameter and return the engine stubs' doc type
--EXTENSIONS--
rrd
--FILE--
<?php
// The functions and classes as comparable lines: names, order, parameters, optionality,
// defaults, passing, declared types (none anywhere).
$describe = function (array $functions, array $classes): array {
    $parameters = fn (ReflectionFunctionAbstract $f) => implode(', ', array_map(
        fn (ReflectionParameter $p) => ($p->getType() ? $p->getType() . ' ' : '') . ($p->isPassedByReference() ? '&' : '')
            . ($p->isVariadic() ? '...' : '') . '$' . $p->getName()
            . ($p->isOptional() ? ' = ' . ($p->isDefaultValueAvailable() ? json_encode($p->getDefaultValue()) : '?') : ''),
        $f->getParameters()));
    $returns = fn (ReflectionFunctionAbstract $f) => $f->hasReturnType() ? ': ' . $f->getReturnType() : '';
    $lines = [];
    foreach ($functions as $name) {
        $f = new ReflectionFunction($name);
        $lines[] = "function {$f->getName()}({$parameters($f)}){$returns($f)}";
    }
    foreach ($classes as $name) {
        $c = new ReflectionClass($name);
        $lines[] = "class {$c->getName()}" . ($c->getParentClass() ? ' extends ' . $c->getParentClass()->getName() : '')
            . ($c->getInterfaceNames() ? ' implements ' . implode(', ', $c->getInterfaceNames()) : '')
            . ' constants ' . count($c->getConstants()) . ' properties ' . count($c->getProperties());
        foreach ($c->getMethods() as $m) {
            $lines[] = '  ' . implode(' ', Reflection::getModifierNames($m->getModifiers()))
                . " {$m->getName()}({$parameters($m)}){$returns($m)}";
        }
    }
    return $lines;
};

// The doc types of the stubs' functions and methods, one line each: a parameter's from its
// @param, or from a @phpstan-param (the engine stubs' place for a generic type, which
// stubs/rrd.php has in its @param); the return's from @return.
$doc_types = function (array $functions, array $classes): array {
    // A type runs to the first blank outside brackets: "array{a: int, b: list<string>}|false".
    $type_at = function (string $text): string {
        $depth = 0;
        for ($i = 0; $i < strlen($text); $i++) {
            $depth += match ($text[$i]) { '<', '{', '(' => 1, '>', '}', ')' => -1, default => 0 };
            if ($depth === 0 && trim($text[$i]) === '') {
                break;
            }
        }
        return substr($text, 0, $i);
    };
    $none = '(no doc type)';
    $line = function (ReflectionFunctionAbstract $f, string $name) use ($type_at, $none): string {
        $doc = (string) $f->getDocComment();
        $types = [];
        foreach (['param', 'phpstan-param'] as $tag) {
            preg_match_all('/@' . $tag . '\s+(.+?)\s+\$(\w+)/', $doc, $found, PREG_SET_ORDER);
            foreach ($found as [, $type, $parameter]) {
                $types[$parameter] = $type_at($type);
            }
        }
        $parameters = array_map(fn (ReflectionParameter $p) => "\${$p->getName()}: " . ($types[$p->getName()] ?? $none),
            $f->getParameters());
        $constructor = $f instanceof ReflectionMethod && $f->isConstructor();
        $return = preg_match('/@return\s+(.+)/s', $doc, $found) ? ': ' . $type_at($found[1]) : ($constructor ? '' : ": $none");
        return "$name(" . implode(', ', $parameters) . ")$return";
    };
    $lines = [];
    foreach ($functions as $name) {
        $lines[] = $line(new ReflectionFunction($name), $name);
    }
    foreach ($classes as $name) {
        foreach ((new ReflectionClass($name))->getMethods() as $m) {
            $lines[] = $line($m, "$name::{$m->getName()}");
        }
    }
    return $lines;
};

$classes = ['RRDGraph', 'RRDCreator', 'RRDUpdater'];
if (!extension_loaded('rrd')) {
    // The child: an engine without the module loads the stub files named on its command line.
    foreach (array_slice($argv, 1) as $file) {
        require $file;
    }
    $functions = get_defined_functions()['user'];
    $declared = array_values(array_intersect($classes, get_declared_classes()));
    echo json_encode(['described' => $describe($functions, $declared), 'doc types' => $doc_types($functions, $declared)]), "\n";
    exit;
}

$module = $describe(get_extension_funcs('rrd'), $classes);
echo implode("\n", $module), "\n";
$root = dirname(__DIR__, 2);
$stubs = [
    'stubs/rrd.php' => ["$root/stubs/rrd.php"],
    'the arg info stubs' => ["$root/rrd.stub.php", "$root/classes/graph.stub.php", "$root/classes/creator.stub.php",
        "$root/classes/updater.stub.php"],
];
foreach ($stubs as $label => $files) {
    $command = array_merge([getenv('TEST_PHP_EXECUTABLE') ?: PHP_BINARY, '-n', __FILE__], $files);
    $process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
    $out = stream_get_contents($pipes[1]);
    $err = stream_get_contents($pipes[2]);
    proc_close($process);
    $child = json_decode($out, true);
    $described = $child['described'] ?? null;
    $types[$label] = $child['doc types'] ?? null;
    if ($described === $module) {
        echo "$label: the same\n";
        continue;
    }
    echo "$label differs:\n", $err;
    foreach (array_diff($module, (array) $described) as $line) {
        echo "  module only: $line\n";
    }
    foreach (array_diff((array) $described, $module) as $line) {
        echo "  stubs only:  $line\n";
    }
}
[$ide, $engine] = array_values($types);
$untyped = preg_grep('/\(no doc type\)/', (array) $engine);
if ($ide === $engine && $engine && !$untyped) {
    echo "doc types: the same in both, one for every parameter and return\n";
} else {
    echo "doc types differ:\n";
    foreach (array_diff((array) $engine, (array) $ide) as $line) {
        echo "  engine stubs: $line\n";
    }
    foreach (array_diff((array) $ide, (array) $engine) as $line) {
        echo "  stubs/rrd.php: $line\n";
    }
    foreach ($untyped as $line) {
        echo "  untyped: $line\n";
    }
}
?>
--EXPECT--
function rrd_update($file, $options)
function rrd_create($filename, $options)
function rrd_graph($file, $options)
function rrd_error()
function rrd_fetch($file, $options)
function rrd_first($file, $raaindex = 0)
function rrd_info($file)
function rrd_last($file)
function rrd_lastupdate($file)
function rrd_restore($xml_file, $rrd_file, $options = [])
function rrd_tune($file, $options)
function rrd_xport($options)
function rrd_version()
class RRDGraph constants 0 properties 0
  public __construct($path)
  public save()
  public saveVerbose()
  public setOptions($options)
class RRDCreator constants 0 properties 0
  public __construct($path, $startTime = null, $step = null)
  public save()
  public addDataSource($description)
  public addArchive($description)
class RRDUpdater constants 0 properties 0
  public __construct($path)
  public update($values, $time = "N")
stubs/rrd.php: the same
the arg info stubs: the same
doc types: the same in both, one for every parameter and return
