/* SPDX-License-Identifier: MIT */
/* The rrd module as the engine names it: its entry, its version, and the thread-safe
 * engine's per-thread cache. Included after the engine's headers; C and C++ alike, since
 * an engine built with the module in its own tree includes it from C. */
#ifndef PHP_RRD_H
#define PHP_RRD_H

#define PHP_RRD_VERSION "2.0.1"

BEGIN_EXTERN_C()
extern zend_module_entry rrd_module_entry;
#if defined(ZTS) && defined(COMPILE_DL_RRD)
ZEND_TSRMLS_CACHE_EXTERN()
#endif
END_EXTERN_C()

#define phpext_rrd_ptr &rrd_module_entry

#endif
