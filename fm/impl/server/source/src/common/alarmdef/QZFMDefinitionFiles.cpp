/*
 * Finds the definition files on disk: it forms the directory path from a root, lists the module
 * files there, and tells whether an opened file defines a given table. The root is that of the
 * innermost ScopedDefinitionRoot on the calling thread, or else the KORT_ROOT environment
 * variable, asked for on each call. Listing tests the directory first, then divides its entries by
 * name and status into files to read and, if the caller wants them, skipped ones with a reason.
 */
#include "QZFMDefinitionFiles.h"

#include <algorithm>
#include <cerrno>

#include "QZFMResultCodes.h"
#include "QZFMText.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"
#include "os/KortGetenv.h"
#include "os/KortOS.h"

namespace qzfm {

namespace {

const char* const MODULE_FILE_SUFFIX = "_alarm_define_ext.xml";
const char* const OS_ENCODING = "UTF-8";

// Only the file type bits count, not the permissions: a directory with mode 0x41ED gives 0x4000, a
// regular file with 0x81A4 gives 0x8000.
bool isDirectory(const KORT_OS::stat_t& status) { return (status.st_mode & 0xF000) == 0x4000; }

bool isModuleFileName(const std::string& name) {
    static const std::string suffix(MODULE_FILE_SUFFIX);
    // The size test comes first because size() is unsigned: for a shorter name the start position
    // would wrap around.
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A name with the module suffix in another letter case: the build passes it over.
bool hasSuffixInOtherCase(const std::string& name) {
    static const std::string suffix(MODULE_FILE_SUFFIX);
    if (name.size() < suffix.size()) return false;
    // The suffix is all lower case, so lowering the name's letters is enough. An exact match
    // passes too, so a caller must test isModuleFileName() first.
    for (size_t i = 0; i < suffix.size(); ++i)
        if (qzfm::asciiLower(name[name.size() - suffix.size() + i]) != suffix[i]) return false;
    return true;
}

// Why an entry with a module file's name is passed over, from the error of its stat.
std::string unreadableEntryReason(int error) {
    if (error == ELOOP) return "a symbolic link that leads into a loop";
    if (error == ENOENT) return "a symbolic link whose target does not exist";
    return std::string("its status cannot be read (error ") + std::to_string(error) + ")";
}

// An open directory of the OS layer, closed when the object goes.
class DirHandle {
  public:
    explicit DirHandle(const std::string& path)
        : m_dir(KORT_OS::opendir(path.c_str(), OS_ENCODING)) {}
    ~DirHandle() {
        if (m_dir != nullptr) KORT_OS::closedir(m_dir);
    }
    // A copy would close the same directory twice.
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;

    KORT_OS::DIR_t* get() const { return m_dir; }

  private:
    KORT_OS::DIR_t* m_dir;
};

// Thread-local, so threads with different roots do not disturb each other; a thread started inside
// a scope does not inherit its root.
thread_local const std::string* t_root = nullptr;  // ScopedDefinitionRoot's, if any

}  // namespace

ScopedDefinitionRoot::ScopedDefinitionRoot(const std::string& root)
    : m_outer(t_root), m_root(root) {
    // t_root now points at m_root, and m_outer keeps the scope around this one for the destructor
    // to restore. Scopes must therefore end in reverse order, on the thread that opened them.
    t_root = &m_root;
}

ScopedDefinitionRoot::~ScopedDefinitionRoot() { t_root = m_outer; }

std::string definitionDir() {
    // With the root /opt/fm and / as the separator, the result is /opt/fm/common/alarm/conf.
    std::string dir = t_root != nullptr ? *t_root : kORTCommonUtils::kORTgetenv("KORT_ROOT");
    for (const char* part : {"common", "alarm", "conf"}) {
        dir += qzfm::kPathSeparator;
        dir += part;
    }
    return dir;
}

std::string definitionFilePath(const std::string& fileName) {
    return definitionDir() + qzfm::kPathSeparator + fileName;
}

int listModuleFiles(std::vector<std::string>& names, bool quiet) {
    return listModuleFiles(definitionDir(), names, nullptr, quiet);
}

int listModuleFiles(const std::string& dir, std::vector<std::string>& names,
                    std::vector<SkippedEntry>* skipped, bool quiet) {
    KORT_OS::stat_t status;
    if (KORT_OS::stat(dir.c_str(), &status, OS_ENCODING) < 0) {
        if (!quiet)
            QZFM_TRACE_FIXED(
                QZFM_LEVEL_ERROR,
                "QZFMAlarmFieldPropManagerFactory::getFilesInDir, fail to execute stat, file: [%s]",
                dir.c_str());
        return qzfm::kFailure33002;
    }
    if (!isDirectory(status)) {
        if (!quiet)
            QZFM_TRACE_FIXED(
                QZFM_LEVEL_ERROR,
                "QZFMAlarmFieldPropManagerFactory::getFilesInDir, not a directory: [%s]",
                dir.c_str());
        return qzfm::kFailure33002;
    }
    DirHandle handle(dir);
    if (handle.get() == nullptr) {
        if (!quiet)
            QZFM_TRACE_FIXED(
                QZFM_LEVEL_ERROR,
                "QZFMAlarmFieldPropManagerFactory::getFilesInDir, Fail to open dir: [%s]",
                dir.c_str());
        return qzfm::kFailure33002;
    }
    std::string prefix = dir;
    if (prefix.empty() || (prefix.back() != '\\' && prefix.back() != '/'))
        prefix += qzfm::kPathSeparator;

    // Cleared only once the directory is open: after a failure above, names still holds what the
    // caller passed in. skipped is added to and not cleared.
    names.clear();
    KORT_OS::dirent_t entry;
    KORT_OS::dirent_t* result = nullptr;
    int rc = KORT_OS::readdir_r(handle.get(), &entry, &result, OS_ENCODING);
    while (true) {
        // An error is reported also when it ends the scan without an entry.
        if (rc != 0 && !quiet)
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "QZFMAlarmFieldPropManagerFactory::getFilesInDir, readdir_r Fail");
        if (result == nullptr) break;
        const std::string name(result->d_name);
        KORT_OS::stat_t entryStatus;
        const bool statted = KORT_OS::stat((prefix + name).c_str(), &entryStatus, OS_ENCODING) >= 0;
        // Taken at once, before another call can change errno; it has a meaning only when statted
        // is false.
        const int statError = errno;
        if (statted && !isDirectory(entryStatus) && isModuleFileName(name)) {
            // Names stay in the order in which the directory gives them; nothing sorts them here.
            names.push_back(name);
        } else if (skipped != nullptr && isModuleFileName(name)) {
            skipped->push_back(
                {name, statted ? std::string("a directory") : unreadableEntryReason(statError)});
        } else if (skipped != nullptr && hasSuffixInOtherCase(name)) {
            skipped->push_back({name, std::string("its name ends in another letter case than \"") +
                                          MODULE_FILE_SUFFIX +
                                          "\" (the suffix is case-sensitive)"});
        }
        rc = KORT_OS::readdir_r(handle.get(), &entry, &result, OS_ENCODING);
    }
    return qzfm::kSuccess33000;
}

bool definesTable(kORTcommon::ConfigAdapter& adapter, const std::string& tableName) {
    std::vector<std::string> tables;
    if (adapter.getSysParamGroups(kTableDefPath, tables) != 0) return false;  // no TableDef
    // The name must match exactly, letter case included.
    return std::find(tables.begin(), tables.end(), tableName) != tables.end();
}

}  // namespace qzfm
