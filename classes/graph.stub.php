<?php

// SPDX-License-Identifier: MIT
// RRDGraph's arg info, generated into graph_arginfo.h (scripts/arginfo.sh); doc types only.

class RRDGraph
{
    /** @param string $path */
    public function __construct($path) {}

    /** @return array|false */
    public function save() {}

    /** @return array|false */
    public function saveVerbose() {}

    /**
     * @param array $options
     * @return void
     */
    public function setOptions($options) {}
}
