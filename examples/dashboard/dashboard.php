<?php
// SPDX-License-Identifier: MIT
// What the router and the tests share: the folder of RRD files, how the tree under it is
// read (collectd's layout, Munin's, any other file) and how each graph is drawn and
// exported. Discovery reads names from the folder listings and headers with rrd_info;
// every path handed to librrd is one that a listing under the folder found, resolved
// inside it, with a name librrd reads as it is.

// With DASHBOARD_DAEMON, the tree of a store on another host, through its rrdcached.
require_once __DIR__ . '/remote_list.php';

// The time spans offered, in seconds; a span is offered where the archives reach back
// that far.
const RANGES = ['1h' => 3600, '6h' => 21600, '1d' => 86400, '2d' => 172800, '1w' => 604800,
    '1m' => 2678400, '1y' => 31622400];
const RANGE_DEFAULT = '1d';
// A span a visitor gives: at least ten seconds, at most ten years, within these times.
const SPAN_MIN = 10, SPAN_MAX = 315360000;
const TIME_MIN = 0, TIME_MAX = 4102444800; // 2100-01-01
// Seconds between reloads of the graphs a visitor may ask for.
const REFRESH = [5, 10, 30, 60, 300];

// Image sizes a visitor may ask for, in pixels: large enough for the axes and legend,
// small enough that one request cannot make librrd draw a huge canvas.
const WIDTH_MIN = 300, WIDTH_MAX = 1600, WIDTH_DEFAULT = 640;
const HEIGHT_MIN = 160, HEIGHT_MAX = 800, HEIGHT_DEFAULT = 260;

// How much of a tree is read: a folder deeper than this, or files past this number, are
// left out (and said so).
const MAX_DEPTH = 8, MAX_FILES = 20000;

// A legend with figures for a few series, names only for a dozen, none past that: the
// graph keeps its size, and librrd takes the legend's room from the drawing.
const SERIES_FIGURES = 6, SERIES_LEGEND = 12;

const PALETTE = ['#4e79a7', '#f28e2b', '#e15759', '#76b7b2', '#59a14f', '#edc948', '#b07aa1', '#ff9da7',
    '#9c755f', '#bab0ac'];
// Parts of a whole that stand for what is left, drawn light.
const RESTFUL = ['idle' => '#e3e3e3', 'free' => '#cfe8cf'];
// Data sources that are a direction: the second of each pair is drawn below the axis.
const MIRRORED = ['rx' => 'tx', 'in' => 'out', 'read' => 'write', 'down' => 'up'];

// collectd's types (types.db) that this page draws in their own way: the vertical label,
// base 1024 for sizes, stacked parts of a whole in their usual order, a scale (octets as
// bits), the range of the axis ("limits": its lower and upper end, "rigid": never wider),
// and "plain" figures: counts, times and shares whose fractions read better as they are
// than with a milli prefix ("129.03m" processes).
const COLLECTD_TYPES = [
    // A CPU's states add up to USER_HZ (100) jiffies a second, a little over at times.
    'cpu' => ['label' => 'jiffies per second', 'plain' => true, 'limits' => [0, 100], 'rigid' => true,
        'stack' => ['user', 'nice', 'system', 'softirq', 'interrupt', 'steal', 'wait', 'idle']],
    'percent' => ['label' => 'percent', 'plain' => true, 'limits' => [0, 100], 'rigid' => true,
        'stack' => ['user', 'nice', 'system', 'softirq', 'interrupt', 'steal', 'wait', 'idle', 'used', 'reserved', 'free']],
    'memory' => ['label' => 'bytes', 'base' => 1024, 'stack' => ['used', 'buffered', 'cached', 'slab_recl', 'slab_unrecl', 'free']],
    'df_complex' => ['label' => 'bytes', 'base' => 1024, 'stack' => ['used', 'reserved', 'free']],
    'df' => ['label' => 'bytes', 'base' => 1024, 'stack' => ['used', 'free']],
    'swap' => ['label' => 'bytes', 'base' => 1024, 'stack' => ['used', 'cached', 'free']],
    'ps_state' => ['label' => 'processes', 'plain' => true, 'stack' => ['running', 'sleeping', 'blocked', 'paging', 'stopped', 'zombies']],
    'load' => ['label' => 'load', 'plain' => true],
    'if_octets' => ['label' => 'bits per second', 'scale' => 8],
    'if_packets' => ['label' => 'packets per second'],
    'if_errors' => ['label' => 'errors per second', 'plain' => true],
    'if_dropped' => ['label' => 'drops per second', 'plain' => true],
    'disk_octets' => ['label' => 'bytes per second'],
    'disk_ops' => ['label' => 'operations per second'],
    'disk_merged' => ['label' => 'merged per second'],
    'disk_time' => ['label' => 'ms per operation', 'plain' => true],
    'disk_io_time' => ['label' => 'ms per second', 'plain' => true],
    'pending_operations' => ['label' => 'operations', 'plain' => true],
    'swap_io' => ['label' => 'pages per second'],
    'fork_rate' => ['label' => 'forks per second', 'plain' => true],
    'contextswitch' => ['label' => 'switches per second'],
    'entropy' => ['label' => 'bits'],
    'uptime' => ['label' => 'seconds'],
    'users' => ['label' => 'users', 'plain' => true],
    'irq' => ['label' => 'interrupts per second', 'plain' => true],
];

// A graph or folder no listing under the root found.
final class NotFound extends Exception
{
}

// The folder of the RRD files, from the environment of the process, as its real path.
function data_dir(): string
{
    if (remote_daemon() !== null) {
        return '.';
    }
    $dir = getenv('DASHBOARD_DATA');
    if ($dir === false || $dir === '') {
        throw new RuntimeException('DASHBOARD_DATA does not name the folder of the RRD files');
    }
    $real = @realpath($dir);
    if ($real === false || !@is_dir($real)) {
        throw new RuntimeException("DASHBOARD_DATA is not a folder: $dir");
    }
    return $real;
}

// librrd's messages name files by their paths, and the daemon that answered by its
// address: a visitor sees the files relative to the root and the daemon as "rrdcached".
function relative_message(string $root, string $message): string
{
    // One line: librrd's messages may end in a line break or hold one.
    $message = preg_replace('/\s+/', ' ', trim(str_replace("$root/", '', $message)));
    $daemon = getenv('RRDCACHED_ADDRESS');
    if ($daemon !== false && $daemon !== '') {
        $message = str_replace(["rrdcached@$daemon", $daemon], 'rrdcached', $message);
        if (str_starts_with($daemon, 'unix:')) {
            $message = str_replace(substr($daemon, strlen('unix:')), 'rrdcached', $message);
        }
    }
    return $message;
}

// Why a name is not handed to librrd, or null.
function name_refusal(string $name): ?string
{
    if (preg_match('/[\x00-\x1f\x7f]/', $name)) {
        return 'its name holds a control character: not opened';
    }
    if (str_contains($name, '%')) {
        return 'its name holds a "%", which librrd would read as a format directive: not opened';
    }
    if (str_contains($name, '\\')) {
        return 'its name holds a "\\", which librrd would read as an escape in a DEF: not opened';
    }
    return null;
}

// One folder under the root: its RRD files and its folders (by name, each folder with its
// real path), and what was refused, by path relative to the root. Hidden names are
// skipped, as is anything inside that is neither a folder nor an RRD file. A link is
// followed only when it resolves inside the root.
function list_folder(string $root, string $rel): array
{
    if (($daemon = remote_daemon()) !== null) {
        return remote_list_folder($daemon, $rel);
    }
    $path = $rel === '' ? $root : "$root/$rel";
    $listing = ['files' => [], 'folders' => [], 'refused' => []];
    $names = @scandir($path);
    if ($names === false) {
        // PHP's message names the folder by its path: the reason is what follows it.
        $reason = preg_replace('/^.*: /s', '', error_get_last()['message'] ?? 'no reason given');
        $listing['refused'][$rel === '' ? '.' : $rel] = "cannot be listed: $reason";
        return $listing;
    }
    foreach ($names as $name) {
        if ($name[0] === '.') {
            continue;
        }
        $named = $rel === '' ? $name : "$rel/$name";
        // What the listing names but cannot be resolved inside the root is a link out of it
        // or to nothing (open_basedir, where it is in force, resolves nothing outside).
        $real = @realpath("$path/$name");
        if ($real === false || ($real !== $root && !str_starts_with($real, "$root/"))) {
            $listing['refused'][$named] = 'a link that leads out of the folder or nowhere: not followed';
            continue;
        }
        $folder = @is_dir($real);
        if (!$folder && !(str_ends_with($name, '.rrd') && @is_file($real))) {
            continue;
        }
        if (($why = name_refusal($name)) !== null) {
            $listing['refused'][$named] = $why;
        } elseif ($folder) {
            $listing['folders'][$name] = $real;
        } else {
            $listing['files'][] = $name;
        }
    }
    return $listing;
}

// "plugin-instance" as collectd names a folder or a file: the part before the first "-"
// and the rest.
function split_instance(string $name): array
{
    $parts = explode('-', $name, 2);
    return [$parts[0], $parts[1] ?? ''];
}

// Munin's "HOST-PLUGIN": host names have dots and may have hyphens, plugin names have
// neither dots nor (mostly) hyphens, so the host ends at the first "-" after its last dot
// (at the first "-" when it has no dot).
function munin_split(string $name): ?array
{
    $dot = strrpos($name, '.');
    $hyphen = strpos($name, '-', $dot === false ? 0 : $dot);
    if ($hyphen === false || $hyphen === 0 || $hyphen === strlen($name) - 1) {
        return null;
    }
    return [substr($name, 0, $hyphen), substr($name, $hyphen + 1)];
}

// Where a file belongs, from its path relative to the root (the file's name last):
//   collectd  HOST/PLUGIN[-INSTANCE]/TYPE[-INSTANCE].rrd, one graph per plugin instance
//             and type, the type's instances together;
//   munin     DOMAIN/HOST-PLUGIN-FIELD-TYPE.rrd (TYPE one of g, d, c, a), one graph per
//             host and plugin, its fields together;
//   file      any other, one graph of all its data sources.
// "group" is the host (or the folder) a page shows; "section" the plugin (instance) a
// graph is shown under; "graph" the graph's name, which names the folder of its files;
// "part" what the file adds to the graph (type instance, field).
function classify(array $segments): array
{
    $n = count($segments);
    $name = substr($segments[$n - 1], 0, -strlen('.rrd'));
    $folder = array_slice($segments, 0, -1);
    if ($n >= 2 && preg_match('/^(.+)-([A-Za-z0-9_]+)-([gdca])$/D', $name, $m) && ($split = munin_split($m[1])) !== null) {
        [$host, $plugin] = $split;
        $group = implode('/', [...$folder, $host]);
        return ['kind' => 'munin', 'group' => $group, 'section' => $plugin,
            'graph' => 'munin:' . implode('/', [...$folder, "$host-$plugin"]), 'part' => $m[2],
            'title' => "$group: $plugin"];
    }
    if ($n >= 3) {
        [$plugin, $instance] = split_instance($segments[$n - 2]);
        [$type, $typeInstance] = split_instance($name);
        if (preg_match('/^\w+$/D', $plugin) && preg_match('/^\w+$/D', $type)) {
            $group = implode('/', array_slice($segments, 0, -2));
            return ['kind' => 'collectd', 'group' => $group, 'section' => $segments[$n - 2],
                'graph' => 'collectd:' . implode('/', [...$folder, $type]), 'part' => $typeInstance,
                'title' => "$group: " . trim("$plugin $instance") . ($type === $plugin ? '' : " $type"),
                'plugin' => $plugin, 'type' => $type];
        }
    }
    return ['kind' => 'file', 'group' => $folder ? implode('/', $folder) : '.', 'section' => '',
        'graph' => 'file:' . implode('/', $segments), 'part' => '', 'title' => implode('/', $segments)];
}

// The whole tree under the root: the files by relative path, each with its place
// (classify), and what was refused. A folder is not entered again on its own way down
// (a link to a folder it is in).
function discover(string $root): array
{
    $files = $refused = [];
    $queue = [['', [$root => true]]];
    while ($queue) {
        [$rel, $route] = array_shift($queue);
        $listing = list_folder($root, $rel);
        $refused += $listing['refused'];
        $segments = $rel === '' ? [] : explode('/', $rel);
        foreach ($listing['files'] as $name) {
            if (count($files) >= MAX_FILES) {
                $refused[$rel === '' ? '.' : $rel] = 'more than ' . MAX_FILES . ' files in the tree: the rest is left out';
                break 2;
            }
            $files[$rel === '' ? $name : "$rel/$name"] = classify([...$segments, $name]);
        }
        foreach ($listing['folders'] as $name => $real) {
            $named = $rel === '' ? $name : "$rel/$name";
            if (isset($route[$real])) {
                $refused[$named] = 'a link to a folder it is in: not followed';
            } elseif (count($route) >= MAX_DEPTH) {
                $refused[$named] = 'deeper than ' . MAX_DEPTH . ' folders: not read';
            } else {
                $queue[] = [$named, $route + [$real => true]];
            }
        }
    }
    return ['files' => $files, 'refused' => $refused];
}

// collectd's cpu plugin writes a folder per CPU (cpu-0, cpu-1, ...). Where a host has
// more than one, a graph of them all comes first: each state the average over the CPUs,
// from the same files. The files of such a graph, by type, from the places of a host's
// files; the graph's name is "cpus:HOST/TYPE".
function all_cpus(array $places): array
{
    $byType = $cpus = [];
    foreach ($places as $rel => $place) {
        if ($place['kind'] === 'collectd' && $place['plugin'] === 'cpu' && preg_match('/^cpu-\d+$/D', $place['section'])) {
            $byType[$place['type']][$rel] = $place;
            $cpus[$place['type']][$place['section']] = true;
        }
    }
    $graphs = [];
    foreach ($byType as $type => $entries) {
        $count = count($cpus[$type]);
        if ($count < 2) {
            continue;
        }
        foreach ($entries as $rel => $place) {
            $graphs[$type][$rel] = ['graph' => "cpus:{$place['group']}/$type", 'section' => 'cpu', 'all' => $count,
                'title' => "{$place['group']}: cpu, average of $count CPUs" . ($type === 'cpu' ? '' : " $type")] + $place;
        }
    }
    return $graphs;
}

// Whether a graph (read_graph) is one CPU's of a host whose page has the graph of them
// all, among that page's graphs by name.
function one_of_cpus(array $graph, array $graphs): bool
{
    return $graph['kind'] === 'collectd' && preg_match('/^cpu-\d+$/D', $graph['section'])
        && isset($graphs["cpus:{$graph['group']}/{$graph['type']}"]);
}

// The groups of a tree (hosts, folders) with their graphs, each graph with its files.
function groups(array $tree): array
{
    $groups = $hosts = [];
    foreach ($tree['files'] as $rel => $place) {
        $groups[$place['group']][$place['graph']][$rel] = $place;
        if ($place['kind'] === 'collectd') {
            $hosts[$place['group']][$rel] = $place;
        }
    }
    foreach ($hosts as $host => $places) {
        foreach (all_cpus($places) as $entries) {
            $groups[$host][reset($entries)['graph']] = $entries;
        }
    }
    uksort($groups, 'strnatcmp');
    foreach ($groups as &$graphs) {
        uksort($graphs, 'strnatcmp');
    }
    return $groups;
}

// The folder a graph's name names, and its files: the name must be one that discovery
// gives, each folder on the way one that the listing of its parent found, on the terms
// discovery follows it.
function find_graph(string $root, string $name): array
{
    if (!preg_match('/^(collectd|munin|file|cpus):(.+)$/sD', $name, $m)) {
        throw new NotFound("no graph named $name");
    }
    $segments = explode('/', $m[2]);
    if (count($segments) > MAX_DEPTH + 1 || in_array('', $segments, true)) {
        throw new NotFound("no graph named $name");
    }
    $folder = array_slice($segments, 0, -1);
    $rel = '';
    $route = [$root => true];
    foreach ($folder as $segment) {
        $real = list_folder($root, $rel)['folders'][$segment] ?? null;
        if ($real === null || isset($route[$real]) || count($route) >= MAX_DEPTH) {
            throw new NotFound("no graph named $name");
        }
        $route[$real] = true;
        $rel = $rel === '' ? $segment : "$rel/$segment";
    }
    $entries = [];
    if ($m[1] === 'cpus') {
        // The host's folder: the files of its CPUs' folders.
        $places = [];
        foreach (list_folder($root, $rel)['folders'] as $cpu => $real) {
            if (preg_match('/^cpu-\d+$/D', $cpu) && $rel !== '' && !isset($route[$real])) {
                foreach (list_folder($root, "$rel/$cpu")['files'] as $file) {
                    $places["$rel/$cpu/$file"] = classify([...$folder, $cpu, $file]);
                }
            }
        }
        foreach (all_cpus($places) as $graph) {
            if (reset($graph)['graph'] === $name) {
                $entries = $graph;
            }
        }
    } else {
        foreach (list_folder($root, $rel)['files'] as $file) {
            $place = classify([...$folder, $file]);
            if ($place['graph'] === $name) {
                $entries[$rel === '' ? $file : "$rel/$file"] = $place;
            }
        }
    }
    if (!$entries) {
        throw new NotFound("no graph named $name");
    }
    return $entries;
}

// librrd takes a shared lock on each file it reads and gives up at once while a writer
// (collectd's update of that file) holds it: such a read is tried again, a few times.
const LOCK_TRIES = 6;

// A librrd call that fails with false, or with an exception: [its result or false, the
// message: the module's warning when it refused the file before librrd read it, else
// librrd's]. $call returns the result or throws.
function librrd_read(callable $call): array
{
    for ($try = 1;; $try++) {
        try {
            error_clear_last();
            $result = @$call();
            $message = $result === false ? (error_get_last()['message'] ?? (string) rrd_error()) : '';
        } catch (ErrorException $e) {
            throw $e;
        } catch (Exception $e) {
            [$result, $message] = [false, $e->getMessage()];
        }
        if ($result !== false || $try === LOCK_TRIES || !str_contains($message, 'could not lock RRD')) {
            return [$result, $message];
        }
        usleep(10000 * $try);
    }
}

// A graph from its files as discovery placed them: each file's header (rrd_info), or the
// reason librrd could not read it. "last" is the latest update among them, "held" how far
// back the longest archive reaches, "step" the finest step.
function read_graph(string $root, string $name, array $entries): array
{
    $files = $failures = [];
    $last = $held = 0;
    $step = PHP_INT_MAX;
    foreach ($entries as $rel => $place) {
        [$info, $message] = librrd_read(fn () => rrd_info(librrd_file($root, $rel)));
        if ($info === false) {
            $failures[$rel] = relative_message($root, $message);
            continue;
        }
        $files[$rel] = ['place' => $place, 'info' => $info];
        $last = max($last, (int) $info['last_update']);
        $step = min($step, (int) $info['step']);
        for ($i = 0; isset($info["rra[$i].cf"]); $i++) {
            $held = max($held, (int) $info['step'] * (int) $info["rra[$i].pdp_per_row"] * (int) $info["rra[$i].rows"]);
        }
    }
    $place = reset($entries);
    return ['name' => $name, 'kind' => $place['kind'], 'group' => $place['group'], 'section' => $place['section'],
        'title' => $place['title'], 'type' => $place['type'] ?? null, 'all' => $place['all'] ?? 0, 'files' => $files,
        'failures' => $failures,
        'last' => $last, 'held' => $held, 'step' => $step === PHP_INT_MAX ? 0 : $step];
}

// The preset a page starts from: RANGE_DEFAULT where the data reach back that far, else the
// shortest preset offered that holds them all, so that a fresh folder's first minutes fill
// an hour rather than a sliver of a day. How far back they reach: the first known value of
// each graph's first file over RANGE_DEFAULT (at the archive librrd picks for it).
function starting_span(string $root, array $graphs, array $offered, int $last): string
{
    $choices = array_filter($offered, fn ($seconds) => $seconds <= RANGES[RANGE_DEFAULT]);
    if (!$choices || $last <= 0) {
        return isset($offered[RANGE_DEFAULT]) ? RANGE_DEFAULT : array_key_last($offered);
    }
    $longest = array_key_last($choices);
    $oldest = $last;
    foreach ($graphs as $graph) {
        $rel = array_key_first($graph['files']);
        if ($rel === null) {
            continue;
        }
        $cf = read_consolidation($graph['files'][$rel]['info']);
        [$data] = librrd_read(fn () => rrd_fetch(librrd_file($root, $rel), [$cf, '--start', (string) ($last - RANGES[$longest]),
            '--end', (string) $last]));
        if ($data === false) {
            continue;
        }
        foreach ($data['data'] as $values) {
            foreach ($values as $time => $value) {
                if (!is_nan($value)) {
                    $oldest = min($oldest, $time - $data['step']);
                    break;
                }
            }
        }
        // Values from the first row on: the data fill the longest choice.
        if ($oldest <= $data['start'] + $data['step']) {
            return $longest;
        }
    }
    foreach ($choices as $name => $seconds) {
        if ($last - $oldest <= $seconds) {
            return $name;
        }
    }
    return $longest;
}

function load_graph(string $root, string $name): array
{
    return read_graph($root, $name, find_graph($root, $name));
}

// A text librrd shows as it is: printable ASCII without "\" (an escape) or "%".
function label_text(string $text, int $length = 40): string
{
    $text = preg_replace('/[^A-Za-z0-9 _.,:;=+\/()\[\]#@&*!?<>\'"-]/', '_', $text);
    return strlen($text) > $length ? substr($text, 0, $length - 1) . '_' : $text;
}

// The same as a field of a graph element, where librrd splits at ":", reads "key=value"
// and takes a few words as flags.
function legend_text(string $text, int $length = 24): string
{
    $text = strtr(label_text($text, $length), ':=', '__');
    return in_array($text, ['STACK', 'strftime', 'dashes', 'valstrftime', 'valstrfduration', 'skipscale'], true)
        ? "{$text}_" : $text;
}

// A path as a DEF names it: librrd splits DEF fields at colons that are not escaped.
function def_path(string $file): string
{
    return str_replace(':', '\:', $file);
}

// The data sources of an rrd_info header, in their order, with their types.
function data_sources(array $info): array
{
    $sources = [];
    foreach ($info as $key => $value) {
        if (preg_match('/^ds\[(.+)\]\.index$/D', $key, $m)) {
            $sources[(int) $value] = [$m[1], (string) $info["ds[{$m[1]}].type"]];
        }
    }
    ksort($sources);
    return array_values($sources);
}

// The consolidation a graph reads from a file: the average where there is one.
function read_consolidation(array $info): string
{
    $functions = [];
    for ($i = 0; isset($info["rra[$i].cf"]); $i++) {
        $functions[] = (string) $info["rra[$i].cf"];
    }
    foreach (['AVERAGE', 'MAX', 'MIN', 'LAST'] as $cf) {
        if (in_array($cf, $functions, true)) {
            return $cf;
        }
    }
    return $functions[0] ?? 'AVERAGE';
}

// The series of a graph: one per data source of each file, with its legend, colour and
// style ("stack", "mirror": drawn below the axis), in drawing order.
function graph_series(array $graph): array
{
    $style = $graph['kind'] === 'collectd' ? (COLLECTD_TYPES[$graph['type']] ?? []) : [];
    $series = [];
    foreach ($graph['files'] as $rel => $file) {
        $sources = data_sources($file['info']);
        $part = $file['place']['part'];
        foreach ($sources as [$source, $type]) {
            // The name that tells the series apart: the data source where a file has
            // several (or a named one), the file's part otherwise.
            $own = count($sources) > 1 || ($source !== 'value' && $graph['kind'] !== 'munin');
            $role = $own ? $source : ($part !== '' ? $part : ($graph['type'] ?? $source));
            $legend = trim(($own && $part !== '' ? "$part " : '') . $role);
            $defs = [[$rel, $source, read_consolidation($file['info'])]];
            // The graph of all CPUs: one series per state, over each CPU's file of it.
            $key = $graph['all'] ? $legend : count($series);
            if (isset($series[$key])) {
                $series[$key]['defs'][] = $defs[0];
                continue;
            }
            $series[$key] = ['file' => $rel, 'source' => $source, 'defs' => $defs, 'rate' => $type !== 'GAUGE',
                'legend' => $legend, 'role' => $role, 'context' => $own ? $rel : $source];
        }
    }
    $series = array_values($series);
    $stack = $style['stack'] ?? null;
    usort($series, function ($a, $b) use ($stack) {
        if ($stack !== null) {
            $ia = array_search($a['role'], $stack, true);
            $ib = array_search($b['role'], $stack, true);
            if ($ia !== $ib) {
                return $ia === false ? 1 : ($ib === false ? -1 : $ia <=> $ib);
            }
        }
        return strnatcmp($a['legend'], $b['legend']);
    });
    $roles = [];
    foreach ($series as $s) {
        $roles[$s['context'] . "\0" . $s['role']] = true;
    }
    $partner = array_flip(MIRRORED);
    foreach ($series as $i => &$s) {
        $s['vname'] = "s$i";
        $s['stack'] = $stack !== null;
        $s['mirror'] = $stack === null && isset($partner[$s['role']]) && isset($roles[$s['context'] . "\0" . $partner[$s['role']]]);
        $s['colour'] = RESTFUL[$s['role']] ?? PALETTE[$i % count(PALETTE)];
    }
    return $series;
}

// The graph's vertical label and librrd's base for its units.
function graph_units(array $graph, array $series): array
{
    if ($graph['kind'] === 'collectd' && isset(COLLECTD_TYPES[$graph['type']])) {
        $style = COLLECTD_TYPES[$graph['type']];
        return [$style['label'], $style['base'] ?? 1000, $style['scale'] ?? 1];
    }
    $rates = array_filter($series, fn ($s) => $s['rate']);
    return [$rates && count($rates) === count($series) ? 'per second' : '', 1000, 1];
}

// DEF and CDEF lines that name each series' values (its vname: the average of its files'
// values, scaled; the vname and "n" negated, for a mirrored one), for a graph or an export.
function series_definitions(string $root, array $series, int $scale): array
{
    $lines = [];
    foreach ($series as $s) {
        $v = $s['vname'];
        if (count($s['defs']) === 1 && $scale === 1) {
            [$file, $source, $cf] = $s['defs'][0];
            $lines[] = "DEF:$v=" . def_path(librrd_file($root, $file)) . ":$source:$cf";
        } else {
            $rpn = [];
            foreach ($s['defs'] as $j => [$file, $source, $cf]) {
                $lines[] = "DEF:{$v}d$j=" . def_path(librrd_file($root, $file)) . ":$source:$cf";
                $rpn[] = $j === 0 ? "{$v}d$j" : "{$v}d$j,+";
            }
            if (count($s['defs']) > 1) {
                $rpn[] = count($s['defs']) . ',/';
            }
            if ($scale !== 1) {
                $rpn[] = "$scale,*";
            }
            $lines[] = "CDEF:$v=" . implode(',', $rpn);
        }
        if ($s['mirror']) {
            $lines[] = "CDEF:{$v}n=$v,-1,*";
        }
    }
    return $lines;
}

// The options of a graph from $start to $end, as a list of librrd arguments.
function graph_options(string $root, array $graph, int $start, int $end, int $width, int $height): array
{
    $series = graph_series($graph);
    [$label, $base, $scale] = graph_units($graph, $series);
    $options = ['--imgformat', 'PNG', '--full-size-mode', '--width', (string) $width, '--height', (string) $height,
        '--start', (string) $start, '--end', (string) $end,
        // Joined to their options, so that no text can be read as an option of its own.
        '--title=' . label_text($graph['title'], 80), '--vertical-label=' . label_text($label), '--base', (string) $base,
        '--slope-mode', '--border', '0', '--color', 'BACK#ffffff', '--color', 'CANVAS#ffffff'];
    $style = $graph['kind'] === 'collectd' ? (COLLECTD_TYPES[$graph['type']] ?? []) : [];
    // Parts of a whole from zero; shares from 0 to 100 whatever the data (a stack of
    // percentages that rounds past 100 does not stretch the axis to 120).
    [$lower, $upper] = $style['limits'] ?? [isset($style['stack']) ? 0 : null, null];
    if ($lower !== null) {
        array_push($options, '--lower-limit', (string) $lower);
    }
    if ($upper !== null) {
        array_push($options, '--upper-limit', (string) $upper);
    }
    if ($style['rigid'] ?? false) {
        $options[] = '--rigid';
    }
    // Plain figures: no prefix on the axis, none in the legend. A graph of gauges whose type
    // this page does not know is plain too (a load of 0.43, not 430m); rates keep their
    // prefixes, since they span orders of magnitude.
    $plain = $style ? ($style['plain'] ?? false) : !array_filter($series, fn ($s) => $s['rate']);
    if ($plain) {
        array_push($options, '--units-exponent', '0');
    }
    $figure = $plain ? '%8.2lf' : '%7.2lf%s';
    $count = count($series);
    if ($count > SERIES_LEGEND) {
        $options[] = '--no-legend';
    }
    $options = array_merge($options, series_definitions($root, $series, $scale));
    $pad = max(array_map(fn ($s) => strlen(legend_text($s['legend'])), $series) ?: [0]);
    $pairs = count(array_filter($series, fn ($s) => $s['mirror']));
    foreach ($series as $i => $s) {
        $v = $s['vname'];
        $legend = $count > SERIES_LEGEND ? '' : str_pad(legend_text($s['legend']), $pad);
        if ($s['stack']) {
            $options[] = "AREA:$v{$s['colour']}:$legend" . ($i > 0 ? ':STACK' : '');
        } elseif ($pairs === 1) {
            $options[] = 'AREA:' . ($s['mirror'] ? "{$v}n" : $v) . "{$s['colour']}aa:$legend";
        } else {
            $options[] = 'LINE' . ($count <= 3 ? '2' : '1') . ':' . ($s['mirror'] ? "{$v}n" : $v) . "{$s['colour']}:$legend";
        }
        if ($count <= SERIES_FIGURES) {
            array_push($options, "GPRINT:$v:LAST:now $figure", "GPRINT:$v:AVERAGE:avg $figure", "GPRINT:$v:MAX:max $figure\\l");
        }
    }
    if ($pairs > 0) {
        $options[] = 'HRULE:0#000000';
    }
    return $options;
}

// The options of the export behind a graph's JSON: the same series, unnegated.
function export_options(string $root, array $graph, int $start, int $end): array
{
    $series = graph_series($graph);
    [, , $scale] = graph_units($graph, $series);
    return array_merge(['--start', (string) $start, '--end', (string) $end], series_definitions($root, $series, $scale),
        array_map(fn ($s) => "XPORT:{$s['vname']}:" . legend_text($s['legend'], 40), $series));
}

// The time zone librrd draws in: TZ as the process has it, a valid name or UTC. PHP's
// own clock is set to the same, so that the page's times are the graphs'.
function time_zone(): DateTimeZone
{
    $name = getenv('TZ');
    try {
        $zone = new DateTimeZone($name === false || $name === '' ? 'UTC' : ltrim($name, ':'));
    } catch (Exception) {
        $zone = new DateTimeZone('UTC');
    }
    if ($name !== $zone->getName()) {
        putenv('TZ=' . $zone->getName());
    }
    date_default_timezone_set($zone->getName());
    return $zone;
}
