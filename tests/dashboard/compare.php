<?php
// SPDX-License-Identifier: MIT
// The series the browser read from the dashboard's JSON endpoint against what the rrdtool
// program exports for the same definitions, and the current-values page against
// `rrdtool lastupdate`. Prints one line per difference; exits 1 if there is any.
//
//   DASHBOARD_DATA=folder php compare.php OUTPUT-FOLDER

require __DIR__ . '/../../examples/dashboard/dashboard.php';

// The rrdtool program's output, arguments passed as they are (no shell).
function rrdtool(array $arguments): string
{
    $process = proc_open(array_merge(['rrdtool'], $arguments), [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
    $out = stream_get_contents($pipes[1]);
    $err = stream_get_contents($pipes[2]);
    if (proc_close($process) !== 0) {
        throw new RuntimeException('rrdtool ' . $arguments[0] . ': ' . trim($err));
    }
    return $out;
}

// librrd's XML keeps eleven significant digits of each value.
function same_value(?float $ours, string $theirs): bool
{
    if ($theirs === 'NaN') {
        return $ours === null;
    }
    $theirs = (float) $theirs;
    return $ours !== null && abs($ours - $theirs) <= 1e-10 * max(abs($ours), abs($theirs));
}

$out = $argv[1];
$differences = [];
$compared = $values = 0;
foreach (glob("$out/json/*.json") as $file) {
    $json = json_decode(file_get_contents($file), true, 512, JSON_THROW_ON_ERROR);
    $name = basename($file);
    $end = (int) trim(rrdtool(['last', database_file($json['graph'])]));
    $xml = rrdtool(array_merge(['xport', '--showtime'], export_options($json['graph'], $json['range'], $end)));
    foreach (['start', 'end', 'step'] as $key) {
        preg_match("~<$key>(\\d+)</$key>~", $xml, $m);
        if ((int) $m[1] !== $json[$key]) {
            $differences[] = "$name: $key {$json[$key]}, rrdtool says {$m[1]}";
        }
    }
    // The texts are the bytes librrd was given, whatever encoding the XML declares.
    preg_match_all('~<entry>(.*?)</entry>~', $xml, $m);
    $legends = array_map(fn ($e) => html_entity_decode($e, ENT_QUOTES | ENT_XML1, 'UTF-8'), $m[1]);
    preg_match_all('~<row><t>(\\d+)</t>(.*?)</row>~', $xml, $m, PREG_SET_ORDER);
    $rows = array_map(function ($row) {
        preg_match_all('~<v>(.*?)</v>~', $row[2], $v);
        return ['t' => $row[1], 'v' => $v[1]];
    }, $m);
    if ($legends !== array_column($json['columns'], 'legend')) {
        $differences[] = "$name: legends " . json_encode(array_column($json['columns'], 'legend'))
            . ', rrdtool says ' . json_encode($legends);
    }
    foreach ($json['columns'] as $c => $column) {
        if (count($column['data']) !== count($rows)) {
            $differences[] = "$name: column $c has " . count($column['data']) . ' rows, rrdtool ' . count($rows);
            continue;
        }
        foreach ($rows as $r => $row) {
            [$time, $value] = $column['data'][$r];
            if ($time !== (int) $row['t'] || !same_value($value === null ? null : (float) $value, $row['v'][$c])) {
                $differences[] = "$name: column $c row $r: " . json_encode([$time, $value]) . ", rrdtool says {$row['t']} {$row['v'][$c]}";
            }
            $values++;
        }
    }
    $compared++;
}
// What the collector simulates shows in the two days' series: the 32-bit traffic counter
// wraps without a spike, the packet counter's reset gives no negative or huge rate, the
// temperature sensor's outage is a gap of two hours.
$series = fn ($graph, $c) => json_decode(file_get_contents("$out/json/$graph-2d.json"), true)['columns'][$c]['data'];
$known = fn ($points) => array_filter(array_column($points, 1), fn ($v) => $v !== null);
foreach ([['traffic', 0, 0, 2e8], ['traffic', 1, 0, 2e8], ['packets', 0, 0, 1e5]] as [$graph, $c, $min, $max]) {
    $range = $known($series($graph, $c));
    if (!$range || min($range) < $min || max($range) > $max) {
        $differences[] = "$graph-2d column $c: values from " . min($range ?: [NAN]) . ' to ' . max($range ?: [NAN])
            . ", expected within $min to $max";
    }
}
foreach ([0, 1] as $c) {
    $gap = $previous = 0;
    foreach ($series('temperature', $c) as [$time, $value]) {
        if ($value !== null) {
            $gap = $previous ? max($gap, $time - $previous) : 0;
            $previous = $time;
        }
    }
    if ($gap < 7200 || $gap > 7200 + 1800) {
        $differences[] = "temperature-2d column $c: longest gap $gap s, expected the two hours' outage";
    }
}

if ($compared === 0) {
    $differences[] = 'no JSON series to compare';
}

// `rrdtool lastupdate`: a line of names, a blank line, "time: value value ...".
$current = json_decode(file_get_contents("$out/current.json"), true, 512, JSON_THROW_ON_ERROR);
foreach (array_keys(DATABASES) as $database) {
    $lines = explode("\n", trim(rrdtool(['lastupdate', database_file($database)])));
    $names = preg_split('/\s+/', trim($lines[0]));
    [$time, $texts] = explode(': ', end($lines), 2);
    $expected = ['last_update' => (int) $time, 'values' => array_combine($names, explode(' ', $texts))];
    if (($current[$database] ?? null) !== $expected) {
        $differences[] = "current $database: " . json_encode($current[$database] ?? null) . ', rrdtool says ' . json_encode($expected);
    }
}

foreach ($differences as $difference) {
    echo "compare: $difference\n";
}
printf("compare: %d JSON series (%d values) against rrdtool xport, %d databases against rrdtool lastupdate: %d differences\n",
    $compared, $values, count(DATABASES), count($differences));
exit($differences ? 1 : 0);
