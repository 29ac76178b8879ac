--TEST--
Info list keys as the engine's own arrays hold them: each found by lookup, in list order, whatever their length, bytes and likeness to the key before
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start();
$png = test_dir() . '/g.png';
touch($png);

// A stand-in token for the text (tests/standin/standin.cpp); "\0" alone is the empty key.
function token(string $text): string
{
    return $text === '' ? '\0' : strtr($text, ['\\' => '\\\\', ' ' => '\s', "\n" => '\n', "\t" => '\t']);
}

$grown = array_map(fn ($n) => substr('rra[12].cdp_prep[345].unknown_datapoints', 0, $n), range(0, 40));
$high = [];
foreach (range(0, 26) as $at) {
    $high[] = substr_replace('ds[source_named].minimal_hb', "\xE9", $at, 1);
    $high[] = substr_replace('ds[source_named].minimal_hb', "\x80\xFF", $at, 2);
}
$long = str_repeat('legend[0]-', 30);
$cases = [
    'growing a byte at a time, 0 to 40 bytes' => $grown,
    'shrinking a byte at a time' => array_reverse($grown),
    'bytes 0x80 and above at each place' => $high,
    'a word changed: the first, a middle one, the last, the tail' => ['rra[0].cdp_prep[0].value',
        'rrb[0].cdp_prep[0].value', 'rra[0].cdp_prep[0].value', 'rra[0].cdpXprep[0].value',
        'rra[0].cdp_prep[0].valuf', 'rra[0].cdp_prep[0].value.', 'rra[0].cdp_prep[0].valu'],
    'spaces, tabs and newlines' => ["step one", "two\twords", "three\nlines of text", ' '],
    'past 256 bytes and beside such a key' => [$long, $long . 'x', substr($long, 0, 100), $long . 'x'],
    'keys that read as integers, and some that do not' => ['0', '12', '-3', '007', '-0', '9223372036854775807',
        '9223372036854775808', '1e3', ' 1', '12345678901'],
    'keys repeated after others like them' => ['ds[a].value', 'ds[a].value_x', 'ds[b].value', 'ds[a].value',
        'rra[1].cdp_prep[2].value', 'rra[1].cdp_prep[2].valuf', 'rra[1].cdp_prep[2].value', '12', '12'],
];
$cases['all of them in one list'] = array_merge(...array_values($cases));

foreach ($cases as $label => $keys) {
    foreach (['rrd_info', 'rrd_graph_v'] as $command) {
        $script = ["$command return 0"];
        // The same array as PHP builds it: a repeated key keeps its place and takes the
        // later value; integer-like keys become integers.
        $expected = [];
        foreach ($keys as $i => $key) {
            $script[] = "$command node " . token($key) . " 3 $i";
            $expected[$key] = $i;
        }
        standin_script($script);
        if ($command === 'rrd_info') {
            $info = rrd_info('db.rrd');
        } else {
            $graph = new RRDGraph($png);
            $graph->setOptions(['--start', 1]);
            $info = $graph->saveVerbose();
        }
        $faults = [];
        foreach ($expected as $key => $value) {
            if (!array_key_exists($key, $info) || $info[$key] !== $value) {
                $faults[] = json_encode((string) $key, JSON_INVALID_UTF8_SUBSTITUTE) . ' not found by lookup';
            }
        }
        if (array_keys($info) !== array_keys($expected)) {
            $faults[] = 'keys not in list order, or not of the engine\'s types';
        }
        printf("%s, %s: %d entries%s\n", $label, $command, count($info), $faults ? ': ' . implode('; ', $faults) : '');
    }
}
?>
--EXPECT--
growing a byte at a time, 0 to 40 bytes, rrd_info: 41 entries
growing a byte at a time, 0 to 40 bytes, rrd_graph_v: 41 entries
shrinking a byte at a time, rrd_info: 41 entries
shrinking a byte at a time, rrd_graph_v: 41 entries
bytes 0x80 and above at each place, rrd_info: 54 entries
bytes 0x80 and above at each place, rrd_graph_v: 54 entries
a word changed: the first, a middle one, the last, the tail, rrd_info: 6 entries
a word changed: the first, a middle one, the last, the tail, rrd_graph_v: 6 entries
spaces, tabs and newlines, rrd_info: 4 entries
spaces, tabs and newlines, rrd_graph_v: 4 entries
past 256 bytes and beside such a key, rrd_info: 3 entries
past 256 bytes and beside such a key, rrd_graph_v: 3 entries
keys that read as integers, and some that do not, rrd_info: 10 entries
keys that read as integers, and some that do not, rrd_graph_v: 10 entries
keys repeated after others like them, rrd_info: 6 entries
keys repeated after others like them, rrd_graph_v: 6 entries
all of them in one list, rrd_info: 123 entries
all of them in one list, rrd_graph_v: 123 entries
