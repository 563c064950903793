/*
 * Creates a uniquely named directory and deletes whole trees. The destructor passes its path to
 * removeTree(), which walks a directory twice: parents first to widen permissions, then children
 * first to delete.
 */
#include "utils/TempDirectory.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace kORTfiles {

namespace {

// Directories first made readable and writable by their owner, so that their entries can be
// listed and removed.
int openUp(const char* path, const struct stat* status, int type, struct FTW*) {
    // The mask drops the file type bits and keeps the rest: mode 0555 becomes 0755.
    if (type == FTW_D || type == FTW_DNR) ::chmod(path, (status->st_mode & 07777) | S_IRWXU);
    return 0;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // An entry already gone counts as removed; -1 stops the walk.
    return std::remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

}  // namespace

TempDirectory::TempDirectory(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp() replaces the X's in place, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory " + pattern);
    }
    m_path = buffer.data();
}

TempDirectory::~TempDirectory() { removeTree(m_path); }

bool removeTree(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    if (S_ISDIR(status.st_mode)) ::nftw(path.c_str(), openUp, 16, FTW_PHYS);
    // FTW_DEPTH is needed because remove() fails on a directory that still has entries.
    return ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace kORTfiles
