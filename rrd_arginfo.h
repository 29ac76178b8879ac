/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: f3e67de2afb9c24670068b533878279bded87bbc */

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_update, 0, 0, 2)
	ZEND_ARG_INFO(0, file)
	ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_create, 0, 0, 2)
	ZEND_ARG_INFO(0, filename)
	ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()

#define arginfo_rrd_graph arginfo_rrd_update

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_error, 0, 0, 0)
ZEND_END_ARG_INFO()

#define arginfo_rrd_fetch arginfo_rrd_update

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_first, 0, 0, 1)
	ZEND_ARG_INFO(0, file)
	ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, raaindex, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_info, 0, 0, 1)
	ZEND_ARG_INFO(0, file)
ZEND_END_ARG_INFO()

#define arginfo_rrd_last arginfo_rrd_info

#define arginfo_rrd_lastupdate arginfo_rrd_info

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_restore, 0, 0, 2)
	ZEND_ARG_INFO(0, xml_file)
	ZEND_ARG_INFO(0, rrd_file)
	ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, options, "[]")
ZEND_END_ARG_INFO()

#define arginfo_rrd_tune arginfo_rrd_update

ZEND_BEGIN_ARG_INFO_EX(arginfo_rrd_xport, 0, 0, 1)
	ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()

#define arginfo_rrd_version arginfo_rrd_error


ZEND_FUNCTION(rrd_update);
/* These lines only declare the handlers, each named zif_ plus the PHP name, so that the table
   below can take their addresses; a listed handler that no source defines leaves an unresolved
   symbol. */
ZEND_FUNCTION(rrd_create);
ZEND_FUNCTION(rrd_graph);
ZEND_FUNCTION(rrd_error);
ZEND_FUNCTION(rrd_fetch);
ZEND_FUNCTION(rrd_first);
ZEND_FUNCTION(rrd_info);
ZEND_FUNCTION(rrd_last);
ZEND_FUNCTION(rrd_lastupdate);
ZEND_FUNCTION(rrd_restore);
ZEND_FUNCTION(rrd_tune);
ZEND_FUNCTION(rrd_xport);
ZEND_FUNCTION(rrd_version);


/* The module entry in rrd.cpp hands this table to the engine, which registers entries until it
   meets the empty one from ZEND_FE_END, so that must stay last. ZEND_FE derives the argument count
   from the size of the arg info array, less its leading element, which holds the required count:
   rrd_restore has four elements, so three arguments, two of them required. Handlers with equal
   signatures share one array through the defines above, so a change to rrd_update's also alters
   rrd_graph, rrd_fetch and rrd_tune. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(rrd_update, arginfo_rrd_update)
	ZEND_FE(rrd_create, arginfo_rrd_create)
	ZEND_FE(rrd_graph, arginfo_rrd_graph)
	ZEND_FE(rrd_error, arginfo_rrd_error)
	ZEND_FE(rrd_fetch, arginfo_rrd_fetch)
	ZEND_FE(rrd_first, arginfo_rrd_first)
	ZEND_FE(rrd_info, arginfo_rrd_info)
	ZEND_FE(rrd_last, arginfo_rrd_last)
	ZEND_FE(rrd_lastupdate, arginfo_rrd_lastupdate)
	ZEND_FE(rrd_restore, arginfo_rrd_restore)
	ZEND_FE(rrd_tune, arginfo_rrd_tune)
	ZEND_FE(rrd_xport, arginfo_rrd_xport)
	ZEND_FE(rrd_version, arginfo_rrd_version)
	ZEND_FE_END
};
