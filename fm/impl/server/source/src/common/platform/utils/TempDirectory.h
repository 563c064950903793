// kORTfiles::TempDirectory: the one way the tests, the benchmarks, the fuzz targets and the tool
// make and remove a temporary directory. A fresh directory "<TMPDIR or /tmp>/<prefix>-XXXXXX"
// (mkdtemp) while the object lives; destroying it removes the directory and everything in it,
// also entries whose permissions a test took away, without running a shell.
//
// Results: the constructor throws std::runtime_error when no directory can be made;
// removeTree() answers false when something could not be removed, and never throws.
#ifndef KORT_PLATFORM_UTILS_TEMPDIRECTORY_H
#define KORT_PLATFORM_UTILS_TEMPDIRECTORY_H

#include <string>

namespace kORTfiles {

class TempDirectory {
  public:
    explicit TempDirectory(const std::string& prefix = "alarmdef");
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// Removes `path` and, for a directory, everything below it (links are removed, not followed).
// A missing path counts as removed.
bool removeTree(const std::string& path);

}  // namespace kORTfiles

#endif
