// qzfm: the steps of a manager build that decide its verdict, in the one form that both
// the start-up (QZFMAlarmFieldPropManagerFactory) and the definition check
// (QZFMDefinitionCheck) run: the merge of the module files, then the main file's layout and
// fields, the module fields and their slots. Each step traces its findings in the start-up's
// words and hands them to a qzfm::Findings, which decides whether the build stops at the
// first rejection (start-up) or goes on collecting (check). Defined in the factory's source.
// Internal (not installed); no state, no lock.
#ifndef QZFM_ALARMDEF_QZFMMANAGERBUILD_H
#define QZFM_ALARMDEF_QZFMMANAGERBUILD_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMModuleFields.h"
#include "QZFMRecordReuse.h"
#include "tagAlarmFieldPropMsg.h"

namespace kORTcommon {
class ConfigAdapter;
}
namespace kORTfm {
class ExtDefaultSet;
}
namespace qzfm {
class Findings;
}
struct QZFMAlarmFieldProp;
class QZFMAlarmFieldPropManager;

namespace qzfm {

// Where the module files of a build come from, in reading order.
class ModuleSource {
  public:
    virtual ~ModuleSource() = default;
    virtual size_t count() const = 0;
    // The full path of module file `i`.
    virtual const std::string& path(size_t i) const = 0;
    // Its number in the build's findings (qzfm::Place::file).
    virtual size_t fileNumber(size_t i) const = 0;
    // The adapter to open it with; the merge opens it (init) and reads it at once.
    virtual kORTcommon::ConfigAdapter& adapterFor(size_t i) = 0;
};

// What the module files contribute to a build: their fields (the first file defining a name
// winning) and the groups those fields fill; for a collecting build also where each kept
// field came from and the fields without a group, which add a layout group of their own.
struct ModuleMerge {
    ModuleMerge(AlarmFieldPropGroupMsgMap& groupMap, ModuleFields& fields)
        : groups(groupMap), props(fields) {}

    AlarmFieldPropGroupMsgMap& groups;
    ModuleFields& props;
    // A reload's build: the records the process holds that fields may be (null: none).
    RecordReuse* reuse = nullptr;
    std::set<int32_t> usedGroups;
    int32_t highestGroup = 0;

    // Collecting only.
    std::map<std::string, size_t> fileOf;         // kept field -> file number
    std::map<int32_t, std::string> firstOfGroup;  // module group -> its first kept field
    std::vector<std::string> ungrouped;           // kept fields of group 0, in reading order
};

// Reads and checks every module file into `merge`, the extension defaults into `defaults`,
// then gives every module group up to the highest an entry. 33000 / 33002 (traced).
int mergeModules(ModuleSource& files, ModuleMerge& merge, kORTfm::ExtDefaultSet& defaults,
                 qzfm::Findings& findings);

// A file the adapter could not read, as a finding at the place it is broken (traced by the
// adapter and the caller). False when the build stops.
bool rejectUnreadFile(const kORTcommon::ConfigAdapter& adapter, qzfm::Findings& findings);

typedef QZFMAlarmFieldPropManagerFactory::AppendInfoLimit AppendInfoLimit;

// Reads the main file's layout (with the module groups appended) into `manager`, then reads,
// checks and enters the main file's fields and the module fields, taking their slots, and
// checks each group's count. False (traced) when the build fails.
bool buildFromMain(kORTcommon::ConfigAdapter* mainFile, ModuleMerge& merge,
                   kORTfm::ExtDefaultSet& defaults, QZFMAlarmFieldPropManager& manager,
                   AppendInfoLimit& appendInfo, qzfm::Findings& findings);

}  // namespace qzfm

#endif
