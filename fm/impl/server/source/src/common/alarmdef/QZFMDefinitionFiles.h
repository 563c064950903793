// Where the alarm field definitions live: the definition directory $KORT_ROOT/common/alarm/conf,
// the main file in it, the module extension files beside it, and the paths of the nodes read
// from each file. Internal (not installed); no state, no lock.
#ifndef QZFM_ALARMDEF_QZFMDEFINITIONFILES_H
#define QZFM_ALARMDEF_QZFMDEFINITIONFILES_H

#include <string>
#include <vector>

namespace kORTcommon {
class ConfigAdapter;
}

namespace qzfm {

inline constexpr char kFieldDefinePath[] = "AlarmFieldDef/FieldDefine";
inline constexpr char kTableDefPath[] = "AlarmFieldDef/TableDef";
inline constexpr char kMainFileName[] = "dornsvc_alarm_define.xml";
// Between a directory and a name in a path, as the operating-system layer takes paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// $KORT_ROOT/common/alarm/conf, without a trailing separator.
std::string definitionDir();
// A file of the definition directory.
std::string definitionFilePath(const std::string& fileName);

// A directory entry that looks like a module file but is not read, and why.
struct SkippedEntry {
    std::string name;
    std::string reason;
};

// Sets `names` to the module extension files of the definition directory (regular files whose
// name ends in "_alarm_define_ext.xml", case-sensitive), in directory order. 33000, or 33002
// (traced unless `quiet`) when the directory cannot be read.
int listModuleFiles(std::vector<std::string>& names, bool quiet = false);
// The same for the directory `dir`; when `skipped` is given it receives the entries passed over
// that an author may have meant as module files: a link that leads nowhere or into a loop, a
// directory with the suffix, a suffix in another letter case.
int listModuleFiles(const std::string& dir, std::vector<std::string>& names,
                    std::vector<SkippedEntry>* skipped, bool quiet = false);

// Makes the definition directory $root/common/alarm/conf for the calling thread while it
// lives, whatever KORT_ROOT says (the comparison of two directories builds from both).
class ScopedDefinitionRoot {
  public:
    explicit ScopedDefinitionRoot(const std::string& root);
    ~ScopedDefinitionRoot();
    ScopedDefinitionRoot(const ScopedDefinitionRoot&) = delete;
    ScopedDefinitionRoot& operator=(const ScopedDefinitionRoot&) = delete;

  private:
    const std::string* m_outer;
    std::string m_root;
};

// True when the file has an element for the table under its table definitions.
bool definesTable(kORTcommon::ConfigAdapter& adapter, const std::string& tableName);

}  // namespace qzfm

#endif
