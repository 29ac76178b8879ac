<?php

/**
 * SPDX-License-Identifier: MIT
 * RRDCreator as the engine describes it and as IDEs show it: build/gen_stub.php makes
 * creator_arginfo.h of it, the method table and the class registration included
 * (scripts/arginfo.sh); scripts/stubs.php copies the class into stubs/rrd.php.
 *
 * @generate-class-entries
 */

/**
 * A create command assembled piece by piece and run by save(). Instances cannot be
 * cloned or serialized.
 *
 * @not-serializable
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
