/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: dbe63fbf39ed9aaae522bfaf68a169c38d67a002 */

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


ZEND_METHOD(RRDCreator, __construct);
/* Declarations only: the bodies are the PHP_METHOD definitions in classes/creator.cpp, which must
   sit in the anonymous namespace that includes this header, or the table below would refer to
   undefined functions. */
ZEND_METHOD(RRDCreator, save);
ZEND_METHOD(RRDCreator, addDataSource);
ZEND_METHOD(RRDCreator, addArchive);


static const zend_function_entry class_RRDCreator_methods[] = {
	ZEND_ME(RRDCreator, __construct, arginfo_class_RRDCreator___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(RRDCreator, save, arginfo_class_RRDCreator_save, ZEND_ACC_PUBLIC)
	ZEND_ME(RRDCreator, addDataSource, arginfo_class_RRDCreator_addDataSource, ZEND_ACC_PUBLIC)
	ZEND_ME(RRDCreator, addArchive, arginfo_class_RRDCreator_addArchive, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

static zend_class_entry *register_class_RRDCreator(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "RRDCreator", class_RRDCreator_methods);
	/* The engine copies ce into an entry of its own, so the local may go out of scope; later
	   changes must go through the returned pointer. NULL means no parent class. */
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	/* Makes serialize() refuse the object: its path, step and lists live in creator_object,
	   outside the PHP properties. */
	class_entry->ce_flags |= ZEND_ACC_NOT_SERIALIZABLE;

	return class_entry;
}
