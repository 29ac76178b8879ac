--TEST--
The manual's examples (docs/*.md) run and print what the manual shows
--EXTENSIONS--
rrd
--SKIPIF--
<?php
foreach (['rrdtool', 'rrdcached'] as $program) {
    if (trim((string) shell_exec("command -v $program")) === '') {
        die("skip needs the $program program (Debian: $program)");
    }
}
?>
--INI--
; memcheck reads the JIT's vector loads past a subject's end as invalid reads
pcre.jit=0
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
// Each ```php block is followed by the ```text block of what it prints; there %s stands
// for any text on one line (a version, a temporary path). Each example runs in a fresh
// engine with the module, in a folder of its own.
$pages = glob(dirname(__DIR__, 2) . '/docs/*.md');
$n = 0;
foreach ($pages as $page) {
    $text = file_get_contents($page);
    preg_match_all('~^```php\n(.*?)^```\n(?:\s*\n)*(?:[^`\n][^\n]*\n(?:\s*\n)*)?(?:^```text\n(.*?)^```\n)?~ms', $text, $examples, PREG_SET_ORDER);
    $failures = [];
    foreach ($examples as $k => $example) {
        $work = test_dir() . '/example' . $n++;
        mkdir($work);
        file_put_contents("$work/example.php", $example[1]);
        if (!isset($example[2])) {
            $failures[] = "example " . ($k + 1) . " shows no output";
            continue;
        }
        $process = proc_open(php_with_module() . ' -d display_errors=1 -d error_reporting=-1 -d html_errors=0 example.php',
            [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes, $work);
        $out = stream_get_contents($pipes[1]);
        proc_close($process);
        $pattern = '~^' . str_replace('%s', '[^\n]*', preg_quote($example[2], '~')) . '$~s';
        if (!preg_match($pattern, $out)) {
            $failures[] = "example " . ($k + 1) . " printed:\n$out\ninstead of:\n$example[2]";
        }
    }
    printf("%s: examples %d%s\n", basename($page), count($examples), $failures ? ", failed:\n" . implode("\n", $failures) : '');
}
?>
--EXPECT--
README.md: examples 0
RRDCreator.md: examples 2
RRDGraph.md: examples 2
RRDUpdater.md: examples 1
notes.md: examples 1
recipes.md: examples 3
remote-store.md: examples 1
rrd_create.md: examples 1
rrd_error.md: examples 1
rrd_fetch.md: examples 1
rrd_first.md: examples 1
rrd_graph.md: examples 1
rrd_info.md: examples 1
rrd_last.md: examples 1
rrd_lastupdate.md: examples 1
rrd_restore.md: examples 1
rrd_tune.md: examples 1
rrd_update.md: examples 1
rrd_version.md: examples 1
rrd_xport.md: examples 1
