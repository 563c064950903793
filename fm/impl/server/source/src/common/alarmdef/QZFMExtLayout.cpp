#include "QZFMExtLayout.h"

#include <algorithm>
#include <limits>

#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMTrace.h"

namespace qzfmLayout {

namespace {

// Upper bounds of one kind's published layout (groups, and parameters over all groups): the
// alarm record class allocates every parameter of the layout in every record.
const long MAX_LAYOUT_GROUPS = 65536;
const long MAX_LAYOUT_PARAMS = 1L << 22;

// A module group's parameter count as it grows by one per field or stretches to a field's
// index: held at the 32-bit maximum instead of overflowing (such a count is then refused as a
// layout too large).
int32_t groupCountOf(int64_t count) {
    return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// Adds one field to a group's count of one kind, stretching it to the field's index.
void countInto(int32_t& count, int32_t index, const char* kind) {
    count = groupCountOf(int64_t{count} + 1);
    if (index > count - 1) {
        QZFM_TRACE(QZFM_LEVEL_DETAIL,
                   "QZFMAlarmFieldPropManagerFactory::insertAlarmFieldProp %s index "
                   "extend,CurIdx:%d, CurCnt:%d",
                   kind, static_cast<int>(index), static_cast<int>(count));
        count = groupCountOf(int64_t{index} + 1);
    }
}

// False, traced, when a kind's layout is beyond what an alarm record can be built with.
bool withinLimits(const char* kind, const KindLayout& layout) {
    long params = 0;
    for (long count : layout.counts) params += std::max(count, 0L);
    if (layout.groupCount <= MAX_LAYOUT_GROUPS && params <= MAX_LAYOUT_PARAMS) return true;
    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "XML Verify Error, %s layout too large, groups=%ld, parameters=%ld, limits=%ld/%ld",
               kind, layout.groupCount, params, MAX_LAYOUT_GROUPS, MAX_LAYOUT_PARAMS);
    return false;
}

// The counts as the manager keeps them; the layout limits have been checked.
QZFMAlarmFieldPropManager::CountList toCountList(const std::vector<long>& counts) {
    QZFMAlarmFieldPropManager::CountList list;
    list.reserve(counts.size());
    for (long count : counts) list.push_back(static_cast<int32_t>(count));
    return list;
}

}  // namespace

void countModuleField(const QZFMAlarmFieldProp& prop, AlarmFieldPropGroupMsgMap& groups) {
    const bool isInt = prop.getType() == QZFMAlarmFieldProp::TYPE_INT_EXT;
    const bool isStr = prop.getType() == QZFMAlarmFieldProp::TYPE_STR_EXT;
    const int32_t group = static_cast<int32_t>(prop.getGroup());
    const int32_t index = static_cast<int32_t>(prop.getIndex());
    const auto it = groups.find(group);
    if (it == groups.end()) {
        // The first field of a group counts one, whatever its index.
        groups.emplace(group, tagAlarmFieldPropMsg{isInt ? 1 : 0, isStr ? 1 : 0});
    } else if (isInt) {
        countInto(it->second.m_siIntCount, index, "int");
    } else if (isStr) {
        countInto(it->second.m_siStrCount, index, "str");
    }
}

bool readExtLayout(kORTcommon::ConfigAdapter* mainFile, const AlarmFieldPropGroupMsgMap& groups,
                   ExtLayout& layout) {
    if (QZFMAlarmFieldCfgReader::read_extend_field_count(mainFile, layout.ints.groupCount,
                                                         layout.strs.groupCount, layout.ints.counts,
                                                         layout.strs.counts) != 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldPropManagerFactory read_extend_field_count failed!");
        return false;
    }
    // Every module group adds one IntExt and one StrExt group, either possibly empty.
    layout.ints.groupCount += static_cast<long>(groups.size());
    layout.strs.groupCount += static_cast<long>(groups.size());
    for (const auto& entry : groups) {
        QZFM_TRACE(QZFM_LEVEL_DETAIL,
                   "QZFMAlarmFieldPropManagerFactory m_siIntCount [%d], m_siStrCount [%d]",
                   static_cast<int>(entry.second.m_siIntCount),
                   static_cast<int>(entry.second.m_siStrCount));
        layout.ints.counts.push_back(entry.second.m_siIntCount);
        layout.strs.counts.push_back(entry.second.m_siStrCount);
    }
    if (layout.ints.groupCount != static_cast<long>(layout.ints.counts.size()) ||
        layout.strs.groupCount != static_cast<long>(layout.strs.counts.size())) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, head count setting error");
        return false;
    }
    return withinLimits("IntExt", layout.ints) && withinLimits("StrExt", layout.strs);
}

void installExtLayout(const ExtLayout& layout, QZFMAlarmFieldPropManager& manager) {
    // Within the layout limits every count fits the manager's 32-bit numbers.
    manager.intExtGroupCount(static_cast<int32_t>(layout.ints.groupCount));
    manager.strExtGroupCount(static_cast<int32_t>(layout.strs.groupCount));
    manager.intExtSubGroupCountList(toCountList(layout.ints.counts));
    manager.strExtSubGroupCountList(toCountList(layout.strs.counts));
}

}  // namespace qzfmLayout
