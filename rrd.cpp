// SPDX-License-Identifier: MIT
// What the engine loads: the module descriptor, its function table and its hooks.
#include "classes/storage.h"
#include "module/engine.h"
#include "module/daemon.h"
#include "module/librrd_lifetime.h"
#include "module/graphing.h"
#include "module/xml_isolation.h"
#include "results/records.h"

// Generated from rrd.stub.php by build/gen_stub.php (scripts/arginfo.sh): the arg info,
// the handlers' declarations and the function table, ext_functions.
#include "rrd_arginfo.h"

namespace {

zend_result module_startup(int, int)
{
#if defined(ZTS) && defined(COMPILE_DL_RRD)
    ZEND_TSRMLS_CACHE_UPDATE();
#endif
    librrd_keep_loaded();
    library_keep_loaded(reinterpret_cast<const void *>(&daemon_fork_watch));
    daemon_fork_watch();
    daemon_wait_install();
    graphing_startup();
    xml_isolation_startup();
    result_keys_startup();
    register_graph_class();
    register_creator_class();
    register_updater_class();
    return SUCCESS;
}

zend_result module_shutdown(int, int)
{
    xml_isolation_shutdown();
    return SUCCESS;
}

#if defined(ZTS) && defined(COMPILE_DL_RRD)
// The thread-safe engine's globals are read through a per-thread cache of their address;
// each thread that runs a request fills its own.
zend_result module_request_startup(int, int)
{
    ZEND_TSRMLS_CACHE_UPDATE();
    return SUCCESS;
}
#define RRD_REQUEST_STARTUP module_request_startup
#else
#define RRD_REQUEST_STARTUP nullptr
#endif

void module_info(zend_module_entry *)
{
    php_info_print_table_start();
    php_info_print_table_header(2, "rrd tool module", "enabled");
    php_info_print_table_row(2, "rrd tool module version", PHP_RRD_VERSION);
    php_info_print_table_row(2, "rrdtool library version", rrd_strversion());
    php_info_print_table_end();
}

} // namespace

// clang-format off
zend_module_entry rrd_module_entry = {
    STANDARD_MODULE_HEADER,
    "rrd",
    ext_functions,
    module_startup,
    module_shutdown,
    RRD_REQUEST_STARTUP,
    nullptr,
    module_info,
    PHP_RRD_VERSION,
    STANDARD_MODULE_PROPERTIES,
};
// clang-format on

#ifdef COMPILE_DL_RRD
#ifdef ZTS
ZEND_TSRMLS_CACHE_DEFINE()
#endif
ZEND_GET_MODULE(rrd)
#endif
