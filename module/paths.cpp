// SPDX-License-Identifier: MIT
#include "module/paths.h"

#include <unistd.h>

#include "module/engine.h"

bool librrd_path_allowed(const char *path)
{
#ifdef ZTS
    const size_t length = strlen(path);
    char directory[MAXPATHLEN];
    // With a process directory of /var/rrd, "a.rrd" is tested as "/var/rrd/a.rrd"; an empty or
    // absolute path goes unjoined to the last check.
    if (length != 0 && !IS_ABSOLUTE_PATH(path, length) && getcwd(directory, sizeof directory) != nullptr) {
        zend_string *joined = zend_string_concat3(directory, strlen(directory), "/", 1, path, length);
        const bool allowed = php_check_open_basedir(ZSTR_VAL(joined)) == 0;
        zend_string_release(joined);
        return allowed;
    }
#endif
    return php_check_open_basedir(path) == 0;
}

zend_string *librrd_operand(const char *path, size_t length)
{
    if (!librrd_operand_needs_prefix(path)) {
        return zend_string_init(path, length, 0);
    }
    // sizeof counts the terminating null, so one is taken off: "-a.rrd" becomes "./-a.rrd", two
    // bytes longer. The caller owns the string on both returns.
    return zend_string_concat2(librrd_operand_prefix, sizeof(librrd_operand_prefix) - 1, path, length);
}
