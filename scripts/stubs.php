<?php
// SPDX-License-Identifier: MIT
// Makes stubs/rrd.php, the IDE and static-analysis stubs, of the engine's stubs
// (rrd.stub.php, classes/*.stub.php): their declarations and doc comments, less what only
// gen_stub reads. `--check` changes nothing and fails when stubs/rrd.php differs.
//   php scripts/stubs.php [--check]

$root = dirname(__DIR__);
$classes = array_map(fn ($path) => 'classes/' . basename($path), glob("$root/classes/*.stub.php"));
sort($classes);
$sources = ['rrd.stub.php', ...$classes];
$target = 'stubs/rrd.php';

function fail(string $message): never
{
    fwrite(STDERR, "stubs.php: $message\n");
    exit(1);
}

// A doc comment as IDEs should read it: without gen_stub's class tag, and with the type of
// a "@phpstan-param" (the generic types gen_stub's reader refuses in @param) as the type of
// its parameter's @param.
function ide_doc_comment(string $comment, string $where): string
{
    $lines = explode("\n", $comment);
    $count = count($lines);
    $generic = [];
    foreach ($lines as $i => $line) {
        if (preg_match('/^\s*\* @phpstan-param\s+(.+?)\s+\$(\w+)\s*$/', $line, $m)) {
            $generic[$m[2]] = $m[1];
            unset($lines[$i]);
        } elseif (preg_match('/^\s*\* @not-serializable\s*$/', $line)) {
            unset($lines[$i]);
        }
    }
    foreach ($lines as $i => $line) {
        if (preg_match('/^(\s*\* @param\s+)\S+(\s+\$(\w+)\b.*)$/', $line, $m) && isset($generic[$m[3]])) {
            $lines[$i] = $m[1] . $generic[$m[3]] . $m[2];
            unset($generic[$m[3]]);
        }
    }
    if ($generic) {
        fail("$where: @phpstan-param without its @param: $" . implode(', $', array_keys($generic)));
    }
    $lines = array_values($lines);
    // A tag removed last leaves the blank line that stood before it.
    $last = count($lines) - 2;
    if (count($lines) < $count && $last > 0 && trim($lines[$last]) === '*') {
        array_splice($lines, $last, 1);
    }
    return implode("\n", $lines);
}

$parts = [<<<'PHP'
<?php
// SPDX-License-Identifier: MIT
// The rrd extension's functions and classes for IDEs and static analysers (PhpStorm,
// PHPStan, Psalm). Never loaded: the extension defines these names. The types are doc
// types only, as in the extension's own arg info; the manual is docs/.
// Made by scripts/stubs.php of rrd.stub.php and classes/*.stub.php: edit those.
PHP];
foreach ($sources as $source) {
    $text = file_get_contents("$root/$source");
    if ($text === false) {
        fail("cannot read $source");
    }
    // The opening tag and the file's own doc comment (licence, what is generated of the
    // file, gen_stub's file tags), then the declarations.
    if (!preg_match('~\A<\?php\s+/\*\*(?:(?!\*/).)*@generate-[a-z-]+(?:(?!\*/).)*\*/\s+(.*?)\s*\z~s', $text, $m)) {
        fail("$source does not begin with <?php and a doc comment with gen_stub's @generate- tag");
    }
    $parts[] = preg_replace_callback('~/\*\*.*?\*/~s', fn ($c) => ide_doc_comment($c[0], $source), $m[1]);
}
$made = implode("\n\n", $parts) . "\n";

if (($argv[1] ?? '') === '--check') {
    if (file_get_contents("$root/$target") === $made) {
        exit(0);
    }
    $scratch = tempnam(sys_get_temp_dir(), 'stubs');
    file_put_contents($scratch, $made);
    passthru('diff -u ' . escapeshellarg("$root/$target") . ' ' . escapeshellarg($scratch));
    unlink($scratch);
    fail("$target is not what the engine's stubs make: run php scripts/stubs.php");
}
if (isset($argv[1])) {
    fail("usage: php scripts/stubs.php [--check]");
}
file_put_contents("$root/$target", $made);
