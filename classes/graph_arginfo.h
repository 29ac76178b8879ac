/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: c83f7bcdfba7229c4b9d5446fcc7a16554337a9b */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDGraph___construct, 0, 0, 1)
	ZEND_ARG_INFO(0, path)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDGraph_save, 0, 0, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_RRDGraph_saveVerbose arginfo_class_RRDGraph_save

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDGraph_setOptions, 0, 0, 1)
	ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()
