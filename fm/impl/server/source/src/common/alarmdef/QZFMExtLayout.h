// The extension layout of a build: for IntExt and for StrExt, how many groups there are and
// how many parameters each group has. The main file declares groups 0 and 1; every module group
// (2 and up) appends one group of each kind, sized by the module fields counted into it.
// Internal (not installed); plain values, no lock.
#ifndef QZFM_ALARMDEF_QZFMEXTLAYOUT_H
#define QZFM_ALARMDEF_QZFMEXTLAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tagAlarmFieldPropMsg.h"

namespace kORTcommon {
class ConfigAdapter;
}
namespace qzfm {
class Findings;
}
struct QZFMAlarmFieldProp;
class QZFMAlarmFieldPropManager;

namespace qzfm {

// Module groups are appended to the layout one by one, gaps included, so a group number is
// also a count of groups to create. Beyond this a stray digit would exhaust memory.
inline constexpr int32_t kMaxModuleGroup = 65535;

// One kind's layout: its group count and, per group, its parameter count.
struct KindLayout {
    long groupCount = 0;
    std::vector<long> counts;
};

struct ExtLayout {
    KindLayout ints;
    KindLayout strs;
};

// Counts an accepted module extension field into its group of `groups`: the first field of a
// group counts one, every further one adds one, and an index beyond the count stretches it.
void countModuleField(const QZFMAlarmFieldProp& prop, AlarmFieldPropGroupMsgMap& groups);

// Reads the main file's layout and appends the module groups. False (traced, and a finding)
// when the file's layout cannot be read, its group counts disagree with its group list, or a
// kind's layout is beyond what an alarm record can be built with.
bool readExtLayout(kORTcommon::ConfigAdapter* mainFile, const AlarmFieldPropGroupMsgMap& groups,
                   ExtLayout& layout, qzfm::Findings& findings);

// The adapter paths of a kind's layout node and of its group list.
const char* layoutPath(bool ints);
std::string groupDefinePath(bool ints);

// Hands an accepted layout (see readExtLayout) to the manager.
void installExtLayout(const ExtLayout& layout, QZFMAlarmFieldPropManager& manager);

}  // namespace qzfm

#endif
