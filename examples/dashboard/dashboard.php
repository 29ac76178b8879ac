<?php
// SPDX-License-Identifier: MIT
// What the collector and the front share: where the databases live, which graphs exist
// and how each one is drawn and exported. Nothing here calls librrd.

const STEP = 60;

// The time spans a visitor may choose, in seconds.
const RANGES = ['1h' => 3600, '6h' => 21600, '1d' => 86400, '2d' => 172800, '1w' => 604800];

// Image sizes a visitor may ask for, in pixels: large enough for the axes and legend,
// small enough that one request cannot make librrd draw a huge canvas.
const WIDTH_MIN = 300, WIDTH_MAX = 1600, WIDTH_DEFAULT = 640;
const HEIGHT_MIN = 160, HEIGHT_MAX = 800, HEIGHT_DEFAULT = 260;

// The databases the collector makes: their data sources and archives (one minute for two
// days, half-hour averages and maxima for a week).
const DATABASES = [
    'cpu' => ['load:GAUGE:120:0:U'],
    'traffic' => ['in:COUNTER:120:0:1250000000', 'out:COUNTER:120:0:1250000000'],
    'packets' => ['packets:DERIVE:120:0:U'],
    'temperature' => ['cpu:GAUGE:120:-20:120', 'board:GAUGE:120:-20:120'],
];
const ARCHIVES = ['AVERAGE:0.5:1:2880', 'MAX:0.5:1:2880', 'AVERAGE:0.5:30:336', 'MAX:0.5:30:336'];

// The graphs: each reads one database. "defs" name the series, "draw" the graph elements,
// "export" the series the JSON endpoint returns. The file is written as {file}.
const GRAPHS = [
    'cpu' => [
        'title' => 'CPU load',
        'label' => 'load',
        'defs' => ['DEF:load={file}:load:AVERAGE', 'DEF:peak={file}:load:MAX'],
        'draw' => ['AREA:load#4e79a7aa:load average', 'GPRINT:load:LAST:now %.2lf', 'GPRINT:load:AVERAGE:avg %.2lf',
            'LINE1:peak#e15759:peak', 'GPRINT:peak:MAX:max %.2lf\l'],
        'export' => ['XPORT:load:load average', 'XPORT:peak:peak'],
    ],
    'traffic' => [
        'title' => 'Traffic',
        'label' => 'bits per second',
        'defs' => ['DEF:in={file}:in:AVERAGE', 'DEF:out={file}:out:AVERAGE', 'CDEF:inbits=in,8,*', 'CDEF:outbits=out,8,*'],
        // Outbound drawn below the axis.
        'draw' => ['CDEF:below=outbits,-1,*', 'AREA:inbits#59a14f:in ', 'GPRINT:inbits:AVERAGE:avg %5.1lf %sb/s',
            'GPRINT:inbits:MAX:max %5.1lf %sb/s\l', 'AREA:below#4e79a7:out', 'GPRINT:outbits:AVERAGE:avg %5.1lf %sb/s',
            'GPRINT:outbits:MAX:max %5.1lf %sb/s\l', 'HRULE:0#000000'],
        'export' => ['XPORT:inbits:in (bit/s)', 'XPORT:outbits:out (bit/s)'],
    ],
    'packets' => [
        'title' => 'Packets',
        'label' => 'packets per second',
        'defs' => ['DEF:packets={file}:packets:AVERAGE'],
        'draw' => ['LINE2:packets#f28e2b:packets', 'GPRINT:packets:AVERAGE:avg %.0lf/s', 'GPRINT:packets:MAX:max %.0lf/s\l'],
        'export' => ['XPORT:packets:packets/s'],
    ],
    'temperature' => [
        'title' => 'Temperatures',
        'label' => '°C',
        'defs' => ['DEF:cpu={file}:cpu:AVERAGE', 'DEF:board={file}:board:AVERAGE'],
        'draw' => ['LINE2:cpu#e15759:CPU', 'GPRINT:cpu:LAST:now %.1lf °C', 'GPRINT:cpu:MAX:max %.1lf °C\l',
            'LINE2:board#76b7b2:board', 'GPRINT:board:LAST:now %.1lf °C', 'GPRINT:board:MAX:max %.1lf °C\l'],
        'export' => ['XPORT:cpu:CPU (°C)', 'XPORT:board:board (°C)'],
    ],
];

// The folder of the databases, from the environment of the process.
function data_dir(): string
{
    $dir = getenv('DASHBOARD_DATA');
    if ($dir === false || $dir === '') {
        throw new RuntimeException('DASHBOARD_DATA does not name the folder of the databases');
    }
    return rtrim($dir, '/');
}

function database_file(string $database): string
{
    return data_dir() . "/$database.rrd";
}

// A path as a DEF names it: librrd splits DEF fields at colons that are not escaped.
function def_path(string $file): string
{
    return str_replace(':', '\:', $file);
}

function with_file(array $lines, string $file): array
{
    return array_map(fn ($line) => str_replace('{file}', def_path($file), $line), $lines);
}

// The options of a graph ending at $end (the database's last update, so that the same
// data gives the same image), as a list of librrd arguments.
function graph_options(string $name, string $range, int $width, int $height, int $end): array
{
    $graph = GRAPHS[$name];
    return array_merge([
        '--imgformat', 'PNG', '--full-size-mode', '--width', (string) $width, '--height', (string) $height,
        '--start', (string) ($end - RANGES[$range]), '--end', (string) $end,
        '--title', $graph['title'] . ' (' . $range . ')', '--vertical-label', $graph['label'],
        '--slope-mode', '--border', '0', '--color', 'BACK#ffffff', '--color', 'CANVAS#ffffff',
    ], with_file($graph['defs'], database_file($name)), with_file($graph['draw'], database_file($name)));
}

// The options of the export behind the JSON endpoint, over the same span as the graph.
function export_options(string $name, string $range, int $end): array
{
    $graph = GRAPHS[$name];
    return array_merge(['--start', (string) ($end - RANGES[$range]), '--end', (string) $end],
        with_file($graph['defs'], database_file($name)), $graph['export']);
}
