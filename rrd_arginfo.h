/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: efcc12d146938db617f548abb66250cf6779cc0a */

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
