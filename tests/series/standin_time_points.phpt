--TEST--
Time-point queries with results real librrd never gives; what librrd receives
--EXTENSIONS--
rrd
--ENV--
LD_PRELOAD={PWD}/../standin/librrd-standin.so
--FILE--
<?php
require __DIR__ . '/../fixtures.inc';
standin_start();

$cases = [
    'a count of 0' => ['return 0', 'set last_update 1700000000', 'set ds_names a', 'set ds_count 0',
        'set last_ds 1'],
    'null lists with a count' => ['return 0', 'set last_update -5', 'set ds_names null', 'set ds_count 2',
        'set last_ds null'],
    'names without values' => ['return 0', 'set last_update 7', 'set ds_names a b', 'set last_ds null'],
    'values that are not numbers stay texts' => ['return 0', 'set last_update 7', 'set ds_names a b',
        'set last_ds 0012 1e3'],
];
foreach ($cases as $label => $script) {
    echo "-- $label\n";
    standin_script(array_map(fn ($line) => "rrd_lastupdate_r $line", $script));
    echo json_encode(rrd_lastupdate('db.rrd')), "\n";
}
standin_calls();

echo "-- the index reaches librrd as given; a failure is -1\n";
standin_script(['rrd_first_r return 12345', 'rrd_last_r return -1', 'rrd_last_r error scripted']);
var_dump(rrd_first('db.rrd'), rrd_first('db.rrd', 2147483647), rrd_first('db.rrd', 2147483648));
var_dump(rrd_last('db.rrd'), rrd_error());
standin_print_calls();
?>
--EXPECT--
-- a count of 0
{"last_update":1700000000,"ds_cnt":0,"ds_namv":null,"data":null}
-- null lists with a count
{"last_update":-5,"ds_cnt":2,"ds_namv":null,"data":null}
-- names without values
{"last_update":7,"ds_cnt":2,"ds_navm":["a","b"],"data":null}
-- values that are not numbers stay texts
{"last_update":7,"ds_cnt":2,"ds_navm":["a","b"],"data":["0012","1e3"]}
-- the index reaches librrd as given; a failure is -1
int(12345)
int(12345)
bool(false)
bool(false)
string(8) "scripted"
rrd_first_r "db.rrd" "0"
rrd_first_r "db.rrd" "2147483647"
rrd_set_error "invalid rraindex number, rraindex must be between 0 and 2147483647"
rrd_last_r "db.rrd"
