--TEST--
Inside a Fiber the vector librrd parses is measured against that fiber's own stack
--EXTENSIONS--
rrd
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
$dir = test_dir();
// In a process of its own, which memcheck does not follow: Debian's engine switches to a
// fiber's stack without telling valgrind. A crash shows as its exit status.
$script = <<<'PHP'
<?php
$db = $argv[1];
rrd_create($db, ['--start', 1700000000, '--step', 300, 'DS:value:GAUGE:600:U:U', 'RRA:AVERAGE:0.5:1:100000']);
$next = 1700000300;
// Far more values than any of these stacks takes (the main stack's limit is about 32,000):
// refused with the limit there; then a batch of exactly that many arguments (the file and
// the values) goes through.
$try = function (string $where, int $size) use ($db, &$next) {
    $refused = @rrd_update($db, array_fill(0, 60000, 'N:1'));
    preg_match('/at most (\d+) here/', error_get_last()['message'], $m);
    $limit = (int) $m[1];
    // What the module lets through on a stack of $size bytes: its usable part less 64 KiB,
    // 256 bytes an argument, less what the frames below this call already take.
    $fits = $limit <= ($size - 65536) / 256 && $limit >= ($size - 65536 - 65536) / 256;
    $times = range($next, $next + 300 * ($limit - 2), 300);
    $next += 300 * ($limit - 1);
    // The file counts: as many values as the limit are one argument too many, and the
    // message counts them as the limit does.
    $over = @rrd_update($db, array_map(fn ($t) => "$t:1", range($next, $next + 300 * ($limit - 1), 300)));
    $agrees = !$over && str_starts_with(error_get_last()['message'], ($limit + 1) . ' arguments')
        && str_contains(error_get_last()['message'], "(at most $limit here, counting the file's name");
    $stored = rrd_update($db, array_map(fn ($t) => "$t:1", $times)) && rrd_last($db) === end($times);
    printf("%s: %s, a limit %s that stack, %s, %s\n", $where, var_export($refused, true),
        $fits ? 'for' : "($limit) not for", $agrees ? 'one more refused' : 'one more: ' . var_export($over, true),
        $stored ? 'that many stored' : rrd_error());
};
$page = 4096;
foreach ([
    'the default fiber.stack_size' => ['', 2 << 20],
    'fiber.stack_size=256K' => ['256K', 256 << 10],
    'fiber.stack_size=100000 (rounded up to pages)' => ['100000', intdiv(100000 + $page - 1, $page) * $page],
] as $where => [$setting, $size]) {
    $setting === '' ? ini_restore('fiber.stack_size') : ini_set('fiber.stack_size', $setting);
    (new Fiber(fn () => $try($where, $size)))->start();
}

echo "-- a Fiber inside a Fiber, and the outer one after the inner has ended\n";
ini_set('fiber.stack_size', '1M');
$outer = new Fiber(function () use ($try) {
    ini_set('fiber.stack_size', '256K');
    $inner = new Fiber(function () use ($try) {
        $try('inner, 256K', 256 << 10);
        Fiber::suspend();
        $try('inner, resumed', 256 << 10);
    });
    $inner->start();
    $try('outer, 1M, inner suspended', 1 << 20);
    $inner->resume();
    $try('outer, 1M, inner ended', 1 << 20);
});
$outer->start();

echo "-- the main stack, as before: its own limit (8 MiB make about 32,000)\n";
$refused = @rrd_update($db, array_fill(0, 60000, 'N:1'));
preg_match('/at most (\d+) here/', error_get_last()['message'], $m);
var_dump($refused, $m[1] > (2 << 20) / 256);
PHP;
file_put_contents("$dir/fibers.php", $script);
passthru(php_with_module() . ' ' . escapeshellarg("$dir/fibers.php") . ' ' . escapeshellarg("$dir/db.rrd"), $status);
echo "exit status $status\n";
?>
--EXPECT--
the default fiber.stack_size: false, a limit for that stack, one more refused, that many stored
fiber.stack_size=256K: false, a limit for that stack, one more refused, that many stored
fiber.stack_size=100000 (rounded up to pages): false, a limit for that stack, one more refused, that many stored
-- a Fiber inside a Fiber, and the outer one after the inner has ended
inner, 256K: false, a limit for that stack, one more refused, that many stored
outer, 1M, inner suspended: false, a limit for that stack, one more refused, that many stored
inner, resumed: false, a limit for that stack, one more refused, that many stored
outer, 1M, inner ended: false, a limit for that stack, one more refused, that many stored
-- the main stack, as before: its own limit (8 MiB make about 32,000)
bool(false)
bool(true)
exit status 0
