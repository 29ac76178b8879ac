<?php

// SPDX-License-Identifier: MIT
// RRDUpdater's arg info, generated into updater_arginfo.h (scripts/arginfo.sh); doc types only.

class RRDUpdater
{
    /** @param string $path */
    public function __construct($path) {}

    /**
     * @param array $values
     * @param string $time
     * @return bool
     */
    public function update($values, $time = "N") {}
}
