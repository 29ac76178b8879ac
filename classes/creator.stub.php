<?php

// SPDX-License-Identifier: MIT
// RRDCreator's arg info, generated into creator_arginfo.h (scripts/arginfo.sh); doc types only.

class RRDCreator
{
    /**
     * A null start time or step is the same as leaving it out: librrd's own default applies.
     * @param string $path
     * @param string|null $startTime
     * @param int|null $step
     */
    public function __construct($path, $startTime = null, $step = null) {}

    /** @return bool */
    public function save() {}

    /**
     * @param string $description
     * @return void
     */
    public function addDataSource($description) {}

    /**
     * @param string $description
     * @return void
     */
    public function addArchive($description) {}
}
