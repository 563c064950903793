// The operating-system layer: a file's status and a directory's entries, paths in the given
// encoding.
#ifndef ALARMDEF_PLATFORM_INTERFACE_OS_KORTOS_H
#define ALARMDEF_PLATFORM_INTERFACE_OS_KORTOS_H

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

namespace KORT_OS {

typedef struct ::stat stat_t;
typedef ::DIR DIR_t;
struct dirent_t {
    char d_name[NAME_MAX + 1];
};

int stat(const char* path, stat_t* buf, const char* encoding);
DIR_t* opendir(const char* path, const char* encoding);
int readdir_r(DIR_t* dir, dirent_t* entry, dirent_t** result, const char* encoding);
int closedir(DIR_t* dir);

}  // namespace KORT_OS

#endif
