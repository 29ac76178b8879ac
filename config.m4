dnl SPDX-License-Identifier: MIT
dnl The rrd extension: librrd's round-robin databases for PHP scripts.

PHP_ARG_WITH([rrd],
  [for rrd support],
  [AS_HELP_STRING([--with-rrd], [Include rrd support (librrd, found through pkg-config)])])

if test "$PHP_RRD" != "no"; then
  PKG_CHECK_MODULES([LIBRRD], [librrd >= 1.5], [],
    [AC_MSG_ERROR([librrd was not found through pkg-config: install librrd's development files (Debian: librrd-dev)])])

  PHP_EVAL_INCLINE($LIBRRD_CFLAGS)
  PHP_EVAL_LIBLINE($LIBRRD_LIBS, RRD_SHARED_LIBADD)

  old_LIBS=$LIBS
  LIBS="$LIBS $LIBRRD_LIBS"
  AC_CHECK_FUNC([rrd_lastupdate_r], [],
    [AC_MSG_ERROR([the librrd found lacks rrd_lastupdate_r: librrd 1.5 or later is needed])])
  LIBS=$old_LIBS

  PHP_REQUIRE_CXX()
  PHP_CXX_COMPILE_STDCXX(17, mandatory, PHP_RRD_STDCXX)
  PHP_SUBST(RRD_SHARED_LIBADD)
  PHP_ADD_LIBRARY(stdc++, 1, RRD_SHARED_LIBADD)

  RRD_SOURCES="rrd.cpp \
    module/arg_vector.cpp \
    module/library_error.cpp \
    module/library_lifetime.cpp \
    module/graphing.cpp \
    module/named_files.cpp \
    module/librrd_input.cpp \
    module/def_model.cpp \
    module/stack_room.cpp \
    module/librrd_memory.cpp \
    module/daemon.cpp \
    module/paths.cpp \
    functions/parameters.cpp \
    functions/commands.cpp \
    functions/series.cpp \
    functions/fetch.cpp \
    functions/xport.cpp \
    functions/time_points.cpp \
    functions/graph.cpp \
    functions/info.cpp \
    classes/storage.cpp \
    classes/creator.cpp \
    classes/graph.cpp \
    classes/updater.cpp"

  dnl Hidden visibility keeps get_module the only exported symbol. The static cache lets the
  dnl thread-safe engine's globals be read without a call each time.
  RRD_CXXFLAGS="$PHP_RRD_STDCXX -Wall -Wextra -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti -DZEND_ENABLE_STATIC_TSRMLS_CACHE=1"
  PHP_NEW_EXTENSION(rrd, $RRD_SOURCES, $ext_shared, , $RRD_CXXFLAGS, cxx)
  if test "$ext_shared" = "yes"; then
    dnl get_module alone is exported, template instantiations of the C++ library included.
    RRD_SHARED_LIBADD="$RRD_SHARED_LIBADD -Wl,--version-script=$ext_srcdir/rrd.ver"
  fi
  dnl make test builds the recording stand-in for librrd that some tests preload.
  PHP_ADD_MAKEFILE_FRAGMENT
  PHP_ADD_BUILD_DIR($ext_builddir/module)
  PHP_ADD_BUILD_DIR($ext_builddir/functions)
  PHP_ADD_BUILD_DIR($ext_builddir/classes)
fi
