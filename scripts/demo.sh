#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the module with the standard phpize, configure, make and runs the demo with it.
set -euo pipefail
. "$(dirname "$0")/common.sh"

need_packages "${module_packages[@]}" rrdtool
log "building the module"
build_module "$root" phpize php-config
log "running examples/demo.php"
php -n -d extension="$root/modules/rrd.so" "$root/examples/demo.php" "$@"
