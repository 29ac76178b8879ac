<?php

/**
 * SPDX-License-Identifier: MIT
 * RRDUpdater as the engine describes it and as IDEs show it: build/gen_stub.php makes
 * updater_arginfo.h of it, the method table and the class registration included
 * (scripts/arginfo.sh); scripts/stubs.php copies the class into stubs/rrd.php.
 *
 * @generate-class-entries
 */

/**
 * One set of measurements by data source name per update() call. Instances cannot be
 * cloned or serialized.
 *
 * @not-serializable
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
     * @param array $values data source name => value; empty: nothing is done
     * @phpstan-param array<array-key, string|int|float|bool|\Stringable> $values
     * @param string|int $time librrd's time: "N" (now), a timestamp (an int such as time() is given as its
     *     decimal text), "-5min", ...; not empty
     * @return bool true; false when open_basedir refuses the path
     * @throws \Exception for an empty time, or with librrd's message when librrd fails
     */
    public function update($values, $time = "N") {}
}
