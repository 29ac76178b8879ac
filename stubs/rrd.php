<?php
// SPDX-License-Identifier: MIT
// The rrd extension's functions and classes for IDEs and static analysers (PhpStorm,
// PHPStan, Psalm). Never loaded: the extension defines these names. The types are doc
// types only, as in the extension's own arg info; the manual is docs/.
// Made by scripts/stubs.php of rrd.stub.php and classes/*.stub.php: edit those.

/**
 * Stores values in an RRD file: librrd's `update` with the options as its arguments
 * ("N:1:2", "1700000000:5", "--template", "ds1:ds2", ...).
 *
 * @param string $file the RRD file
 * @param array<array-key, string|int|float|bool|\Stringable> $options librrd's arguments, one an element
 * @return bool false on failure, with librrd's message for rrd_error()
 */
function rrd_update($file, $options) {}

/**
 * Creates an RRD file: librrd's `create` ("--start", "--step", "DS:...", "RRA:...").
 *
 * @param string $filename the file to create
 * @param array<array-key, string|int|float|bool|\Stringable> $options librrd's arguments, one an element
 * @return bool false on failure, with librrd's message for rrd_error()
 */
function rrd_create($filename, $options) {}

/**
 * Draws a graph into a file ("-" for standard output): librrd's `graph`.
 *
 * @param string $file the image file
 * @param array<array-key, string|int|float|bool|\Stringable> $options librrd's arguments, one an element
 * @return array{xsize: int, ysize: int, calcpr: list<string>|null}|false the image's size
 *     and the PRINT results; false on failure, with librrd's message for rrd_error()
 */
function rrd_graph($file, $options) {}

/**
 * The message of librrd's last failure in this thread, then cleared.
 *
 * @return string|false false when no failure is pending
 */
function rrd_error() {}

/**
 * A file's stored series: librrd's `fetch` ("AVERAGE", "--start", "--end", "--resolution").
 *
 * @param string $file the RRD file
 * @param array<array-key, string|int|float|bool|\Stringable> $options librrd's arguments, one an element
 * @return array{start: int, end: int, step: int, data: array<string, array<int, float>>|null}|false
 *     data maps each data source's name to timestamp => value (NAN where unknown);
 *     false on failure, with librrd's message for rrd_error()
 */
function rrd_fetch($file, $options) {}

/**
 * The time of the first row of an archive: librrd's `first`.
 *
 * @param string $file the RRD file
 * @param int $raaindex the archive's index, 0 for the first
 * @return int|false false on failure, with librrd's message for rrd_error()
 */
function rrd_first($file, $raaindex = 0) {}

/**
 * The header information of an RRD file as a flat array ("step", "ds[NAME].type",
 * "rra[0].rows", ...): librrd's `info`.
 *
 * @param string $file the RRD file
 * @return array<string, int|float|string>|false false on failure, with librrd's message for rrd_error()
 */
function rrd_info($file) {}

/**
 * The time of the last update of an RRD file: librrd's `last`.
 *
 * @param string $file the RRD file
 * @return int|false false on failure, with librrd's message for rrd_error()
 */
function rrd_last($file) {}

/**
 * The time and the values of the last update: librrd's `lastupdate`.
 *
 * @param string $file the RRD file
 * @return array{last_update: int, ds_cnt: int, ds_navm?: list<string>, ds_namv?: null, data: list<string>|null}|false
 *     ds_navm holds the data sources' names (ds_namv, null, stands in its place when there
 *     are none); data the last values as librrd's texts; false on failure, with librrd's
 *     message for rrd_error()
 */
function rrd_lastupdate($file) {}

/**
 * Writes an RRD file from an XML dump: librrd's `restore` ("--force-overwrite", "--range-check").
 *
 * @param string $xml_file the XML dump
 * @param string $rrd_file the RRD file to write
 * @param array<array-key, string|int|float|bool|\Stringable> $options librrd's arguments, one an element
 * @return bool false on failure, with librrd's message for rrd_error()
 */
function rrd_restore($xml_file, $rrd_file, $options = []) {}

/**
 * Changes an RRD file's settings: librrd's `tune` ("--heartbeat", "--maximum", ...).
 *
 * @param string $file the RRD file
 * @param array<array-key, string|int|float|bool|\Stringable> $options librrd's arguments, one an element; not empty
 * @return bool false on failure, with librrd's message for rrd_error(); false with a
 *     warning for an empty options array
 */
function rrd_tune($file, $options) {}

/**
 * Exported series: librrd's `xport` ("DEF:...", "CDEF:...", "XPORT:...", "--start", ...).
 *
 * @param array<array-key, string|int|float|bool|\Stringable> $options librrd's arguments, one an element
 * @return array{start: int, end: int, step: int, data: list<array{legend: string, data: array<int, float>}>|null}|false
 *     one entry per XPORT, its values by timestamp (NAN where unknown); false on failure,
 *     with librrd's message for rrd_error() (and "rrd_xport failed" written to the output)
 */
function rrd_xport($options) {}

/**
 * The version of the librrd that is loaded, such as "1.7.2".
 *
 * @return string
 */
function rrd_version() {}

/**
 * A create command assembled piece by piece and run by save(). Instances cannot be
 * cloned or serialized.
 */
class RRDCreator
{
    /**
     * @param string $path the file to create
     * @param string|int|null $startTime librrd's --start ("now-1d", "1700000000", or an int such as time(),
     *     given as its decimal text); null or left out: librrd's default
     * @param int|null $step librrd's --step in seconds, greater than 0; null or left out: librrd's default (300)
     * @throws \Exception for an empty path or start time, or a step that is not positive
     */
    public function __construct($path, $startTime = null, $step = null) {}

    /**
     * Creates the file from the start time, the step, the data sources and the archives.
     *
     * @return bool true; false when open_basedir refuses the path
     * @throws \Exception with librrd's message when librrd fails
     */
    public function save() {}

    /**
     * Adds a data source; "DS:" is put before the description.
     *
     * @param string $description such as "temp:GAUGE:600:-50:100"
     * @return void
     * @throws \Exception for an empty description
     */
    public function addDataSource($description) {}

    /**
     * Adds an archive; "RRA:" is put before the description.
     *
     * @param string $description such as "AVERAGE:0.5:1:288"
     * @return void
     * @throws \Exception for an empty description
     */
    public function addArchive($description) {}
}

/**
 * Graph options kept as key/value pairs, drawn by save() or saveVerbose(). Instances
 * cannot be cloned or serialized.
 */
class RRDGraph
{
    /**
     * @param string $path the image file; "-" keeps the image in memory (saveVerbose()'s "image")
     */
    public function __construct($path) {}

    /**
     * Draws the graph into the file.
     *
     * @return array{xsize: int, ysize: int, calcpr: list<string>|null}|false false when open_basedir refuses a path
     * @throws \Exception when no options are set, or with librrd's message when librrd fails
     */
    public function save() {}

    /**
     * Draws the graph and returns librrd's full description of it.
     *
     * @return array<string, int|float|string>|false "image_width", "image_height", "graph_left",
     *     "value_min", "print[0]", ..., and "image" (the image itself) for the path "-";
     *     false when open_basedir refuses a path
     * @throws \Exception when no options are set, or with librrd's message when librrd fails
     */
    public function saveVerbose() {}

    /**
     * Replaces the options: a string key gives "key=value", an integer key the value alone.
     *
     * @param array<array-key, string|int|float|bool|\Stringable> $options
     * @return void
     */
    public function setOptions($options) {}
}

/**
 * One set of measurements by data source name per update() call. Instances cannot be
 * cloned or serialized.
 */
class RRDUpdater
{
    /**
     * @param string $path the RRD file
     */
    public function __construct($path) {}

    /**
     * Stores the values at the time given, under the data sources their keys name.
     *
     * @param array<array-key, string|int|float|bool|\Stringable> $values data source name => value; empty: nothing is done
     * @param string|int $time librrd's time: "N" (now), a timestamp (an int such as time() is given as its
     *     decimal text), "-5min", ...; not empty
     * @return bool true; false when open_basedir refuses the path
     * @throws \Exception for an empty time, or with librrd's message when librrd fails
     */
    public function update($values, $time = "N") {}
}
