<?php
// SPDX-License-Identifier: MIT
// A seeded, bounded fuzz run: every function and method of the module called with
// generated arguments and in odd orders. Passes when nothing crashes, the engine reports no
// leak (a debug engine prints its report at shutdown), and every call ends in its
// documented result, a message or an exception.
//   php -d extension=rrd.so tests/fuzz/fuzz.php [--seed N] [--seconds S] [--calls N] [--trace FILE]
// --trace writes each call, numbered, to FILE before it runs: the call a memory checker
// reports is then found in a replay with the same seed.

if (!extension_loaded('rrd')) {
    fwrite(STDERR, "fuzz: the rrd module is not loaded\n");
    exit(2);
}
$options = getopt('', ['seed:', 'seconds:', 'calls:', 'trace:']);
$seed = (int) ($options['seed'] ?? random_int(1, PHP_INT_MAX >> 32));
$seconds = (float) ($options['seconds'] ?? 30);
$max_calls = (int) ($options['calls'] ?? PHP_INT_MAX);
$trace = isset($options['trace']) ? fopen($options['trace'], 'w') : null;
mt_srand($seed);
// The report goes to standard error: librrd itself writes images for the path "-" to
// standard output.
function report(string $line): void
{
    fwrite(STDERR, $line . "\n");
}
report("fuzz: seed $seed (replay with --seed $seed), at most {$seconds}s");

$dir = sys_get_temp_dir() . '/rrd-fuzz-' . getmypid();
@mkdir($dir);
// Generated relative paths name files in the run's own folder (the caller starts the
// process there too: librrd resolves them against the process's directory).
chdir($dir);
register_shutdown_function(function () use ($dir) {
    foreach (glob("$dir/{,.}*", GLOB_BRACE) ?: [] as $f) {
        if (is_file($f) || is_link($f)) {
            @unlink($f);
        } elseif (is_dir($f) && !in_array(basename($f), ['.', '..'])) {
            @rmdir($f);
        }
    }
    @rmdir($dir);
});

// Files of every kind the paths may name.
function fresh_database(string $file): void
{
    @unlink($file);
    rrd_create($file, ['--start', 1700000000, '--step', 300, 'DS:value:GAUGE:600:U:U', 'DS:other:COUNTER:600:0:U',
        'RRA:AVERAGE:0.5:1:20', 'RRA:MAX:0.5:4:10']);
    rrd_update($file, ['1700000300:1:100', '1700000600:U:200', '1700000900:3:300']);
}
fresh_database("$dir/good.rrd");
copy("$dir/good.rrd", "$dir/truncated.rrd");
$h = fopen("$dir/truncated.rrd", 'r+');
ftruncate($h, intdiv(filesize("$dir/good.rrd"), 3));
fclose($h);
file_put_contents("$dir/text.rrd", str_repeat("not a database\n", 100));
file_put_contents("$dir/dump.xml", shell_exec('rrdtool dump ' . escapeshellarg("$dir/good.rrd")) ?? '<rrd/>');
file_put_contents("$dir/bad.xml", '<rrd><version>0003</version><step>');
mkdir("$dir/folder");
touch("$dir/unreadable.rrd");
chmod("$dir/unreadable.rrd", 0);
$paths = ["$dir/good.rrd", "$dir/good.rrd", "$dir/new.rrd", "$dir/truncated.rrd", "$dir/text.rrd",
    "$dir/folder", "$dir/missing/x.rrd", "$dir/unreadable.rrd", '', '-', "$dir/dump.xml", "$dir/bad.xml",
    "$dir/out.png", "$dir/out.svg", 'relative.rrd', "$dir/good.rrd\0tail"];
$good = "$dir/good.rrd";

class Text { function __toString(): string { return 'N:1'; } }
class Opaque {}
class Throwing { function __toString(): string { throw new RuntimeException('no text'); } }
// Calls back into the module while a method converts its values (a value's __toString, or
// the error handler for a conversion's warning): the object in use is constructed again
// with another path (which releases the path it held), given other options, or fed more
// descriptions, and other calls run meanwhile.
function reenter(): void
{
    global $methods, $parents, $good, $reentered;
    $target = Reentrant::$target;
    if (mt_rand(0, 3) === 0 || !is_object($target)) {
        rrd_error();
        @rrd_update($good, ['N:1:1']);
        return;
    }
    $base = $parents[get_class($target)] ?? get_class($target);
    $reentered++;
    try {
        switch (mt_rand(0, 3)) {
            case 0:
            case 1:
                $target->__construct(...arguments($methods[$base]['__construct'][0]));
                break;
            default:
                match ($base) {
                    'RRDGraph' => $target->setOptions(mt_rand(0, 1) ? structured() : values(1)),
                    'RRDCreator' => mt_rand(0, 1) ? $target->addDataSource(text()) : $target->addArchive(text()),
                    'RRDUpdater' => $target->__construct(pick($GLOBALS['paths'])),
                };
        }
    } catch (Throwable $e) {
        // Now and then the exception leaves the conversion too (of a call: a warning of the
        // run's own housekeeping re-enters too, but has no one to catch it).
        if (mt_rand(0, 3) === 0 && $GLOBALS['calling']) {
            throw $e;
        }
    }
}
class Reentrant {
    public static $target;
    function __toString(): string
    {
        reenter();
        return 'DEF:v=' . $GLOBALS['good'] . ':value:AVERAGE';
    }
}
// Subclasses whose constructors reach the parent's, so that their methods reach librrd;
// SubGraph without arguments never does.
class SubGraph extends RRDGraph {
    public $extra = [1, 2];
    function __construct(...$a) { if ($a) { parent::__construct(...$a); } }
}
class SubCreator extends RRDCreator { function __construct(...$a) { if ($a) { parent::__construct(...$a); } } }
class SubUpdater extends RRDUpdater {
    public $last;
    function __construct(...$a) { $this->last = $a; parent::__construct(...$a); }
}

function pick(array $a) { return $a[mt_rand(0, count($a) - 1)]; }

function text(): string
{
    switch (mt_rand(0, 9)) {
        case 0: return '';
        case 1: return str_repeat(chr(mt_rand(32, 126)), mt_rand(1000, 200000));
        case 2: return "a\0b";
        // Bytes of the seeded generator, so that a seed replays them too.
        case 3: return implode(array_map(fn () => chr(mt_rand(0, 255)), range(1, mt_rand(1, 40))));
        case 4: return (string) mt_rand(-5, 2000000000);
        case 5: return pick(['N', 'now', 'end-1h', '-1', '1e400', 'NaN', 'U', ':', '\\:', '=', '--', '-']);
        default: return pick(['--start', '--end', '--step', 'AVERAGE', 'MAX', 'LAST', '--template', '-s', '-e',
            'DS:value:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10', 'LINE1:v#ff0000', 'AREA:v#00ff00:x',
            'CDEF:w=v,2,*', 'PRINT:v:AVERAGE:%.1lf', 'GPRINT:v:MAX:%lf', 'XPORT:v', 'XPORT:v:legend',
            'VDEF:m=v,MAXIMUM', 'N:1:2', '1700001200:5:5', '--heartbeat', 'value:900', '--maximum', 'other:9',
            // No --width or --height: followed by a huge integer they ask librrd for an image
            // that takes minutes to refuse, which bounds nothing but the run's time.
            '--imgformat', 'SVG', '--title', 'DEF\\:x', '-f', '--force-overwrite', '-r', '--source']);
    }
}

function value(int $depth = 0)
{
    global $paths, $good;
    switch (mt_rand(0, 19)) {
        case 0: return mt_rand(PHP_INT_MIN, PHP_INT_MAX);
        case 1: return pick([0, -1, 1, 300, PHP_INT_MAX, PHP_INT_MIN, 2147483648, -2147483649]);
        case 2: return pick([NAN, INF, -INF, 0.5, -0.0, 1e300]);
        case 3: return pick([true, false, null]);
        case 4: return $depth < 2 ? values($depth + 1) : [];
        case 5: return pick([new Text, new Opaque, new Throwing, new Reentrant, new Reentrant, new ArrayObject([1])]);
        case 6: return pick($paths);
        case 7: return 'DEF:v=' . pick([$good, $good, str_replace(':', '\\:', pick($paths)), pick($paths)]) . ':value:AVERAGE';
        default: return text();
    }
}

function values(int $depth = 0): array
{
    $a = [];
    $n = pick([0, 1, 2, 3, 5, 8, 20]);
    for ($i = 0; $i < $n; $i++) {
        $v = value($depth);
        switch (mt_rand(0, 5)) {
            case 0: $a[text()] = $v; break;
            case 1: $a[mt_rand(-3, 3)] = $v; break;
            case 2: $ref = $v; $a[] = &$ref; unset($ref); break;
            default: $a[] = $v;
        }
    }
    if ($a && mt_rand(0, 4) === 0) {
        unset($a[array_key_first($a)]);
    }
    return $a;
}

// No generated argument may name a daemon: librrd would take a number or a name for a
// network address and try to connect to it. (The daemon is tested on a local socket.)
function without_daemon($value)
{
    if (is_array($value)) {
        foreach ($value as $k => $v) {
            if (!is_object($v)) {
                $value[$k] = without_daemon($v);
            }
        }
        return $value;
    }
    if (is_string($value) && (stripos($value, 'daemon') !== false
            || preg_match('/^-[^-]*d/', $value) || str_contains($value, 'RRDCACHED'))) {
        return 'x';
    }
    return $value;
}

// Arguments for a call: usually the right kinds, sometimes anything.
function arguments(array $kinds): array
{
    return without_daemon(raw_arguments($kinds));
}

function raw_arguments(array $kinds): array
{
    global $paths;
    $args = [];
    foreach ($kinds as $kind) {
        $arg = mt_rand(0, 9) === 0 ? value() : null;
        // No file name with "%": librrd 1.7.2 reads the message of a failed open, which
        // holds the name, as a format (rrd_open's error path), so such a file that is not a
        // database makes it read arguments it was never given.
        if ($arg !== null) {
            $args[] = $kind === 'path' && is_string($arg) ? strtr($arg, '%', '_') : $arg;
            continue;
        }
        $args[] = match ($kind) {
            'path' => pick($paths),
            'array' => mt_rand(0, 2) ? structured() : values(),
            'int' => pick([0, 1, 2, -1, 5, PHP_INT_MAX, 2147483648]),
            'string' => text(),
        };
    }
    $n = count($args);
    $cut = pick([$n, $n, $n, $n - 1, $n + 1, 0]);
    if ($cut > $n) {
        $args[] = value();
    } else {
        $args = array_slice($args, 0, max(0, $cut));
    }
    return $args;
}

// Options that look like what a script would pass.
function structured(): array
{
    $options = structured_options();
    // Now and then a value that calls back into the module when converted.
    if (mt_rand(0, 5) === 0) {
        $options[pick(['value', 'x', 0, 99])] = new Reentrant;
    }
    return $options;
}

function structured_options(): array
{
    global $good, $dir;
    return pick([
        ['AVERAGE', '--start', 1700000000, '--end', 1700001200],
        ['--start', 1700000000, '--end', 1700001200, "DEF:v=$good:value:AVERAGE", 'XPORT:v:x', 'CDEF:w=v,2,*', 'XPORT:w'],
        ['--start', 1700000000, "DEF:v=$good:value:AVERAGE", 'LINE1:v#ff0000:v', 'PRINT:v:AVERAGE:%.2lf'],
        ['--start' => 1700000000, '--width' => 40, "DEF:v=$good:value:AVERAGE", 'LINE1:v#ff0000'],
        ['--step', 300, 'DS:value:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:10'],
        ['--source', $good, '--template', $good, 'RRA:AVERAGE:0.5:1:5'],
        ['--template', 'value:other', 'N:' . mt_rand(0, 9) . ':' . mt_rand(0, 9)],
        ['N:' . mt_rand() . ':1', '1700000000:1:1'],
        ['--heartbeat', 'value:' . mt_rand(1, 2000), '--minimum', 'other:0'],
        ['-f'],
        ['value' => mt_rand(), 'other' => value(), 42 => 1],
        ["DEF:v=$dir/missing.rrd:value:AVERAGE", 'LINE1:v#ff0000'],
        ['--imgformat', pick(['PNG', 'SVG', 'PDF', 'EPS', 'bogus']), "DEF:v=$good:value:AVERAGE", 'AREA:v#00ff00'],
    ]);
}

// A call's arguments as one line, without running any script code.
function describe($value, int $depth = 0): string
{
    if (is_array($value)) {
        $parts = [];
        foreach ($value as $k => $v) {
            $parts[] = var_export($k, true) . ' => ' . ($depth < 3 ? describe($v, $depth + 1) : '...');
        }
        return '[' . implode(', ', $parts) . ']';
    }
    if (is_object($value)) {
        return get_class($value);
    }
    if (is_string($value) && strlen($value) > 200) {
        return var_export(substr($value, 0, 200), true) . '... (' . strlen($value) . ' bytes)';
    }
    return str_replace("\n", '\n', var_export($value, true));
}

$expect = [
    'bool' => fn ($r) => is_bool($r),
    'array|false' => fn ($r) => is_array($r) || $r === false,
    'int|false' => fn ($r) => is_int($r) || $r === false,
    'string|false' => fn ($r) => is_string($r) || $r === false,
    'string' => fn ($r) => is_string($r),
    'null' => fn ($r) => $r === null,
];
$functions = [
    'rrd_create' => [['path', 'array'], 'bool'],
    'rrd_update' => [['path', 'array'], 'bool'],
    'rrd_tune' => [['path', 'array'], 'bool'],
    'rrd_restore' => [['path', 'path', 'array'], 'bool'],
    'rrd_fetch' => [['path', 'array'], 'array|false'],
    'rrd_xport' => [['array'], 'array|false'],
    'rrd_graph' => [['path', 'array'], 'array|false'],
    'rrd_info' => [['path'], 'array|false'],
    'rrd_first' => [['path', 'int'], 'int|false'],
    'rrd_last' => [['path'], 'int|false'],
    'rrd_lastupdate' => [['path'], 'array|false'],
    'rrd_error' => [[], 'string|false'],
    'rrd_version' => [[], 'string'],
];
$methods = [
    'RRDCreator' => ['__construct' => [['path', 'string', 'int'], 'null'], 'save' => [[], 'bool'],
        'addDataSource' => [['string'], 'null'], 'addArchive' => [['string'], 'null']],
    'RRDGraph' => ['__construct' => [['path'], 'null'], 'save' => [[], 'array|false'],
        'saveVerbose' => [[], 'array|false'], 'setOptions' => [['array'], 'null']],
    'RRDUpdater' => ['__construct' => [['path'], 'null'], 'update' => [['array', 'string'], 'bool']],
];
$parents = ['SubGraph' => 'RRDGraph', 'SubCreator' => 'RRDCreator', 'SubUpdater' => 'RRDUpdater'];

function new_object(string $class)
{
    global $methods, $parents, $good;
    if (mt_rand(0, 5) === 0) {
        return (new ReflectionClass($class))->newInstanceWithoutConstructor();
    }
    $base = $parents[$class] ?? $class;
    try {
        $object = new $class(...arguments($methods[$base]['__construct'][0]));
    } catch (Throwable $e) {
        if (mt_rand(0, 1)) {
            return (new ReflectionClass($class))->newInstanceWithoutConstructor();
        }
        $object = new $class($good);
    }
    // Mostly ready for a run, so that its save or update reaches librrd.
    try {
        if (mt_rand(0, 4) && $base === 'RRDGraph') {
            $object->setOptions(mt_rand(0, 3) ? structured() : values());
        } elseif (mt_rand(0, 4) && $base === 'RRDCreator') {
            $object->addDataSource(pick(['value:GAUGE:600:U:U', 'x:COUNTER:600:0:U', text()]));
            $object->addArchive(pick(['AVERAGE:0.5:1:10', 'MAX:0.5:2:5', text()]));
        }
    } catch (Throwable $e) {
    }
    return $object;
}

// The module's refusal of a database librrd cannot fetch from, or would make wrongly: an
// expected outcome, counted to show the run reached it.
function archive_refusal(string $message): bool
{
    return str_contains($message, "librrd's fetch") || str_contains($message, "librrd's copy from a")
        || str_contains($message, 'seasonal period of 0');
}
$warnings = $reentered = $refusals = 0;
set_error_handler(function ($no, $text) use (&$warnings, &$refusals) {
    $warnings++;
    $refusals += archive_refusal($text);
    // A warning raised inside a method (an array converted to text) runs script code there too.
    if (mt_rand(0, 3) === 0) {
        reenter();
    }
    return true;
});
$allowed = [TypeError::class, ValueError::class, ArgumentCountError::class, Error::class, Exception::class,
    RuntimeException::class];
$calls = $exceptions = $false = $unexpected = 0;
$calling = false;
$returned = [];
$objects = [];
$started = microtime(true);
while ($calls < $max_calls && microtime(true) - $started < $seconds) {
    if (mt_rand(0, 4) === 0) {
        $class = pick(['RRDCreator', 'RRDGraph', 'RRDUpdater', 'SubGraph', 'SubCreator', 'SubUpdater']);
        $objects[mt_rand(0, 5)] = new_object($class);
        continue;
    }
    if ($objects && mt_rand(0, 1)) {
        $object = pick(array_values($objects));
        $class = get_class($object);
        $base = $parents[$class] ?? $class;
        $method = array_rand($methods[$base]);
        [$kinds, $result] = $methods[$base][$method];
        $name = "$class::$method";
        Reentrant::$target = $object;
        $args = arguments($kinds);
        $call = fn () => $object->$method(...$args);
    } else {
        $name = array_rand($functions);
        [$kinds, $result] = $functions[$name];
        $args = arguments($kinds);
        $call = fn () => $name(...$args);
    }
    $calls++;
    if ($trace) {
        fwrite($trace, "$calls $name " . describe($args) . "\n");
        fflush($trace);
    }
    $began = microtime(true);
    $r = null;
    $calling = true;
    try {
        ob_start();
        $r = $call();
        ob_end_clean();
        if ($r === false) {
            $false++;
        }
        $returned[$name] = ($returned[$name] ?? 0) + 1;
        if (!$expect[$result]($r)) {
            $unexpected++;
            report("unexpected result of $name: " . get_debug_type($r));
        }
    } catch (Throwable $e) {
        ob_end_clean();
        $exceptions++;
        $refusals += archive_refusal($e->getMessage());
        if (!in_array(get_class($e), $allowed, true) || ($e instanceof Exception && !$e instanceof RuntimeException
                && $e->getCode() !== 0)) {
            $unexpected++;
            report('unexpected ' . get_class($e) . " from $name: " . $e->getMessage());
        }
    }
    $calling = false;
    if (microtime(true) - $began > 2) {
        report(sprintf('slow: %s took %.1fs with %s', $name, microtime(true) - $began,
            substr(str_replace("\n", ' ', var_export(array_map(fn ($a) => is_object($a) ? get_class($a) : $a, $args), true)), 0, 600)));
    }
    if ($calls % 200 === 0) {
        fresh_database($good);
    }
}
restore_error_handler();
unset($objects);
ksort($returned);
report('calls that returned: ' . implode(', ', array_map(fn ($n, $c) => "$n $c", array_keys($returned), $returned)));
report(sprintf('fuzz: seed %d, %d calls in %.1fs: %d returned false, %d exceptions, %d warnings, '
    . '%d re-entries of an object in use, %d databases refused as librrd cannot fetch from them, %d unexpected',
    $seed, $calls, microtime(true) - $started, $false, $exceptions, $warnings, $reentered, $refusals, $unexpected));
exit($unexpected === 0 ? 0 : 1);
