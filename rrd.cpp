// What the engine loads: the module descriptor, its function table and its hooks.
#include "classes/storage.h"
#include "functions/functions.h"
#include "module/engine.h"
#include "module/library_error.h"
#include "module/library_lifetime.h"
#include "module/graphing.h"

#define RRD_MODULE_VERSION "2.0.1"

namespace {

ZEND_BEGIN_ARG_INFO(arginfo_rrd_file_options, 0)
    ZEND_ARG_INFO(0, file)
    ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO(arginfo_rrd_create, 0)
    ZEND_ARG_INFO(0, filename)
    ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_restore, 0, 0, 2)
    ZEND_ARG_INFO(0, xml_file)
    ZEND_ARG_INFO(0, rrd_file)
    ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_first, 0, 0, 1)
    ZEND_ARG_INFO(0, file)
    ZEND_ARG_INFO(0, raaindex)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO(arginfo_rrd_file, 0)
    ZEND_ARG_INFO(0, file)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO(arginfo_rrd_xport, 0)
    ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()

// The engine warns at start-up about a function without arg info.
ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_none, 0, 0, 0)
ZEND_END_ARG_INFO()

// clang-format off
const zend_function_entry module_functions[] = {
    PHP_FE(rrd_update, arginfo_rrd_file_options)
    PHP_FE(rrd_create, arginfo_rrd_create)
    PHP_FE(rrd_graph, arginfo_rrd_file_options)
    PHP_FE(rrd_error, arginfo_rrd_none)
    PHP_FE(rrd_fetch, arginfo_rrd_file_options)
    PHP_FE(rrd_first, arginfo_rrd_first)
    PHP_FE(rrd_info, arginfo_rrd_file)
    PHP_FE(rrd_last, arginfo_rrd_file)
    PHP_FE(rrd_lastupdate, arginfo_rrd_file)
    PHP_FE(rrd_restore, arginfo_rrd_restore)
    PHP_FE(rrd_tune, arginfo_rrd_file_options)
    PHP_FE(rrd_xport, arginfo_rrd_xport)
    PHP_FE(rrd_version, arginfo_rrd_none)
    PHP_FE_END
};
// clang-format on

zend_result module_startup(int, int)
{
    library_keep_loaded();
    graphing_startup();
    register_graph_class();
    register_creator_class();
    register_updater_class();
    return SUCCESS;
}

zend_result module_shutdown(int, int)
{
    return SUCCESS;
}

void module_info(zend_module_entry *)
{
    php_info_print_table_start();
    php_info_print_table_header(2, "rrd tool module", "enabled");
    php_info_print_table_row(2, "rrd tool module version", RRD_MODULE_VERSION);
    php_info_print_table_row(2, "rrdtool library version", rrd_strversion());
    php_info_print_table_row(2, "graphs of several threads",
                             graphing_in_parallel() ? "in parallel" : "take turns");
    php_info_print_table_end();
}

zend_module_entry module_entry = {
    STANDARD_MODULE_HEADER,
    "rrd",
    module_functions,
    module_startup,
    module_shutdown,
    nullptr,
    nullptr,
    module_info,
    RRD_MODULE_VERSION,
    STANDARD_MODULE_PROPERTIES,
};

} // namespace

extern "C" ZEND_DLEXPORT zend_module_entry *get_module()
{
    return &module_entry;
}
