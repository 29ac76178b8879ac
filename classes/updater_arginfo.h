/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: fdb78e8b261f884188e91db47b8aa5bec194caee */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDUpdater___construct, 0, 0, 1)
	ZEND_ARG_INFO(0, path)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDUpdater_update, 0, 0, 1)
	ZEND_ARG_INFO(0, values)
	ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, time, "\"N\"")
ZEND_END_ARG_INFO()


ZEND_METHOD(RRDUpdater, __construct);
ZEND_METHOD(RRDUpdater, update);


static const zend_function_entry class_RRDUpdater_methods[] = {
	ZEND_ME(RRDUpdater, __construct, arginfo_class_RRDUpdater___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(RRDUpdater, update, arginfo_class_RRDUpdater_update, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static zend_class_entry *register_class_RRDUpdater(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "RRDUpdater", class_RRDUpdater_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	class_entry->ce_flags |= ZEND_ACC_NOT_SERIALIZABLE;

	return class_entry;
}
