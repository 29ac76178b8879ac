/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 224b56a438469ea69166919833bfa755172dfb6b */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDCreator___construct, 0, 0, 1)
	ZEND_ARG_INFO(0, path)
	ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, startTime, "null")
	ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, step, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDCreator_save, 0, 0, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDCreator_addDataSource, 0, 0, 1)
	ZEND_ARG_INFO(0, description)
ZEND_END_ARG_INFO()

#define arginfo_class_RRDCreator_addArchive arginfo_class_RRDCreator_addDataSource
