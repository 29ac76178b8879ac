<?php

/**
 * SPDX-License-Identifier: MIT
 * The functions as the engine describes them and as IDEs show them. build/gen_stub.php
 * makes rrd_arginfo.h of this file, the function table included (scripts/arginfo.sh);
 * scripts/stubs.php copies the declarations into stubs/rrd.php. No parameter or return
 * declares a type: each function's own parameter parsing converts and refuses, as the doc
 * types say. gen_stub's reader takes no generic type in @param, so such a type is in a
 * @phpstan-param line, which stubs/rrd.php has as the @param's type.
 *
 * @generate-function-entries
 */

/**
 * Stores values in an RRD file: librrd's `update` with the options as its arguments
 * ("N:1:2", "1700000000:5", "--template", "ds1:ds2", ...).
 *
 * @param string $file the RRD file
 * @param array $options librrd's arguments, one an element
 * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
 * @return bool false on failure, with librrd's message for rrd_error()
 */
function rrd_update($file, $options) {}

/**
 * Creates an RRD file: librrd's `create` ("--start", "--step", "DS:...", "RRA:...").
 *
 * @param string $filename the file to create
 * @param array $options librrd's arguments, one an element
 * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
 * @return bool false on failure, with librrd's message for rrd_error()
 */
function rrd_create($filename, $options) {}

/**
 * Draws a graph into a file ("-" for standard output): librrd's `graph`.
 *
 * @param string $file the image file
 * @param array $options librrd's arguments, one an element
 * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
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
 * @param array $options librrd's arguments, one an element
 * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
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
 * @param array $options librrd's arguments, one an element
 * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
 * @return bool false on failure, with librrd's message for rrd_error()
 */
function rrd_restore($xml_file, $rrd_file, $options = []) {}

/**
 * Changes an RRD file's settings: librrd's `tune` ("--heartbeat", "--maximum", ...).
 *
 * @param string $file the RRD file
 * @param array $options librrd's arguments, one an element; not empty
 * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
 * @return bool false on failure, with librrd's message for rrd_error(); false with a
 *     warning for an empty options array
 */
function rrd_tune($file, $options) {}

/**
 * Exported series: librrd's `xport` ("DEF:...", "CDEF:...", "XPORT:...", "--start", ...).
 *
 * @param array $options librrd's arguments, one an element
 * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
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
