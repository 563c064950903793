// KORT_OS: the thin operating-system layer under the platform: file status and directory
// reading with the signatures the services were written against, and the path separator.
//
// Paths are passed with the name of their encoding. On POSIX a path is a byte string taken
// as UTF-8, so only "UTF-8" (in any letter case, or "UTF8", or a null name) is accepted; any
// other name fails with errno EINVAL rather than reaching the file system misread.
// Results in the C library's manner, as each function says below; nothing throws.
#ifndef KORT_PLATFORM_OS_KORTOS_H
#define KORT_PLATFORM_OS_KORTOS_H

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

namespace KORT_OS {

#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
constexpr const char* PATH_SEPARATOR_STR = "\\";
#else
constexpr char PATH_SEPARATOR = '/';
constexpr const char* PATH_SEPARATOR_STR = "/";
#endif

// The system's status record (st_mode, st_size, ...).
typedef struct ::stat stat_t;

// An open directory; from opendir, released with closedir.
typedef ::DIR DIR_t;

// One directory entry, filled by readdir_r. The caller owns it; one serves a whole scan.
struct dirent_t {
    char d_name[NAME_MAX + 1];
};

// Fills `buf` for `path` (following symbolic links). 0 on success, negative on failure.
int stat(const char* path, stat_t* buf, const char* encoding);

// Opens the directory for reading; null on failure (errno set).
DIR_t* opendir(const char* path, const char* encoding);

// Reads the next entry into `entry` and points `*result` at it; at the end of the directory
// `*result` is null and the result 0. Non-zero (an errno value) on error, `*result` null.
// "." and ".." are entries like any other.
int readdir_r(DIR_t* dir, dirent_t* entry, dirent_t** result, const char* encoding);

// Releases the directory. 0 on success; -1 for a null handle.
int closedir(DIR_t* dir);

}  // namespace KORT_OS

#endif
