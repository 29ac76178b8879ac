<?php
// SPDX-License-Identifier: MIT
// The dashboard's front, a router script for PHP's built-in server, over the RRD files
// under DASHBOARD_DATA:
//
//   DASHBOARD_DATA=/folder php -d extension=rrd.so -S 127.0.0.1:8080 router.php
//
//   /                 the hosts (and folders) found; with one, its page
//   /?host=NAME       a host's graphs, by plugin (span=1h|6h|1d|2d|1w|1m|1y, or start and
//                     end: Unix times or "YYYY-MM-DD HH:MM[:SS]" in the page's time zone;
//                     refresh=seconds)
//   /graph?graph=NAME one graph, drawn in memory (span or start and end, width, height);
//                     its drawing area and times in the headers X-Graph-Area, X-Graph-Span
//   /data?graph=NAME  the graph's series from rrd_xport (span or start and end): "span"
//                     as asked for, "start", "end" and "step" as librrd gave them; unknown
//                     values are null
//   /current?host=NAME the last values and settings of each file of a host
//
// Every parameter is checked before anything is handed to librrd: hosts and graphs are
// names that discovery found under the folder, spans and sizes bounded numbers, so a
// visitor can neither name a file nor add a librrd option. A failure is an HTTP error with
// a plain-text message (librrd's own, when librrd failed); a page shows what one file's
// failure leaves out and goes on. Nothing is sent until the whole answer is ready, so an
// image or a JSON body is never cut short or mixed with other output.

require __DIR__ . '/dashboard.php';

// The longest request line a visitor may send: far more than any link the page makes.
const URI_MAX = 2048;

final class HttpError extends Exception
{
}

// Warnings and notices become failures of the request rather than text in its body;
// those of a call made with "@" (one whose failure is an answer) are left to the call.
set_error_handler(function (int $severity, string $message): bool {
    if (!(error_reporting() & $severity)) {
        return false;
    }
    throw new ErrorException($message, 0, $severity);
});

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

// A time a visitor gives: Unix seconds, or a date and time in the page's time zone.
function time_parameter(array $parameters, string $key): int
{
    $text = $parameters[$key];
    if (preg_match('/^[0-9]{1,10}$/D', $text)) {
        $time = (int) $text;
    } elseif (preg_match('/^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2})?$/D', $text, $m)) {
        $parsed = DateTimeImmutable::createFromFormat(isset($m[1]) ? 'Y-m-d?H:i:s' : 'Y-m-d?H:i', $text);
        $errors = DateTimeImmutable::getLastErrors();
        if ($parsed === false || ($errors && ($errors['warning_count'] || $errors['error_count']))) {
            throw new HttpError("$key is not a valid date and time: $text", 400);
        }
        $time = $parsed->getTimestamp();
    } else {
        throw new HttpError("$key must be Unix seconds or YYYY-MM-DD HH:MM[:SS]", 400);
    }
    if ($time < TIME_MIN || $time > TIME_MAX) {
        throw new HttpError("$key must lie between " . gmdate('Y-m-d', TIME_MIN) . ' and ' . gmdate('Y-m-d', TIME_MAX), 400);
    }
    return $time;
}

// The span asked for: a preset ending at $last (the data's latest update, so that the
// same data gives the same image), or a start and an end. [start, end, preset or null]
function span_parameters(array $parameters, int $last, string $default = RANGE_DEFAULT): array
{
    if (isset($parameters['start']) || isset($parameters['end'])) {
        if (!isset($parameters['start'], $parameters['end']) || isset($parameters['span'])) {
            throw new HttpError('give either span, or start and end', 400);
        }
        $start = time_parameter($parameters, 'start');
        $end = time_parameter($parameters, 'end');
        if ($end - $start < SPAN_MIN || $end - $start > SPAN_MAX) {
            throw new HttpError('end must come ' . SPAN_MIN . ' seconds to ten years after start', 400);
        }
        return [$start, $end, null];
    }
    $span = $parameters['span'] ?? $default;
    if (!array_key_exists($span, RANGES)) {
        throw new HttpError('span must be one of ' . implode(', ', array_keys(RANGES)), 400);
    }
    $end = $last > 0 ? $last : time();
    return [$end - RANGES[$span], $end, $span];
}

function graph_parameter(string $root, array $parameters): array
{
    if (!isset($parameters['graph'])) {
        throw new HttpError('graph must name a graph', 400);
    }
    try {
        return load_graph($root, $parameters['graph']);
    } catch (NotFound $e) {
        throw new HttpError($e->getMessage(), 404);
    }
}

// A graph whose files librrd could read none of fails with librrd's message.
function readable(array $graph): array
{
    if (!$graph['files']) {
        throw new HttpError(implode("\n", array_unique($graph['failures'])), 500);
    }
    return $graph;
}

// What an answer drawn from a graph's files depends on besides the request: the files and
// their last updates.
function graph_version(array $graph): string
{
    $version = [];
    foreach ($graph['files'] as $rel => $file) {
        $version[] = $rel . '@' . $file['info']['last_update'];
    }
    return implode("\n", [...$version, ...array_keys($graph['failures'])]);
}

// Answers computed from data that last changed at $last keep until the next sample is
// due; a conditional request for an unchanged answer gets 304 and no body.
function cache_headers(string $etag, int $last, int $step): bool
{
    $etag = '"' . $etag . '"';
    header('Cache-Control: public, max-age=' . max(0, min($step, $last + $step - time())));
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

function graph(string $root): void
{
    $parameters = parameters(['graph', 'span', 'start', 'end', 'width', 'height']);
    $width = size_parameter($parameters, 'width', WIDTH_MIN, WIDTH_MAX, WIDTH_DEFAULT);
    $height = size_parameter($parameters, 'height', HEIGHT_MIN, HEIGHT_MAX, HEIGHT_DEFAULT);
    $graph = readable(graph_parameter($root, $parameters));
    [$start, $end] = span_parameters($parameters, $graph['last']);
    if (cache_headers(sha1("graph:$start:$end:$width:$height:" . graph_version($graph)), $graph['last'], $graph['step'])) {
        return;
    }
    $drawing = new RRDGraph('-');
    $drawing->setOptions(graph_options($root, $graph, $start, $end, $width, $height));
    [$result, $message] = librrd_read(fn () => $drawing->saveVerbose());
    if ($result === false) {
        throw new HttpError(relative_message($root, $message), 500);
    }
    if (!is_array($result) || !isset($result['image']) || !str_starts_with($result['image'], "\x89PNG")) {
        throw new HttpError('librrd drew no image', 500);
    }
    // Where the drawing is and what times it spans: the page maps a drag across it to a span.
    header("X-Graph-Area: {$result['graph_left']} {$result['graph_top']} {$result['graph_width']} {$result['graph_height']}");
    header("X-Graph-Span: {$result['graph_start']} {$result['graph_end']}");
    // The axis's range and the legend's lines as librrd drew them (printable ASCII): the
    // page gives them to the image as its text.
    header('X-Graph-Values: ' . (float) $result['value_min'] . ' ' . (float) $result['value_max']);
    $legend = [];
    for ($i = 0; isset($result["legend[$i]"]); $i++) {
        $line = trim(preg_replace('/[^\x20-\x7e]+|\s+/', ' ', (string) $result["legend[$i]"]));
        if ($line !== '') {
            $legend[] = $line;
        }
    }
    header('X-Graph-Legend: ' . implode(' | ', $legend));
    header("X-Data-Until: {$graph['last']}");
    send('image/png', $result['image']);
}

function export(string $root): void
{
    $parameters = parameters(['graph', 'span', 'start', 'end']);
    $graph = readable(graph_parameter($root, $parameters));
    [$start, $end, $span] = span_parameters($parameters, $graph['last']);
    if (cache_headers(sha1("data:$start:$end:" . graph_version($graph)), $graph['last'], $graph['step'])) {
        return;
    }
    // When it fails, rrd_xport also writes a line to the output; the buffer around the
    // request drops it with everything else.
    [$export, $message] = librrd_read(fn () => rrd_xport(export_options($root, $graph, $start, $end)));
    if ($export === false) {
        throw new HttpError(relative_message($root, $message), 500);
    }
    $columns = [];
    foreach ($export['data'] as $column) {
        $points = [];
        foreach ($column['data'] as $time => $value) {
            $points[] = [$time, is_nan($value) || is_infinite($value) ? null : $value];
        }
        $columns[] = ['legend' => $column['legend'], 'data' => $points];
    }
    $body = json_encode(['graph' => $graph['name'], 'span' => ['name' => $span, 'start' => $start, 'end' => $end],
        'start' => $export['start'], 'end' => $export['end'], 'step' => $export['step'], 'columns' => $columns], JSON_THROW_ON_ERROR | JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE);
    send('application/json', $body);
}

function html(string $text): string
{
    return htmlspecialchars(preg_replace('/[\x00-\x1f\x7f]/', '?', $text), ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

function link_to(string $path, array $query): string
{
    return html($path . ($query ? '?' . http_build_query($query, '', '&', PHP_QUERY_RFC3986) : ''));
}

function page(string $title, string $body): void
{
    header('Cache-Control: no-cache');
    // Navigation wraps within the page, a link never split; messages wrap anywhere, long
    // paths included.
    $style = 'body{font-family:sans-serif;margin:1.2em;color:#222}nav a,nav span{margin-right:.7em;white-space:nowrap}'
        . 'nav{margin:.3em 0;display:flex;flex-wrap:wrap;align-items:baseline;row-gap:.3em}'
        . '.graphs{display:flex;flex-wrap:wrap;gap:14px}figure{margin:0}figcaption{font-size:.85em;color:#555}'
        . '.frame{position:relative;user-select:none}.frame img{display:block;cursor:crosshair}'
        . '.selection{position:absolute;background:rgba(78,121,167,.25);border:1px solid #4e79a7;pointer-events:none}'
        . '.failure{box-sizing:border-box;border:1px solid #e15759;background:#fff4f4;color:#a4262c;padding:1em;'
        . 'white-space:pre-wrap;overflow-wrap:anywhere;overflow:auto;max-width:100%;font-family:monospace}'
        . 'details.each{flex-basis:100%}details.each summary{cursor:pointer;margin-bottom:.6em}td.value{text-align:right}'
        . 'table{border-collapse:collapse;margin-bottom:1.5em}td,th{border:1px solid #ccc;padding:.25em .6em;text-align:left}'
        . 'a.current{font-weight:bold}h2{font-size:1.1em;margin:1.2em 0 .4em}.zone{color:#555}'
        . '.refused li{font-family:monospace;overflow-wrap:anywhere}form{display:inline}input[type=text]{width:11em}';
    send('text/html; charset=utf-8', "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        . '<title>' . html($title) . "</title><link rel=\"icon\" href=\"data:,\"><style>$style</style><script src=\"/page.js\" defer></script></head><body>\n<h1>"
        . html($title) . "</h1>\n" . $body . "</body></html>\n");
}

// The folder a group's files are in, relative to the root: what is refused there shows on
// its page.
function group_folder(array $graphs): string
{
    $entries = reset($graphs);
    $place = reset($entries);
    return match ($place['kind']) {
        'collectd' => $place['group'],
        'munin' => str_contains($place['group'], '/') ? dirname($place['group']) : '',
        'file' => $place['group'] === '.' ? '' : $place['group'],
    };
}

function refused_list(array $refused): string
{
    if (!$refused) {
        return '';
    }
    $items = '';
    foreach ($refused as $rel => $reason) {
        $items .= '<li data-file="' . html($rel) . '">' . html($rel) . ': <span class="reason">' . html($reason) . "</span></li>\n";
    }
    return "<section class=\"refused\"><h2>Files left out</h2><ul>\n$items</ul></section>\n";
}

function hosts_nav(array $groups, ?string $current): string
{
    $links = '';
    foreach ($groups as $name => $graphs) {
        $links .= '<a href="' . link_to('/', ['host' => $name]) . '"' . ($name === $current ? ' class="current"' : '')
            . '>' . html($name === '.' ? '(top folder)' : $name) . '</a>';
    }
    return "<nav class=\"hosts\"><span>hosts:</span>$links</nav>\n";
}

function overview_page(array $tree, array $groups): void
{
    $rows = '';
    foreach ($groups as $name => $graphs) {
        $kinds = array_unique(array_map(fn ($entries) => reset($entries)['kind'], $graphs));
        $files = array_sum(array_map('count', $graphs));
        $rows .= '<tr><td><a href="' . link_to('/', ['host' => $name]) . '">' . html($name === '.' ? '(top folder)' : $name)
            . '</a></td><td>' . html(implode(', ', $kinds)) . '</td><td>' . count($graphs) . '</td><td>' . $files . "</td></tr>\n";
    }
    $table = $rows === '' ? "<p>No RRD files found.</p>\n"
        : "<table><tr><th>host or folder</th><th>layout</th><th>graphs</th><th>files</th></tr>\n$rows</table>\n";
    page('Dashboard', $table . refused_list($tree['refused']));
}

// The presets a page offers: those the archives reach back to, and the shortest always.
function offered_ranges(int $held): array
{
    $offered = array_filter(RANGES, fn ($seconds) => $seconds <= $held * 1.05);
    return $offered ?: array_slice(RANGES, 0, 1, true);
}

function host_page(string $root, array $tree, array $groups, string $host, array $parameters): void
{
    $graphs = [];
    $held = $last = 0;
    $failures = [];
    foreach ($groups[$host] as $name => $entries) {
        $graph = read_graph($root, $name, $entries);
        $graphs[$graph['section']][] = $graph;
        $held = max($held, $graph['held']);
        $last = max($last, $graph['last']);
        $failures += $graph['failures'];
    }
    uksort($graphs, fn ($a, $b) => strnatcmp((string) $a, (string) $b));
    // A plugin's types in their usual order (octets before packets before errors), others after.
    $rank = array_flip(array_keys(COLLECTD_TYPES));
    foreach ($graphs as &$list) {
        usort($list, fn ($a, $b) => [$rank[$a['type'] ?? ''] ?? PHP_INT_MAX, $a['title']] <=> [$rank[$b['type'] ?? ''] ?? PHP_INT_MAX, $b['title']]);
    }
    unset($list);
    $offered = offered_ranges($held);
    // Only a page without a span of its own reads how far back its data reach.
    $default = isset($parameters['span']) || isset($parameters['start']) || isset($parameters['end'])
        ? (isset($offered[RANGE_DEFAULT]) ? RANGE_DEFAULT : array_key_last($offered))
        : starting_span($root, array_merge(...array_values($graphs)), $offered, $last);
    [$start, $end, $span] = span_parameters($parameters, $last, $default);
    $refresh = null;
    if (isset($parameters['refresh'])) {
        $refresh = (int) $parameters['refresh'];
        if (!in_array($parameters['refresh'], array_map('strval', REFRESH), true)) {
            throw new HttpError('refresh must be one of ' . implode(', ', REFRESH) . ' (seconds)', 400);
        }
    }
    $zone = time_zone();
    $keep = ['host' => $host] + ($refresh ? ['refresh' => $refresh] : []);
    $spanQuery = $span !== null ? ['span' => $span] : ['start' => $start, 'end' => $end];

    $presets = '';
    foreach (array_keys($offered) as $choice) {
        $presets .= '<a href="' . link_to('/', $keep + ['span' => $choice]) . '"' . ($choice === $span ? ' class="current"' : '')
            . ">$choice</a>";
    }
    $length = $end - $start;
    $moves = '';
    foreach (['earlier' => [$start - $length, $end - $length], 'later' => [$start + $length, $end + $length],
        'zoom out' => [$start - intdiv($length, 2), $end + intdiv($length, 2)]] as $label => [$from, $to]) {
        if ($from >= TIME_MIN && $to <= TIME_MAX && $to - $from <= SPAN_MAX) {
            $moves .= '<a href="' . link_to('/', $keep + ['start' => $from, 'end' => $to]) . '">' . $label . '</a>';
        }
    }
    $shown = fn (int $t) => (new DateTimeImmutable("@$t"))->setTimezone($zone)->format('Y-m-d H:i:s');
    $hidden = '<input type="hidden" name="host" value="' . html($host) . '">'
        . ($refresh ? '<input type="hidden" name="refresh" value="' . $refresh . '">' : '');
    $form = '<form class="span" method="get" action="/">' . $hidden
        . '<label>from <input type="text" name="start" value="' . $shown($start) . '"></label> '
        . '<label>to <input type="text" name="end" value="' . $shown($end) . '"></label> <button>show</button></form>';
    $refreshes = '<span>refresh:</span><a href="' . link_to('/', ['host' => $host] + $spanQuery) . '"'
        . ($refresh ? '' : ' class="current"') . '>off</a>';
    foreach (REFRESH as $seconds) {
        $refreshes .= '<a href="' . link_to('/', ['host' => $host, 'refresh' => $seconds] + $spanQuery) . '"'
            . ($refresh === $seconds ? ' class="current"' : '') . ">{$seconds} s</a>";
    }
    $now = new DateTimeImmutable('now', $zone);
    $nav = hosts_nav($groups, $host)
        . "<nav class=\"spans\"><span>span:</span>$presets $moves $form</nav>\n"
        . "<nav class=\"options\">$refreshes <span class=\"zone\" data-zone=\"" . html($zone->getName()) . '">times in '
        . html($zone->getName()) . ' (UTC' . $now->format('P') . ')</span><a href="' . link_to('/current', ['host' => $host])
        . "\">current values</a></nav>\n";

    // The graphs flow in one block, plugin after plugin; the list of plugins leads to each.
    // Each CPU's graph, where the graph of all of them leads, is drawn on demand: in a
    // closed block after it, whose graphs the page's script fetches once it is opened.
    $figures = $plugins = $each = '';
    $eachCount = 0;
    $byName = $groups[$host];
    $flush = function () use (&$figures, &$each, &$eachCount) {
        if ($each !== '') {
            $figures .= "<details class=\"each\"><summary>each CPU ($eachCount graphs)</summary><div class=\"graphs\">\n$each</div></details>\n";
            [$each, $eachCount] = ['', 0];
        }
    };
    foreach ($graphs as $section => $list) {
        $anchor = 'plugin-' . substr(sha1((string) $section), 0, 12);
        $inner = $list && one_of_cpus($list[0], $byName);
        if ($section !== '' && !$inner) {
            $plugins .= '<a href="#' . $anchor . '">' . html((string) $section) . '</a>';
        }
        if (!$inner) {
            $flush();
        }
        foreach ($list as $i => $graph) {
            if ($inner) {
                $each .= figure($graph, $spanQuery, $i === 0 ? $anchor : null);
                $eachCount++;
            } else {
                $figures .= figure($graph, $spanQuery, $i === 0 ? $anchor : null);
            }
        }
    }
    $flush();
    if ($plugins !== '') {
        $nav .= "<nav class=\"plugins\"><span>plugins:</span>$plugins</nav>\n";
    }
    $sections = "<div class=\"graphs\">\n$figures</div>\n";
    $folder = group_folder($groups[$host]);
    $refused = array_filter($tree['refused'], fn ($rel) => $folder === '' ? !str_contains($rel, '/')
        : str_starts_with($rel, "$folder/") || $rel === $folder, ARRAY_FILTER_USE_KEY);
    $title = $host === '.' ? 'Dashboard' : $host;
    page($title, '<div id="dashboard" data-start="' . $start . '" data-end="' . $end . '" data-refresh="' . ($refresh ?? 0)
        . '">' . $nav . refused_list($refused + $failures) . $sections . "</div>\n");
}

// One graph on a page: its image, which the page's script loads (so that it can read the
// drawing's geometry and show a failure's message), or librrd's message when no file of
// it could be read.
function figure(array $graph, array $span, ?string $anchor): string
{
    $attributes = ($anchor === null ? '' : " id=\"$anchor\"") . ' data-graph="' . html($graph['name']) . '" data-section="'
        . html($graph['section']) . '"';
    $caption = '<figcaption>' . html($graph['title']) . ' · <a href="' . link_to('/data', ['graph' => $graph['name']] + $span)
        . '">JSON</a>' . ($graph['failures'] && $graph['files'] ? ' · ' . count($graph['failures']) . ' file(s) not read' : '')
        . '</figcaption>';
    $size = 'width="' . WIDTH_DEFAULT . '" height="' . HEIGHT_DEFAULT . '"';
    if (!$graph['files']) {
        return "<figure class=\"graph failed\"$attributes><div class=\"failure\" style=\"width:"
            . WIDTH_DEFAULT . 'px;height:' . HEIGHT_DEFAULT . 'px">' . implode("\n", array_map('html', array_unique($graph['failures'])))
            . "</div>$caption</figure>\n";
    }
    $src = link_to('/graph', ['graph' => $graph['name']] + $span + ['width' => WIDTH_DEFAULT, 'height' => HEIGHT_DEFAULT]);
    return "<figure class=\"graph\"$attributes data-src=\"$src\"><div class=\"frame\"><img $size alt=\""
        . html($graph['title']) . "\"></div><noscript><img $size src=\"$src\" alt=\"\"></noscript>$caption</figure>\n";
}

// A figure as the current values show it: up to six significant digits, no exponent for
// the sizes a collector counts.
function shown_value(float $value): string
{
    $text = sprintf('%.6g', $value);
    return str_contains($text, 'e') && abs($value) >= 1 && abs($value) < 1e15 ? sprintf('%.0f', $value) : $text;
}

// The rate a COUNTER, DERIVE or ABSOLUTE data source had at its last update: the last
// known value of the finest archive up to then, as rrd_fetch gives it.
function last_rate(string $root, string $rel, array $info, string $source): ?float
{
    $step = (int) $info['step'];
    $last = (int) $info['last_update'];
    [$data] = librrd_read(fn () => rrd_fetch(librrd_file($root, $rel), [read_consolidation($info), '--resolution', (string) $step,
        '--start', (string) ($last - 10 * $step), '--end', (string) $last]));
    foreach (array_reverse($data === false ? [] : ($data['data'][$source] ?? []), true) as $value) {
        if (!is_nan($value)) {
            return $value;
        }
    }
    return null;
}

// A host's last values in one table, a row per data source of each file: a GAUGE's last
// value as it was given, a rate's (COUNTER, DERIVE, ABSOLUTE) last rate per second.
function current_page(string $root, array $groups, array $parameters): void
{
    $host = host_parameter($groups, $parameters);
    $rows = $failures = '';
    $files = [];
    foreach ($groups[$host] as $entries) {
        foreach (array_keys($entries) as $rel) {
            $files[$rel] = true;
        }
    }
    ksort($files, SORT_NATURAL);
    foreach (array_keys($files) as $rel) {
        [$last, $message] = librrd_read(fn () => rrd_lastupdate(librrd_file($root, $rel)));
        [$info, $message] = $last === false ? [false, $message] : librrd_read(fn () => rrd_info(librrd_file($root, $rel)));
        if ($last === false || $info === false) {
            $failures .= '<li data-file="' . html($rel) . '">' . html($rel) . ': <span class="reason">'
                . html(relative_message($root, $message)) . "</span></li>\n";
            continue;
        }
        $sources = $last['ds_navm'] ?? [];
        foreach ($sources as $i => $source) {
            $type = (string) $info["ds[$source].type"];
            $min = $info["ds[$source].min"] ?? NAN;
            $max = $info["ds[$source].max"] ?? NAN;
            if ($type === 'GAUGE' || $type === 'COMPUTE') {
                [$value, $unit] = [(string) $last['data'][$i], ''];
            } else {
                $rate = last_rate($root, $rel, $info, $source);
                [$value, $unit] = [$rate === null ? 'U' : shown_value($rate), ' /s'];
            }
            $rows .= '<tr data-file="' . html($rel) . '" data-source="' . html($source) . '" data-type="' . html($type)
                . '" data-last-update="' . $last['last_update'] . '">'
                . ($i === 0 ? '<td rowspan="' . count($sources) . '">' . html($rel) . '</td>' : '')
                . '<td>' . html($source) . '</td><td class="value">' . html($value) . '</td><td>' . html(ltrim($unit)) . '</td><td>'
                . html($type) . '</td><td><time>' . gmdate('Y-m-d H:i:s', $last['last_update']) . '</time></td><td>'
                . (int) $info['step'] . ' s</td><td>' . (int) $info["ds[$source].minimal_heartbeat"] . ' s</td><td>'
                . (is_nan($min) ? 'U' : html((string) $min)) . ' … ' . (is_nan($max) ? 'U' : html((string) $max)) . "</td></tr>\n";
        }
    }
    $table = $rows === '' ? '' : '<table class="current" data-host="' . html($host) . '"><tr><th>file</th><th>data source</th>'
        . "<th>last value</th><th>unit</th><th>type</th><th>last update (UTC)</th><th>step</th><th>heartbeat</th><th>range</th></tr>\n"
        . $rows . "</table>\n";
    $failed = $failures === '' ? '' : "<section class=\"refused\"><h2>Files not read</h2><ul>\n$failures</ul></section>\n";
    page('Current values: ' . ($host === '.' ? '(top folder)' : $host), '<nav><a href="' . link_to('/', ['host' => $host])
        . "\">graphs</a></nav>\n<p>Rates (COUNTER, DERIVE, ABSOLUTE) are per second, as of the last update; gauges as they were"
        . " last given.</p>\n$failed$table");
}

// The host a page is for: one that discovery found; without one, the only host there is.
function host_parameter(array $groups, array $parameters): string
{
    if (isset($parameters['host'])) {
        if (!array_key_exists($parameters['host'], $groups)) {
            throw new HttpError('no host or folder named ' . $parameters['host'], 404);
        }
        return $parameters['host'];
    }
    if (count($groups) !== 1) {
        throw new HttpError('host must name a host or folder', 400);
    }
    return array_key_first($groups);
}

function script(): void
{
    header('Cache-Control: public, max-age=60');
    send('text/javascript; charset=utf-8', file_get_contents(__DIR__ . '/page.js'));
}

ob_start();
try {
    $method = $_SERVER['REQUEST_METHOD'] ?? 'GET';
    if ($method !== 'GET' && $method !== 'HEAD') {
        header('Allow: GET, HEAD');
        throw new HttpError("method $method not allowed", 405);
    }
    if (strlen($_SERVER['REQUEST_URI'] ?? '') > URI_MAX) {
        throw new HttpError('request longer than ' . URI_MAX . ' bytes', 414);
    }
    $path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
    $root = data_dir();
    time_zone();
    if ($path === '/') {
        $parameters = parameters(['host', 'span', 'start', 'end', 'refresh']);
        $tree = discover($root);
        $groups = groups($tree);
        if (!isset($parameters['host']) && count($groups) !== 1) {
            if (count($parameters) > 0) {
                throw new HttpError('host must name a host or folder', 400);
            }
            overview_page($tree, $groups);
        } else {
            host_page($root, $tree, $groups, host_parameter($groups, $parameters), $parameters);
        }
    } elseif ($path === '/graph') {
        graph($root);
    } elseif ($path === '/data') {
        export($root);
    } elseif ($path === '/current') {
        $parameters = parameters(['host']);
        current_page($root, groups(discover($root)), $parameters);
    } elseif ($path === '/page.js') {
        parameters([]);
        script();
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
    foreach (['Cache-Control', 'Last-Modified', 'ETag', 'Content-Length', 'X-Graph-Area', 'X-Graph-Span', 'X-Graph-Values',
        'X-Graph-Legend', 'X-Data-Until'] as $header) {
        header_remove($header);
    }
    http_response_code($e->getCode());
    header('Cache-Control: no-store');
    send('text/plain; charset=utf-8', $e->getMessage() . "\n");
}
