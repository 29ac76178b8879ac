// SPDX-License-Identifier: MIT
// Handlers of the procedural functions, for the module's function table.
#pragma once

#include "module/engine.h"

PHP_FUNCTION(rrd_create);
PHP_FUNCTION(rrd_update);
PHP_FUNCTION(rrd_tune);
PHP_FUNCTION(rrd_restore);
PHP_FUNCTION(rrd_fetch);
PHP_FUNCTION(rrd_xport);
PHP_FUNCTION(rrd_first);
PHP_FUNCTION(rrd_last);
PHP_FUNCTION(rrd_lastupdate);
PHP_FUNCTION(rrd_graph);
PHP_FUNCTION(rrd_info);
