<?php

// SPDX-License-Identifier: MIT
// The functions as the engine describes them: build/gen_stub.php turns this file into
// rrd_arginfo.h (scripts/arginfo.sh). Types stay in doc comments: the arg info declares
// none, each function's own parameter parsing decides; the rich types are in stubs/rrd.php.

/**
 * @param string $file
 * @param array $options
 * @return bool
 */
function rrd_update($file, $options) {}

/**
 * @param string $filename
 * @param array $options
 * @return bool
 */
function rrd_create($filename, $options) {}

/**
 * @param string $file
 * @param array $options
 * @return array|false
 */
function rrd_graph($file, $options) {}

/** @return string|false */
function rrd_error() {}

/**
 * @param string $file
 * @param array $options
 * @return array|false
 */
function rrd_fetch($file, $options) {}

/**
 * @param string $file
 * @param int $raaindex
 * @return int|false
 */
function rrd_first($file, $raaindex = 0) {}

/**
 * @param string $file
 * @return array|false
 */
function rrd_info($file) {}

/**
 * @param string $file
 * @return int|false
 */
function rrd_last($file) {}

/**
 * @param string $file
 * @return array|false
 */
function rrd_lastupdate($file) {}

/**
 * @param string $xml_file
 * @param string $rrd_file
 * @param array $options
 * @return bool
 */
function rrd_restore($xml_file, $rrd_file, $options = []) {}

/**
 * @param string $file
 * @param array $options
 * @return bool
 */
function rrd_tune($file, $options) {}

/**
 * @param array $options
 * @return array|false
 */
function rrd_xport($options) {}

/** @return string */
function rrd_version() {}
