/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 07840b140a89137432f0ffc8e2b6d49846cc04aa */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDUpdater___construct, 0, 0, 1)
	ZEND_ARG_INFO(0, path)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDUpdater_update, 0, 0, 1)
	ZEND_ARG_INFO(0, values)
	ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, time, "\"N\"")
ZEND_END_ARG_INFO()
