<?php
// SPDX-License-Identifier: MIT
// The dashboard's graphs the way pages draw them without the module: the rrdtool program
// runs once per graph and its output is the image. Same discovery, same definitions, same
// span (a preset ends at the files' last update) and sizes as the dashboard's /graph.
//
//   DASHBOARD_DATA=folder php -S 127.0.0.1:PORT dashboard_rrdtool.php

require __DIR__ . '/../examples/dashboard/dashboard.php';

function refuse(int $status, string $message): never
{
    http_response_code($status);
    header('Content-Type: text/plain');
    exit("$message\n");
}

$path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
$span = $_GET['span'] ?? RANGE_DEFAULT;
$width = (int) ($_GET['width'] ?? WIDTH_DEFAULT);
$height = (int) ($_GET['height'] ?? HEIGHT_DEFAULT);
if ($path !== '/graph' || !is_string($_GET['graph'] ?? null) || !is_string($span) || !isset(RANGES[$span])
    || $width < WIDTH_MIN || $width > WIDTH_MAX || $height < HEIGHT_MIN || $height > HEIGHT_MAX) {
    refuse(400, 'bad request');
}
$root = data_dir();
try {
    $graph = load_graph($root, $_GET['graph']);
} catch (NotFound $e) {
    refuse(404, $e->getMessage());
}
// The arguments go to the program as they are: no shell.
$rrdtool = proc_open(array_merge(['rrdtool', 'graph', '-'],
    graph_options($root, $graph, $graph['last'] - RANGES[$span], $graph['last'], $width, $height)),
    [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
$image = stream_get_contents($pipes[1]);
$error = stream_get_contents($pipes[2]);
if (proc_close($rrdtool) !== 0 || !str_starts_with($image, "\x89PNG")) {
    refuse(500, $error);
}
header('Content-Type: image/png');
header('Content-Length: ' . strlen($image));
echo $image;
