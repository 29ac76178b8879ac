<?php
// SPDX-License-Identifier: MIT
// The series the browser read from the dashboard's JSON endpoint against what the rrdtool
// program exports over the same span: for the graphs named below, from definitions written
// here (the file, data source, consolidation and scale each legend must stand for); for
// the others, from the dashboard's own. With the demonstration data, also what the
// collector simulates, and the current-values page against `rrdtool lastupdate` (a
// gauge's value) and `rrdtool fetch` (a rate's last known value). Prints
// one line per difference; exits 1 if there is any.
//
//   DASHBOARD_DATA=folder php compare.php OUTPUT-FOLDER

require __DIR__ . '/../../examples/dashboard/dashboard.php';

// By graph: the export elements, "{root}" for the folder.
const OWN_DEFINITIONS = [
    'collectd:alpha/load/load' => ['DEF:s={root}/alpha/load/load.rrd:shortterm:AVERAGE',
        'DEF:m={root}/alpha/load/load.rrd:midterm:AVERAGE', 'DEF:l={root}/alpha/load/load.rrd:longterm:AVERAGE',
        'XPORT:s:shortterm', 'XPORT:m:midterm', 'XPORT:l:longterm'],
    // Written through rrdcached: the program asks it to write out the file first.
    'collectd:beta/load/load' => ['DEF:s={root}/beta/load/load.rrd:shortterm:AVERAGE',
        'DEF:m={root}/beta/load/load.rrd:midterm:AVERAGE', 'DEF:l={root}/beta/load/load.rrd:longterm:AVERAGE',
        'XPORT:s:shortterm', 'XPORT:m:midterm', 'XPORT:l:longterm'],
    // Octets as bits.
    'collectd:alpha/interface-lo/if_octets' => ['DEF:r={root}/alpha/interface-lo/if_octets.rrd:rx:AVERAGE',
        'DEF:t={root}/alpha/interface-lo/if_octets.rrd:tx:AVERAGE', 'CDEF:rb=r,8,*', 'CDEF:tb=t,8,*',
        'XPORT:rb:rx', 'XPORT:tb:tx'],
    // Munin: a file per field, the one data source "42".
    'munin:example.org/web-1.example.org-if_eth0' => ['DEF:d={root}/example.org/web-1.example.org-if_eth0-down-d.rrd:42:AVERAGE',
        'DEF:u={root}/example.org/web-1.example.org-if_eth0-up-d.rrd:42:AVERAGE', 'XPORT:d:down', 'XPORT:u:up'],
];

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
$root = data_dir();
$differences = [];
$compared = $values = 0;
foreach (glob("$out/json/*.json") as $file) {
    $json = json_decode(file_get_contents($file), true, 512, JSON_THROW_ON_ERROR);
    $name = basename($file);
    $span = ['--start', (string) $json['span']['start'], '--end', (string) $json['span']['end']];
    $definitions = isset(OWN_DEFINITIONS[$json['graph']])
        // A ":" in the folder's path is escaped, as in any DEF.
        ? array_merge($span, str_replace('{root}', str_replace(':', '\:', $root), OWN_DEFINITIONS[$json['graph']]))
        : export_options($root, load_graph($root, $json['graph']), $json['span']['start'], $json['span']['end']);
    $xml = rrdtool(array_merge(['xport', '--showtime'], $definitions));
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
    // Columns by legend: the order is the dashboard's to choose.
    $ours = array_column($json['columns'], 'legend');
    if (count($ours) !== count($legends) || array_diff($legends, $ours)) {
        $differences[] = "$name: legends " . json_encode($ours) . ', rrdtool says ' . json_encode($legends);
        continue;
    }
    foreach ($json['columns'] as $column) {
        $c = array_search($column['legend'], $legends, true);
        if (count($column['data']) !== count($rows)) {
            $differences[] = "$name: {$column['legend']} has " . count($column['data']) . ' rows, rrdtool ' . count($rows);
            continue;
        }
        foreach ($rows as $r => $row) {
            [$time, $value] = $column['data'][$r];
            if ($time !== (int) $row['t'] || !same_value($value === null ? null : (float) $value, $row['v'][$c])) {
                $differences[] = "$name: {$column['legend']} row $r: " . json_encode([$time, $value]) . ", rrdtool says {$row['t']} {$row['v'][$c]}";
            }
            $values++;
        }
        // A series of the data collected, not of gaps only.
        if (!array_filter(array_column($column['data'], 1), fn ($v) => $v !== null)) {
            $differences[] = "$name: {$column['legend']} has no known value";
        }
    }
    $compared++;
}
if ($compared === 0) {
    $differences[] = 'no JSON series to compare';
}

// The demonstration data: what the collector simulates shows in the two days' series: the
// 32-bit traffic counter wraps without a spike, the packet counter's reset gives no
// negative or huge rate, the temperature sensor's outage is a gap of two hours.
if (is_file("$out/json/traffic-2d.json")) {
    $series = function ($graph, $legend) use ($out) {
        $columns = json_decode(file_get_contents("$out/json/$graph-2d.json"), true)['columns'];
        return $columns[array_search($legend, array_column($columns, 'legend'), true)]['data'];
    };
    $known = fn ($points) => array_filter(array_column($points, 1), fn ($v) => $v !== null);
    foreach ([['traffic', 'in', 0, 2e7], ['traffic', 'out', 0, 2e7], ['packets', 'packets', 0, 1e5]] as [$graph, $legend, $min, $max]) {
        $range = $known($series($graph, $legend));
        if (!$range || min($range) < $min || max($range) > $max) {
            $differences[] = "$graph-2d $legend: values from " . min($range ?: [NAN]) . ' to ' . max($range ?: [NAN])
                . ", expected within $min to $max";
        }
    }
    foreach (['cpu', 'board'] as $legend) {
        $gap = $previous = 0;
        foreach ($series('temperature', $legend) as [$time, $value]) {
            if ($value !== null) {
                $gap = $previous ? max($gap, $time - $previous) : 0;
                $previous = $time;
            }
        }
        if ($gap < 7200 || $gap > 7200 + 1800) {
            $differences[] = "temperature-2d $legend: longest gap $gap s, expected the two hours' outage";
        }
    }
}

// `rrdtool lastupdate`: a line of names, a blank line, "time: value value ...". A rate's
// value is the last known one of `rrdtool fetch` at the file's step up to that time (the
// same layout, "nan" for unknown), to six digits.
$databases = 0;
if (is_file("$out/current.json")) {
    $current = json_decode(file_get_contents("$out/current.json"), true, 512, JSON_THROW_ON_ERROR);
    foreach ($current as $rel => $shown) {
        $lines = explode("\n", trim(rrdtool(['lastupdate', "$root/$rel"])));
        $names = preg_split('/\s+/', trim($lines[0]));
        [$time, $texts] = explode(': ', end($lines), 2);
        $expected = array_combine($names, explode(' ', $texts));
        preg_match('/^step = (\d+)$/m', rrdtool(['info', "$root/$rel"]), $m);
        $fetched = explode("\n", trim(rrdtool(['fetch', "$root/$rel", 'AVERAGE', '-r', $m[1], '-s', (string) ($time - 10 * $m[1]),
            '-e', (string) $time])));
        $columns = preg_split('/\s+/', trim($fetched[0]));
        foreach ($shown['types'] as $source => $type) {
            if ($type === 'GAUGE') {
                $ok = ($shown['values'][$source] ?? null) === ($expected[$source] ?? false);
            } else {
                $rate = null;
                foreach (array_slice($fetched, 2) as $line) {
                    $value = preg_split('/\s+/', trim(explode(':', $line, 2)[1]))[array_search($source, $columns, true)];
                    $rate = $value === 'nan' || $value === '-nan' ? $rate : (float) $value;
                }
                $expected[$source] = $rate;
                $value = (float) ($shown['values'][$source] ?? 'NAN');
                $ok = $rate !== null && abs($value - $rate) <= 1e-5 * max(1.0, abs($rate));
            }
            if (!$ok) {
                $differences[] = "current $rel $source ($type): " . json_encode($shown['values'][$source] ?? null)
                    . ', rrdtool says ' . json_encode($expected[$source] ?? null);
            }
        }
        if ($shown['last_update'] !== (int) $time || array_keys($shown['values']) != $names) {
            $differences[] = "current $rel: " . json_encode($shown) . ", rrdtool says $time: " . json_encode($names);
        }
        $databases++;
    }
}

foreach ($differences as $difference) {
    echo "compare: $difference\n";
}
printf("compare: %d JSON series (%d values) against rrdtool xport, %d files against rrdtool lastupdate and fetch: %d differences\n",
    $compared, $values, $databases, count($differences));
exit($differences ? 1 : 0);
