--TEST--
Methods hold what they use: script code that re-runs the constructor or replaces the options meanwhile changes nothing of the call under way
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
make_database("$dir/db.rrd");
$window = ['--start', 1699999000, '--end', 1700000600];

// Runs $action once, the first time it is converted to text, then stands for $text.
class Reentering
{
    private $done = false;
    function __construct(private Closure $action, private string $text) {}
    function __toString(): string
    {
        if (!$this->done) {
            $this->done = true;
            ($this->action)();
        }
        return $this->text;
    }
}
// A path long enough that its block is not reused at once by the engine's allocator.
$other = "$dir/" . str_repeat('other', 40);

echo "-- RRDUpdater::update\n";
$u = new RRDUpdater("$dir/db.rrd");
var_dump($u->update(['value' => new Reentering(fn () => $u->__construct("$other.rrd"), '5')], '1700000300'));
echo rrdtool('lastupdate', "$dir/db.rrd"), "\n";
echo "the object now holds the new path: ";
try {
    $u->update(['value' => 6], '1700000600');
} catch (Exception $e) {
    echo str_replace($dir, 'DIR', $e->getMessage()), "\n";
}

echo "-- RRDGraph::save and saveVerbose\n";
foreach (['save', 'saveVerbose'] as $method) {
    $g = new RRDGraph("$dir/$method.png");
    $g->setOptions([...$window, "DEF:v=$dir/db.rrd:value:AVERAGE", new Reentering(function () use ($g, $other) {
        $g->__construct("$other.png");
        $g->setOptions(['--width', 10]);
    }, 'LINE1:v#ff0000')]);
    $result = $g->$method();
    echo "$method: ", is_array($result) ? 'drawn' : 'failed', ', ', file_exists("$dir/$method.png") ? 'at the first path' : 'not at the first path',
        ', ', file_exists("$other.png") ? 'at the new path' : 'nothing at the new path', "\n";
}

echo "-- RRDCreator::save, an error handler that re-runs the constructor\n";
$c = new RRDCreator('/var/lib/rrd-outside/new.rrd', '1699999000', 300);
$c->addDataSource('value:GAUGE:600:U:U');
$c->addArchive('AVERAGE:0.5:1:5');
set_error_handler(function () use ($c, $other) {
    $c->__construct("$other.rrd");
    return true;
});
ini_set('open_basedir', dirname(__DIR__) . ":$dir");
var_dump($c->save());
restore_error_handler();
?>
--EXPECTF--
-- RRDUpdater::update
bool(true)
 value

1700000300: 5
the object now holds the new path: opening 'DIR/otherother%s.rrd': No such file or directory
-- RRDGraph::save and saveVerbose
save: drawn, at the first path, nothing at the new path
saveVerbose: drawn, at the first path, nothing at the new path
-- RRDCreator::save, an error handler that re-runs the constructor
bool(false)
