<?php

/**
 * SPDX-License-Identifier: MIT
 * RRDGraph as the engine describes it and as IDEs show it: build/gen_stub.php makes
 * graph_arginfo.h of it, the method table and the class registration included
 * (scripts/arginfo.sh); scripts/stubs.php copies the class into stubs/rrd.php.
 *
 * @generate-class-entries
 */

/**
 * Graph options kept as key/value pairs, drawn by save() or saveVerbose(). Instances
 * cannot be cloned or serialized.
 *
 * @not-serializable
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
     * @param array $options
     * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $options
     * @return void
     */
    public function setOptions($options) {}
}
