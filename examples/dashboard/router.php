<?php
// SPDX-License-Identifier: MIT
// The dashboard's front, a router script for PHP's built-in server:
//
//   DASHBOARD_DATA=/folder php -d extension=rrd.so -S 127.0.0.1:8080 router.php
//
//   /                         the page of graphs (?range=1h|6h|1d|2d|1w)
//   /graph/NAME.png           one graph, drawn in memory (?range, width, height in pixels)
//   /data/NAME.json           the graph's series from rrd_xport (?range); unknown values are null
//   /current                  the last values and settings of every database
//
// Every parameter is checked against a fixed list or a bounded number before anything is
// handed to librrd, so a visitor can neither name a file nor add a librrd option. A
// failure is an HTTP error with a plain-text message (librrd's own, when librrd failed);
// nothing is sent until the whole answer is ready, so an image or a JSON body is never
// cut short or mixed with other output.

require __DIR__ . '/dashboard.php';

final class HttpError extends Exception
{
}

// Warnings and notices become failures of the request rather than text in its body.
set_error_handler(function (int $severity, string $message): bool {
    throw new ErrorException($message, 0, $severity);
});

// librrd's messages name the data folder; a visitor sees names relative to it.
function librrd_failure(string $message): HttpError
{
    return new HttpError(str_replace(data_dir() . '/', '', $message), 500);
}

// The query parameters, each a single text among the names allowed.
function parameters(array $allowed): array
{
    $values = [];
    foreach ($_GET as $key => $value) {
        if (!in_array($key, $allowed, true)) {
            throw new HttpError("unknown parameter: $key", 400);
        }
        if (!is_string($value)) {
            throw new HttpError("parameter $key must be given once, as text", 400);
        }
        $values[$key] = $value;
    }
    return $values;
}

function range_parameter(array $parameters): string
{
    $range = $parameters['range'] ?? '1d';
    if (!array_key_exists($range, RANGES)) {
        throw new HttpError('range must be one of ' . implode(', ', array_keys(RANGES)), 400);
    }
    return $range;
}

function size_parameter(array $parameters, string $key, int $min, int $max, int $default): int
{
    if (!isset($parameters[$key])) {
        return $default;
    }
    $text = $parameters[$key];
    if (!preg_match('/^[0-9]{1,5}$/D', $text) || (int) $text < $min || (int) $text > $max) {
        throw new HttpError("$key must be a whole number of pixels from $min to $max", 400);
    }
    return (int) $text;
}

function graph_name(string $name): string
{
    if (!array_key_exists($name, GRAPHS)) {
        throw new HttpError("no graph named $name", 404);
    }
    return $name;
}

// The time of the database's last update (rrdcached's, when it holds newer values than
// the file), which dates every answer drawn from it.
function last_update(string $name): int
{
    $last = rrd_last(database_file($name));
    if ($last === false) {
        throw librrd_failure((string) rrd_error());
    }
    return $last;
}

// Answers computed from data that last changed at $last keep until the next sample is
// due; a conditional request for an unchanged answer gets 304 and no body.
function cache_headers(string $etag, int $last): bool
{
    $etag = '"' . $etag . '"';
    header('Cache-Control: public, max-age=' . max(0, min(STEP, $last + STEP - time())));
    header('Last-Modified: ' . gmdate('D, d M Y H:i:s', $last) . ' GMT');
    header("ETag: $etag");
    $match = $_SERVER['HTTP_IF_NONE_MATCH'] ?? null;
    $since = isset($_SERVER['HTTP_IF_MODIFIED_SINCE']) ? strtotime($_SERVER['HTTP_IF_MODIFIED_SINCE']) : false;
    $fresh = $match !== null ? in_array($etag, array_map('trim', explode(',', $match)), true)
        : ($since !== false && $since >= $last);
    if ($fresh) {
        http_response_code(304);
    }
    return $fresh;
}

function send(string $type, string $body): void
{
    header("Content-Type: $type");
    header('Content-Length: ' . strlen($body));
    header('X-Content-Type-Options: nosniff');
    echo $body;
}

function graph(string $name): void
{
    $parameters = parameters(['range', 'width', 'height']);
    $range = range_parameter($parameters);
    $width = size_parameter($parameters, 'width', WIDTH_MIN, WIDTH_MAX, WIDTH_DEFAULT);
    $height = size_parameter($parameters, 'height', HEIGHT_MIN, HEIGHT_MAX, HEIGHT_DEFAULT);
    $last = last_update($name);
    if (cache_headers(sha1("graph:$name:$range:$width:$height:$last"), $last)) {
        return;
    }
    $graph = new RRDGraph('-');
    $graph->setOptions(graph_options($name, $range, $width, $height, $last));
    try {
        $result = $graph->saveVerbose();
    } catch (ErrorException $e) {
        throw $e;
    } catch (Exception $e) {
        throw librrd_failure($e->getMessage());
    }
    if (!is_array($result) || !isset($result['image']) || !str_starts_with($result['image'], "\x89PNG")) {
        throw new HttpError('librrd drew no image', 500);
    }
    send('image/png', $result['image']);
}

function export(string $name): void
{
    $range = range_parameter(parameters(['range']));
    $last = last_update($name);
    if (cache_headers(sha1("data:$name:$range:$last"), $last)) {
        return;
    }
    // When it fails, rrd_xport also writes a line to the output; the buffer around the
    // request drops it with everything else.
    $export = rrd_xport(export_options($name, $range, $last));
    if ($export === false) {
        throw librrd_failure((string) rrd_error());
    }
    $columns = [];
    foreach ($export['data'] as $column) {
        $points = [];
        foreach ($column['data'] as $time => $value) {
            $points[] = [$time, is_nan($value) || is_infinite($value) ? null : $value];
        }
        $columns[] = ['legend' => $column['legend'], 'data' => $points];
    }
    $body = json_encode(['graph' => $name, 'range' => $range, 'start' => $export['start'], 'end' => $export['end'],
        'step' => $export['step'], 'columns' => $columns], JSON_THROW_ON_ERROR | JSON_UNESCAPED_UNICODE);
    send('application/json', $body);
}

function html(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

function page(string $title, string $body): void
{
    $style = 'body{font-family:sans-serif;margin:1.5em;color:#222}nav a{margin-right:.8em}'
        . '.graphs{display:flex;flex-wrap:wrap;gap:16px}figure{margin:0}table{border-collapse:collapse;margin-bottom:1.5em}'
        . 'td,th{border:1px solid #ccc;padding:.25em .6em;text-align:left}a.current{font-weight:bold}';
    send('text/html; charset=utf-8', "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        . '<title>' . html($title) . "</title><style>$style</style></head><body>\n<h1>" . html($title) . "</h1>\n"
        . $body . "</body></html>\n");
}

function graphs_page(): void
{
    $range = range_parameter(parameters(['range']));
    $nav = '';
    foreach (array_keys(RANGES) as $choice) {
        $nav .= '<a href="/?range=' . $choice . '"' . ($choice === $range ? ' class="current"' : '') . ">$choice</a>";
    }
    $images = '';
    foreach (GRAPHS as $name => $graph) {
        $query = http_build_query(['range' => $range, 'width' => WIDTH_DEFAULT, 'height' => HEIGHT_DEFAULT]);
        $images .= '<figure><img src="/graph/' . $name . '.png?' . html($query) . '" width="' . WIDTH_DEFAULT
            . '" height="' . HEIGHT_DEFAULT . '" alt="' . html($graph['title']) . '">'
            . '<figcaption><a href="/data/' . $name . '.json?range=' . $range . '">' . html($graph['title'])
            . " as JSON</a></figcaption></figure>\n";
    }
    page('Dashboard', "<nav>$nav <a href=\"/current\">current values</a></nav>\n<div class=\"graphs\">\n$images</div>\n");
}

function current_page(): void
{
    parameters([]);
    $tables = '';
    foreach (array_keys(DATABASES) as $database) {
        $file = database_file($database);
        $last = rrd_lastupdate($file);
        $info = $last === false ? false : rrd_info($file);
        if ($last === false || $info === false) {
            throw librrd_failure((string) rrd_error());
        }
        $rows = '';
        foreach ($last['ds_navm'] as $i => $source) {
            $min = $info["ds[$source].min"] ?? NAN;
            $max = $info["ds[$source].max"] ?? NAN;
            $rows .= '<tr data-source="' . html($source) . '"><td>' . html($source) . '</td><td class="value">'
                . html($last['data'][$i]) . '</td><td>' . html((string) $info["ds[$source].type"]) . '</td><td>'
                . (int) $info["ds[$source].minimal_heartbeat"] . ' s</td><td>' . (is_nan($min) ? 'U' : html((string) $min))
                . ' … ' . (is_nan($max) ? 'U' : html((string) $max)) . "</td></tr>\n";
        }
        $tables .= '<h2>' . html($database) . '</h2><p>last update <time>' . gmdate('Y-m-d H:i:s', $last['last_update'])
            . ' UTC</time>, step ' . (int) $info['step'] . ' s, ' . count(preg_grep('/^rra\[\d+\]\.cf$/', array_keys($info)))
            . " archives</p>\n<table data-database=\"" . html($database) . '" data-last-update="' . $last['last_update']
            . "\"><tr><th>data source</th><th>last value</th><th>type</th><th>heartbeat</th><th>range</th></tr>\n"
            . $rows . "</table>\n";
    }
    page('Current values', "<nav><a href=\"/\">graphs</a></nav>\n$tables");
}

ob_start();
try {
    $method = $_SERVER['REQUEST_METHOD'] ?? 'GET';
    if ($method !== 'GET' && $method !== 'HEAD') {
        header('Allow: GET, HEAD');
        throw new HttpError("method $method not allowed", 405);
    }
    $path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
    if ($path === '/') {
        graphs_page();
    } elseif ($path === '/current') {
        current_page();
    } elseif (is_string($path) && preg_match('~^/graph/([a-z]+)\.png$~D', $path, $m)) {
        graph(graph_name($m[1]));
    } elseif (is_string($path) && preg_match('~^/data/([a-z]+)\.json$~D', $path, $m)) {
        export(graph_name($m[1]));
    } else {
        throw new HttpError('not found', 404);
    }
    ob_end_flush();
} catch (Throwable $e) {
    ob_end_clean();
    if (!$e instanceof HttpError) {
        error_log('dashboard: ' . $e);
        $e = new HttpError('internal error', 500);
    }
    foreach (['Cache-Control', 'Last-Modified', 'ETag', 'Content-Length'] as $header) {
        header_remove($header);
    }
    http_response_code($e->getCode());
    header('Cache-Control: no-store');
    send('text/plain; charset=utf-8', $e->getMessage() . "\n");
}
