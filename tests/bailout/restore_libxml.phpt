--TEST--
rrd_restore and the engine's libxml: a script's entity loader is not called inside librrd's parse, and the engine's handlers are back afterwards
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool', 'timeout'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program");
    }
}
// The engine's own dom and xsl, built in or loaded beside the module in the processes the test starts.
$has_xsl = fn (string $ini) => shell_exec(escapeshellarg(PHP_BINARY) . " -n $ini -r \"echo class_exists('XSLTProcessor') ? 1 : 0;\" 2>/dev/null") === '1';
if (!$has_xsl('') && !$has_xsl('-d extension=' . PHP_EXTENSION_DIR . '/dom.so -d extension=' . PHP_EXTENSION_DIR . '/xsl.so')) {
    die('skip needs the engine\'s dom and xsl extensions (Debian: php8.2-xml)');
}
?>
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
make_database("$dir/db.rrd");
$dump = rrdtool('dump', "$dir/db.rrd");
file_put_contents("$dir/entity.txt", "7");
// A dump whose first archive's xff comes from an external entity.
$between = fn ($text, $from, $to) => [$at = strpos($text, $from), strpos($text, $to, $at + 1) - $at];
[$at, $length] = $between($dump, '<!DOCTYPE', "\n");
$dump = substr_replace($dump, '<!DOCTYPE rrd [<!ENTITY x SYSTEM "entity.txt">]>', $at, $length);
[$at, $length] = $between($dump, '<xff>', '</xff>');
file_put_contents("$dir/entity.xml", substr_replace($dump, '<xff>0.&x;', $at, $length));
file_put_contents("$dir/bad.xml", "<?xml version=\"1.0\"?>\n<rrd><version>0003</version><oops");
file_put_contents("$dir/inc.xsl", '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"/>');

echo "-- an entity loader that a stylesheet's import calls, restoring a dump with an entity\n";
// While a stylesheet is imported, libxml2 substitutes external entities: librrd's parse of
// the dump would load this one through the script's loader, inside librrd and inside the
// daemon's turn that the restore takes (RRDCACHED_ADDRESS), and the loader's own call of
// the module would wait for that turn for ever.
$code = '
putenv("RRDCACHED_ADDRESS=unix:$dir/no-daemon.sock");
libxml_set_external_entity_loader(function ($public, $system, $context) use ($dir) {
    echo "loader: ", basename($system), "\n";
    if (basename($system) === "inc.xsl") {
        $r = rrd_restore("$dir/entity.xml", "$dir/entity.rrd");
        echo "restore: ", var_export($r, true), " ", var_export(rrd_error(), true), "\n";
    } else {
        rrd_last("$dir/db.rrd");
    }
    return $system;
});
$xsl = new DOMDocument();
$xsl->loadXML(\'<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:include href="\' . $dir . \'/inc.xsl"/></xsl:stylesheet>\');
(new XSLTProcessor())->importStylesheet($xsl);
echo "imported\n";
';
// Each part in a process of its own, with the engine's dom and xsl beside the module
// (unless the engine has them built in).
$xml_extensions = class_exists('XSLTProcessor', false) || shell_exec(escapeshellarg(PHP_BINARY)
    . " -n -r \"echo class_exists('XSLTProcessor') ? 1 : 0;\" 2>/dev/null") === '1' ? ''
    : ' -d extension=' . PHP_EXTENSION_DIR . '/dom.so -d extension=' . PHP_EXTENSION_DIR . '/xsl.so';
$run = function (string $code) use ($dir, $xml_extensions) {
    $began = microtime(true);
    $output = (string) shell_exec('timeout -s KILL 10 ' . php_with_module() . $xml_extensions
        . ' -d display_errors=1 -r ' . escapeshellarg('$dir = ' . var_export($dir, true) . ';' . $code) . ' 2>&1');
    echo str_replace($dir, 'DIR', $output), microtime(true) - $began > 8 ? "(timed out)\n" : '';
};
$run($code);

echo "-- after a restore, the engine's libxml handlers are back\n";
$run('
class Dump {
    public $context;
    private $text = "<a>through the wrapper</a>";
    function stream_open($path, $mode, $options, &$opened) { return true; }
    function stream_read($count) { $part = substr($this->text, 0, $count); $this->text = substr($this->text, $count); return $part; }
    function stream_eof() { return $this->text === ""; }
    function stream_stat() { return []; }
    function url_stat($path, $flags) { return []; }
}
stream_wrapper_register("var", "Dump");
set_error_handler(function ($n, $message) { echo "handler: $message\n"; return true; });
var_dump(rrd_restore("$dir/bad.xml", "$dir/bad.rrd"), rrd_restore("$dir/entity.xml", "$dir/again.rrd", ["-f"]));
$doc = new DOMDocument();
$doc->loadXML("<unclosed>");
$doc->load("var://x");
echo $doc->documentElement->textContent, "\n";
libxml_use_internal_errors(true);
rrd_restore("$dir/bad.xml", "$dir/bad.rrd");
$doc->loadXML("<unclosed>");
echo implode("", array_map(fn ($e) => "collected: " . $e->message, libxml_get_errors()));
');
?>
--EXPECT--
-- an entity loader that a stylesheet's import calls, restoring a dump with an entity
loader: inc.xsl
restore: true false
imported
-- after a restore, the engine's libxml handlers are back
bool(false)
bool(true)
handler: DOMDocument::loadXML(): Premature end of data in tag unclosed line 1 in Entity, line: 1
through the wrapper
collected: Premature end of data in tag unclosed line 1
