/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: a1e68feb6776efac60e2d5c6468437537e7da645 */

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDGraph___construct, 0, 0, 1)
	ZEND_ARG_INFO(0, path)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDGraph_save, 0, 0, 0)
ZEND_END_ARG_INFO()

#define arginfo_class_RRDGraph_saveVerbose arginfo_class_RRDGraph_save

ZEND_BEGIN_ARG_INFO_EX(arginfo_class_RRDGraph_setOptions, 0, 0, 1)
	ZEND_ARG_INFO(0, options)
ZEND_END_ARG_INFO()


ZEND_METHOD(RRDGraph, __construct);
ZEND_METHOD(RRDGraph, save);
ZEND_METHOD(RRDGraph, saveVerbose);
ZEND_METHOD(RRDGraph, setOptions);


/* saveVerbose takes its arg info from save through the macro above, so a change to that signature
   reaches both. ZEND_FE_END is the empty entry that ends the engine's walk of the table. */
static const zend_function_entry class_RRDGraph_methods[] = {
	ZEND_ME(RRDGraph, __construct, arginfo_class_RRDGraph___construct, ZEND_ACC_PUBLIC)
	ZEND_ME(RRDGraph, save, arginfo_class_RRDGraph_save, ZEND_ACC_PUBLIC)
	ZEND_ME(RRDGraph, saveVerbose, arginfo_class_RRDGraph_saveVerbose, ZEND_ACC_PUBLIC)
	ZEND_ME(RRDGraph, setOptions, arginfo_class_RRDGraph_setOptions, ZEND_ACC_PUBLIC)
	ZEND_FE_END
};

/* The entry is returned because register_graph_class hands it on to graph_class::register_class. */
static zend_class_entry *register_class_RRDGraph(void)
{
	zend_class_entry ce, *class_entry;

	INIT_CLASS_ENTRY(ce, "RRDGraph", class_RRDGraph_methods);
	class_entry = zend_register_internal_class_ex(&ce, NULL);
	/* Or-ed in, to keep the flags that registration set. The path and options sit in graph_object,
	   where serialize() would not find them. */
	class_entry->ce_flags |= ZEND_ACC_NOT_SERIALIZABLE;

	return class_entry;
}
