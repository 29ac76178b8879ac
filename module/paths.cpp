// SPDX-License-Identifier: MIT
#include "module/paths.h"

#include <unistd.h>

#include "module/engine.h"

namespace {

// librrd (1.7 to 1.9) sets its message about a file it could not read again with that
// message as the format, and the message holds the file's name: a "%" in the name is read
// as a directive, which reads (or, with %n, writes) memory it was never given. "%%" alone
// only prints "%".
bool librrd_reads_as_format(const char *path)
{
    for (const char *p = strchr(path, '%'); p != nullptr; p = strchr(p, '%')) {
        if (p[1] != '%') {
            return true;
        }
        p += 2;
    }
    return false;
}

} // namespace

bool librrd_path_allowed(const char *path)
{
    if (librrd_reads_as_format(path)) {
        php_error_docref(
            nullptr, E_WARNING,
            "File(%s) is refused: librrd would read the \"%%\" in its name as a format directive", path);
        return false;
    }
#ifdef ZTS
    const size_t length = strlen(path);
    char directory[MAXPATHLEN];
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
    return zend_string_concat2(librrd_operand_prefix, sizeof(librrd_operand_prefix) - 1, path, length);
}
