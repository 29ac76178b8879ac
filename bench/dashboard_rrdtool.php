<?php
// SPDX-License-Identifier: MIT
// The dashboard's graphs the way pages draw them without the module: the rrdtool program
// runs once per request and its output is the image. Same definitions, same sizes, same
// end time (BENCH_END, the data does not change during a run) as the dashboard.
//
//   DASHBOARD_DATA=folder BENCH_END=time php -S 127.0.0.1:PORT dashboard_rrdtool.php

require __DIR__ . '/../examples/dashboard/dashboard.php';

$path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
$range = $_GET['range'] ?? '1d';
$width = (int) ($_GET['width'] ?? WIDTH_DEFAULT);
$height = (int) ($_GET['height'] ?? HEIGHT_DEFAULT);
if (!is_string($path) || !preg_match('~^/graph/([a-z]+)\.png$~D', $path, $m) || !isset(GRAPHS[$m[1]])
    || !is_string($range) || !isset(RANGES[$range]) || $width < WIDTH_MIN || $width > WIDTH_MAX
    || $height < HEIGHT_MIN || $height > HEIGHT_MAX) {
    http_response_code(400);
    header('Content-Type: text/plain');
    exit("bad request\n");
}
// The arguments go to the program as they are: no shell.
$rrdtool = proc_open(array_merge(['rrdtool', 'graph', '-'],
    graph_options($m[1], $range, $width, $height, (int) getenv('BENCH_END'))),
    [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes);
$image = stream_get_contents($pipes[1]);
$error = stream_get_contents($pipes[2]);
if (proc_close($rrdtool) !== 0 || !str_starts_with($image, "\x89PNG")) {
    http_response_code(500);
    header('Content-Type: text/plain');
    exit($error);
}
header('Content-Type: image/png');
header('Content-Length: ' . strlen($image));
echo $image;
