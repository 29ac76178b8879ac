--TEST--
Results librrd gives on failure beside -1: any other status, a message left after success, a graph without its image, a failure without a message
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start();
$dir = test_dir();
touch("$dir/g.png");
$graph = function ($path, $method) {
    $g = new RRDGraph($path);
    $g->setOptions(['x']);
    return $g->$method();
};
$cases = [
    'update returns an errno' => [['rrd_update return 12'], fn () => rrd_update("$dir/db.rrd", ['N:1'])],
    'update returns an errno, with its message' => [['rrd_update return -12', 'rrd_update error socket error'], fn () => rrd_update("$dir/db.rrd", ['N:1'])],
    'tune returns 1' => [['rrd_tune return 1'], fn () => rrd_tune("$dir/db.rrd", ['--heartbeat', 'v:900'])],
    'create returns 0, its message pending' => [['rrd_create return 0', 'rrd_create error Cannot rename temporary file to final file!'], fn () => rrd_create("$dir/db.rrd", ['DS:v:GAUGE:600:U:U'])],
    'fetch returns -1 without a message' => [['rrd_fetch return -1'], fn () => rrd_fetch("$dir/db.rrd", ['AVERAGE'])],
    'xport returns an errno' => [['rrd_xport return 111'], fn () => rrd_xport(['x'])],
    'graph returns 0, its message pending' => [['rrd_graph return 0', 'rrd_graph set prdata one', 'rrd_graph error realloc prdata'], fn () => rrd_graph("$dir/g.png", ['x'])],
    // librrd gives the size of a picture it laid out, and the time span of one it goes on to
    // draw; a graph with nothing to draw it does not draw.
    'graph returns 0 and a size, no image at its path' => [['rrd_graph return 0', 'rrd_graph set xsize 400'], fn () => rrd_graph("$dir/none.png", ['x'])],
    'RRDGraph::save, a size, no image at its path' => [['rrd_graph return 0', 'rrd_graph set ysize 100'], fn () => $graph("$dir/none.png", 'save')],
    'graph returns 0 and no size (nothing drawn), no image' => [['rrd_graph return 0'], fn () => rrd_graph("$dir/none.png", ['x'])],
    'saveVerbose in memory, drawn, no image in the list' => [['rrd_graph_v return 0', 'rrd_graph_v node image_width 3 400', 'rrd_graph_v node graph_start 3 1700000000'], fn () => $graph('-', 'saveVerbose')],
    'saveVerbose in memory, the image in the list' => [['rrd_graph_v return 0', 'rrd_graph_v node graph_start 3 1700000000', 'rrd_graph_v node image 4 PNG'], fn () => $graph('-', 'saveVerbose')],
    'saveVerbose in memory, nothing drawn' => [['rrd_graph_v return 0', 'rrd_graph_v node print[0] 2 5.7'], fn () => $graph('-', 'saveVerbose')],
    'saveVerbose returns null without a message' => [['rrd_graph_v return null'], fn () => $graph("$dir/g.png", 'saveVerbose')],
    'info returns null without a message' => [['rrd_info return null'], fn () => rrd_info("$dir/db.rrd")],
    'last returns -1 without a message' => [['rrd_last_r return -1'], fn () => rrd_last("$dir/db.rrd")],
];
foreach ($cases as $label => [$script, $call]) {
    standin_script($script);
    ob_start();
    try {
        $result = $call();
        $message = rrd_error();
    } catch (Exception $e) {
        $result = 'Exception';
        $message = $e->getMessage();
    }
    $printed = ob_get_clean();
    echo $label, ': ', is_array($result) ? 'array' : var_export($result, true), ', ', var_export($message, true),
        $printed !== '' ? " (printed \"$printed\")" : '', "\n";
}
?>
--EXPECT--
update returns an errno: false, 'update failed: librrd gave no reason'
update returns an errno, with its message: false, 'socket error'
tune returns 1: false, 'tune failed: librrd gave no reason'
create returns 0, its message pending: false, 'Cannot rename temporary file to final file!'
fetch returns -1 without a message: false, 'fetch failed: librrd gave no reason'
xport returns an errno: false, 'xport failed: librrd gave no reason' (printed "rrd_xport failed")
graph returns 0, its message pending: false, 'realloc prdata'
graph returns 0 and a size, no image at its path: false, 'graph made no image: librrd gave no reason'
RRDGraph::save, a size, no image at its path: 'Exception', 'graph made no image: librrd gave no reason'
graph returns 0 and no size (nothing drawn), no image: array, false
saveVerbose in memory, drawn, no image in the list: 'Exception', 'graph made no image: librrd gave no reason'
saveVerbose in memory, the image in the list: array, false
saveVerbose in memory, nothing drawn: array, false
saveVerbose returns null without a message: 'Exception', 'graphv failed: librrd gave no reason'
info returns null without a message: false, 'info failed: librrd gave no reason'
last returns -1 without a message: false, 'last failed: librrd gave no reason'
