#include "os/KortOS.h"

#include <strings.h>
#include <cerrno>
#include <cstring>

namespace KORT_OS {

namespace {

bool isUtf8(const char* encoding) {
    return encoding == nullptr || ::strcasecmp(encoding, "UTF-8") == 0 ||
           ::strcasecmp(encoding, "UTF8") == 0;
}

}  // namespace

int stat(const char* path, stat_t* buf, const char* encoding) {
    if (path == nullptr || buf == nullptr || !isUtf8(encoding)) {
        errno = EINVAL;
        return -1;
    }
    return ::stat(path, buf) == 0 ? 0 : -1;
}

DIR_t* opendir(const char* path, const char* encoding) {
    if (path == nullptr || !isUtf8(encoding)) {
        errno = EINVAL;
        return nullptr;
    }
    return ::opendir(path);
}

int readdir_r(DIR_t* dir, dirent_t* entry, dirent_t** result, const char* encoding) {
    if (result != nullptr) *result = nullptr;
    if (dir == nullptr || entry == nullptr || result == nullptr || !isUtf8(encoding)) return EINVAL;
    // readdir is safe here: a handle is read by one thread at a time, and the name is copied
    // out before the next call can reuse the system's buffer.
    errno = 0;
    const struct dirent* found = ::readdir(dir);
    if (found == nullptr) return errno;  // 0 at the end of the directory
    const size_t length = std::strlen(found->d_name);
    if (length >= sizeof(entry->d_name)) return ENAMETOOLONG;
    std::memcpy(entry->d_name, found->d_name, length + 1);
    *result = entry;
    return 0;
}

int closedir(DIR_t* dir) {
    if (dir == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return ::closedir(dir);
}

}  // namespace KORT_OS
