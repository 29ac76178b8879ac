dnl SPDX-License-Identifier: MIT
dnl The rrd extension: librrd's round-robin databases for PHP scripts.

PHP_ARG_WITH([rrd],
  [for rrd support],
  [AS_HELP_STRING([[--with-rrd[=DIR]]], [Include rrd support; DIR is librrd's install prefix (default: the librrd pkg-config finds)])])

if test "$PHP_RRD" != "no"; then
  dnl The oldest librrd accepted: Debian 12's 1.7.2, the oldest release the tests run against.
  RRD_LIBRRD_MINIMUM=1.7.2
  RRD_LIBRRD_LIBDIR=
  if test "$PHP_RRD" != "yes"; then
    dnl A prefix given: its pkg-config file where it has one, else its include and lib
    dnl folders. Made absolute, since the lib folder becomes the module's runpath.
    if test -d "$PHP_RRD"; then
      PHP_RRD=`cd "$PHP_RRD" && pwd`
    fi
    rrd_multiarch=`$CC -print-multiarch 2>/dev/null`
    rrd_pcdir=
    AC_MSG_CHECKING([for librrd in $PHP_RRD])
    for rrd_dir in "$PHP_RRD/lib/pkgconfig" ${rrd_multiarch:+"$PHP_RRD/lib/$rrd_multiarch/pkgconfig"} \
        "$PHP_RRD/lib64/pkgconfig" "$PHP_RRD/share/pkgconfig"; do
      if test -f "$rrd_dir/librrd.pc"; then
        rrd_pcdir=$rrd_dir
        break
      fi
    done
    if test -n "$rrd_pcdir"; then
      AC_MSG_RESULT([$rrd_pcdir/librrd.pc])
      dnl Searched first, before pkg-config's own folders and the caller's PKG_CONFIG_PATH.
      PKG_CONFIG_PATH="$rrd_pcdir${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
      export PKG_CONFIG_PATH
    else
      if test -f "$PHP_RRD/include/rrd.h"; then
        for rrd_dir in "$PHP_RRD/lib" ${rrd_multiarch:+"$PHP_RRD/lib/$rrd_multiarch"} "$PHP_RRD/lib64"; do
          if test -e "$rrd_dir/librrd.so"; then
            RRD_LIBRRD_LIBDIR=$rrd_dir
            break
          fi
        done
      fi
      if test -z "$RRD_LIBRRD_LIBDIR"; then
        AC_MSG_RESULT([no])
        AC_MSG_ERROR([no librrd in $PHP_RRD (--with-rrd=$PHP_RRD): neither librrd.pc in its lib/pkgconfig, lib/$rrd_multiarch/pkgconfig, lib64/pkgconfig or share/pkgconfig, nor include/rrd.h with librrd.so in its lib, lib/$rrd_multiarch or lib64])
      fi
      AC_MSG_RESULT([$PHP_RRD/include/rrd.h, $RRD_LIBRRD_LIBDIR/librrd.so])
    fi
  fi

  if test -z "$RRD_LIBRRD_LIBDIR"; then
    PKG_CHECK_MODULES([LIBRRD], [librrd], [],
      [AC_MSG_ERROR([librrd was not found through pkg-config: install librrd's development files (Debian: librrd-dev), give its install prefix as --with-rrd=DIR, or point PKG_CONFIG_PATH at the lib/pkgconfig folder of a librrd built elsewhere])])
    RRD_LIBRRD_VERSION=`$PKG_CONFIG --modversion librrd`
    AC_MSG_CHECKING([for librrd $RRD_LIBRRD_MINIMUM or later])
    if $PKG_CONFIG --atleast-version=$RRD_LIBRRD_MINIMUM librrd; then
      rrd_new_enough=yes
    else
      rrd_new_enough=no
    fi
  else
    dnl No pkg-config file: the version is the one the library itself reports, asked of
    dnl it by a program linked against it with the same runpath the module gets.
    LIBRRD_CFLAGS="-I$PHP_RRD/include"
    LIBRRD_LIBS="-L$RRD_LIBRRD_LIBDIR -lrrd"
    old_LIBS=$LIBS
    old_CPPFLAGS=$CPPFLAGS
    LIBS="$LIBS $LIBRRD_LIBS -Wl,-rpath,$RRD_LIBRRD_LIBDIR"
    CPPFLAGS="$CPPFLAGS $LIBRRD_CFLAGS"
    AC_MSG_CHECKING([for librrd $RRD_LIBRRD_MINIMUM or later])
    rm -f conftest.rrdversion
    AC_RUN_IFELSE([AC_LANG_PROGRAM([[#include <stdio.h>
#include <rrd.h>]], [[FILE *out = fopen("conftest.rrdversion", "w");
      if (out == NULL || fputs(rrd_strversion(), out) < 0) return 1;
      return fclose(out) != 0;]])],
      [RRD_LIBRRD_VERSION=`cat conftest.rrdversion`],
      [AC_MSG_RESULT([no])
       AC_MSG_ERROR([--with-rrd=$PHP_RRD: a program linked against $RRD_LIBRRD_LIBDIR/librrd.so with $PHP_RRD/include/rrd.h did not build or run; see config.log])],
      [RRD_LIBRRD_VERSION=$RRD_LIBRRD_MINIMUM])
    rm -f conftest.rrdversion
    LIBS=$old_LIBS
    CPPFLAGS=$old_CPPFLAGS
    AS_VERSION_COMPARE([$RRD_LIBRRD_VERSION], [$RRD_LIBRRD_MINIMUM],
      [rrd_new_enough=no], [rrd_new_enough=yes], [rrd_new_enough=yes])
  fi
  if test "$rrd_new_enough" = yes; then
    AC_MSG_RESULT([$RRD_LIBRRD_VERSION])
  else
    AC_MSG_RESULT([no, $RRD_LIBRRD_VERSION])
    AC_MSG_ERROR([librrd $RRD_LIBRRD_VERSION was found, but rrd needs librrd $RRD_LIBRRD_MINIMUM or later])
  fi

  PHP_EVAL_INCLINE($LIBRRD_CFLAGS)
  PHP_EVAL_LIBLINE($LIBRRD_LIBS, RRD_SHARED_LIBADD)

  dnl librrd reads dumps through libxml2; restore confines libxml2's handlers around it.
  PKG_CHECK_MODULES([LIBXML], [libxml-2.0], [],
    [AC_MSG_ERROR([libxml2 was not found through pkg-config: install its development files (Debian: libxml2-dev)])])
  PHP_EVAL_INCLINE($LIBXML_CFLAGS)
  PHP_EVAL_LIBLINE($LIBXML_LIBS, RRD_SHARED_LIBADD)

  old_LIBS=$LIBS
  LIBS="$LIBS $LIBRRD_LIBS"
  AC_CHECK_FUNC([rrd_lastupdate_r], [],
    [AC_MSG_ERROR([the librrd found lacks rrd_lastupdate_r: librrd $RRD_LIBRRD_MINIMUM or later is needed])])
  LIBS=$old_LIBS

  PHP_REQUIRE_CXX()
  PHP_CXX_COMPILE_STDCXX(17, mandatory, PHP_RRD_STDCXX)

  dnl librrd 1.9 declares its commands' argument vectors const char **, earlier releases
  dnl char **: asked of the header found, in C++, where the two do not convert.
  AC_LANG_PUSH([C++])
  old_CPPFLAGS=$CPPFLAGS
  CPPFLAGS="$CPPFLAGS $LIBRRD_CFLAGS"
  AC_MSG_CHECKING([whether librrd's commands take const char **])
  AC_COMPILE_IFELSE([AC_LANG_PROGRAM([[#include <rrd.h>]],
      [[int (*update)(int, const char **) = rrd_update; (void) update;]])],
    [RRD_CONST_ARGV=yes], [RRD_CONST_ARGV=no])
  if test "$RRD_CONST_ARGV" = no; then
    AC_COMPILE_IFELSE([AC_LANG_PROGRAM([[#include <rrd.h>]],
        [[int (*update)(int, char **) = rrd_update; (void) update;]])],
      [], [AC_MSG_ERROR([rrd.h declares rrd_update neither with char ** nor with const char **])])
  fi
  AC_MSG_RESULT([$RRD_CONST_ARGV])
  CPPFLAGS=$old_CPPFLAGS
  AC_LANG_POP([C++])
  PHP_SUBST(RRD_SHARED_LIBADD)
  PHP_ADD_LIBRARY(stdc++, 1, RRD_SHARED_LIBADD)

  RRD_SOURCES="rrd.cpp \
    module/arg_vector.cpp \
    module/librrd_call.cpp \
    module/file_pins.cpp \
    module/made_files.cpp \
    module/librrd_error.cpp \
    module/librrd_lifetime.cpp \
    librrd/librrd_version.cpp \
    module/graphing.cpp \
    module/named_files.cpp \
    module/librrd_input.cpp \
    librrd/file_io.cpp \
    librrd/rrd_header.cpp \
    librrd/rrd_validate.cpp \
    librrd/update_template.cpp \
    librrd/daemon_wait.cpp \
    librrd/daemon_request.cpp \
    module/update_run.cpp \
    librrd/restore_range.cpp \
    librrd/fetch_weight.cpp \
    module/fetch_weight_refusal.cpp \
    module/archive_refusal.cpp \
    librrd/archive_analysis.cpp \
    librrd/call_reading.cpp \
    librrd/def_model.cpp \
    librrd/librrd_options.cpp \
    librrd/format_slots.cpp \
    librrd/stack_room.cpp \
    results/result_weight.cpp \
    module/daemon.cpp \
    module/xml_isolation.cpp \
    module/paths.cpp \
    functions/parameters.cpp \
    functions/commands.cpp \
    functions/restore_target.cpp \
    functions/fetch.cpp \
    functions/xport.cpp \
    functions/time_points.cpp \
    functions/graph.cpp \
    functions/info.cpp \
    functions/errors.cpp \
    results/records.cpp \
    results/series.cpp \
    results/graph.cpp \
    results/info.cpp \
    classes/storage.cpp \
    classes/creator.cpp \
    classes/graph.cpp \
    classes/updater.cpp"

  dnl Hidden visibility keeps get_module the only exported symbol. The static cache lets the
  dnl thread-safe engine's globals be read without a call each time.
  RRD_CXXFLAGS="$PHP_RRD_STDCXX -Wall -Wextra -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti -DZEND_ENABLE_STATIC_TSRMLS_CACHE=1"
  if test "$RRD_CONST_ARGV" = yes; then
    RRD_CXXFLAGS="$RRD_CXXFLAGS -DHAVE_LIBRRD_CONST_ARGV"
  fi
  PHP_NEW_EXTENSION(rrd, $RRD_SOURCES, $ext_shared, , $RRD_CXXFLAGS, cxx)
  if test "$ext_shared" = "yes"; then
    dnl get_module alone is exported, template instantiations of the C++ library included.
    RRD_SHARED_LIBADD="$RRD_SHARED_LIBADD -Wl,--version-script=$ext_srcdir/rrd.ver"
  fi
  dnl make test builds the recording stand-in for librrd that some tests preload.
  PHP_ADD_MAKEFILE_FRAGMENT
  PHP_ADD_BUILD_DIR($ext_builddir/module)
  PHP_ADD_BUILD_DIR($ext_builddir/librrd)
  PHP_ADD_BUILD_DIR($ext_builddir/results)
  PHP_ADD_BUILD_DIR($ext_builddir/functions)
  PHP_ADD_BUILD_DIR($ext_builddir/classes)
fi
