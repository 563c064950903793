#include "QZFMExtLayout.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMCheckFindings.h"
#include "QZFMText.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"

namespace qzfm {

const char* layoutPath(bool ints) {
    return ints ? "AlarmFieldDef/ExtParamCount/IntExtParam"
                : "AlarmFieldDef/ExtParamCount/StrExtParam";
}

std::string groupDefinePath(bool ints) { return std::string(layoutPath(ints)) + "/GroupDefine"; }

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
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                         "QZFMAlarmFieldPropManagerFactory::insertAlarmFieldProp %s index "
                         "extend,CurIdx:%d, CurCnt:%d",
                         kind, static_cast<int>(index), static_cast<int>(count));
        count = groupCountOf(int64_t{index} + 1);
    }
}

const char* const EXT_PARAM_COUNT_PATH = "AlarmFieldDef/ExtParamCount";

// False, traced and a finding, when a kind's layout is beyond what an alarm record can be
// built with.
bool withinLimits(bool ints, const KindLayout& layout, qzfm::Findings& findings) {
    const char* kind = ints ? "IntExt" : "StrExt";
    long params = 0;
    for (long count : layout.counts) params += std::max(count, 0L);
    if (layout.groupCount <= MAX_LAYOUT_GROUPS && params <= MAX_LAYOUT_PARAMS) return true;
    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "XML Verify Error, %s layout too large, groups=%ld, parameters=%ld, limits=%ld/%ld",
               kind, layout.groupCount, params, MAX_LAYOUT_GROUPS, MAX_LAYOUT_PARAMS);
    findings.reject(QZFMDefinitionRule::LayoutLimit, findings.at(layoutPath(ints)), "", [&] {
        return std::string(kind) + " layout of " + std::to_string(layout.groupCount) +
               " groups and " + std::to_string(params) + " parameters is beyond " +
               std::to_string(MAX_LAYOUT_GROUPS) + " groups or " +
               std::to_string(MAX_LAYOUT_PARAMS) + " parameters";
    });
    return false;
}

// For a collecting build whose layout the reader refused: which part of the declaration is
// missing or disagrees, as a finding where it stands.
void explainUnreadLayout(kORTcommon::ConfigAdapter* mainFile, qzfm::Findings& findings) {
    std::vector<std::string> kinds;
    if (mainFile->getSysParamGroups(EXT_PARAM_COUNT_PATH, kinds) != 0) {
        findings.reject(QZFMDefinitionRule::MissingElement, findings.at(""), "", [] {
            return std::string(
                "no ExtParamCount element: the main file must declare the "
                "extension layout");
        });
        return;
    }
    bool explained = false;
    for (bool ints : {true, false}) {
        const std::string kind = ints ? "IntExtParam" : "StrExtParam";
        std::vector<std::string> children;
        std::string countText;
        std::vector<kORTcommon::PARAMPAIR> groups;
        if (mainFile->getSysParamGroups(layoutPath(ints), children) != 0) {
            findings.reject(QZFMDefinitionRule::MissingElement, findings.at(EXT_PARAM_COUNT_PATH),
                            "", [&] { return "no " + kind + " element in ExtParamCount"; });
        } else if (mainFile->getSysParam(layoutPath(ints), "GroupCount", countText) != 0) {
            findings.reject(QZFMDefinitionRule::MissingElement, findings.at(layoutPath(ints)), "",
                            [&] { return kind + " has no GroupCount"; });
        } else if (mainFile->getAllSysParam(groupDefinePath(ints), groups) != 0) {
            findings.reject(QZFMDefinitionRule::MissingElement, findings.at(layoutPath(ints)), "",
                            [&] { return kind + " has no GroupDefine element"; });
        } else {
            const std::string count(qzfm::trimBlanks(countText));
            const long declared = std::strtol(count.c_str(), nullptr, 10);
            if (declared == static_cast<long>(groups.size())) continue;
            findings.reject(QZFMDefinitionRule::LayoutCountMismatch,
                            findings.at(groupDefinePath(ints)), "", [&] {
                                return std::string(ints ? "IntExt" : "StrExt") +
                                       ": GroupCount is " + std::to_string(declared) +
                                       " but GroupDefine lists " + std::to_string(groups.size()) +
                                       " group(s)";
                            });
        }
        explained = true;
    }
    if (!explained)
        findings.reject(QZFMDefinitionRule::LibraryRejection, findings.at(EXT_PARAM_COUNT_PATH), "",
                        [] { return std::string("the extension layout cannot be read"); });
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
        countInto(it->second.m_siIntCount, index, QZFM_FIXED_TEXT("int"));
    } else if (isStr) {
        countInto(it->second.m_siStrCount, index, QZFM_FIXED_TEXT("str"));
    }
}

bool readExtLayout(kORTcommon::ConfigAdapter* mainFile, const AlarmFieldPropGroupMsgMap& groups,
                   ExtLayout& layout, qzfm::Findings& findings) {
    if (QZFMAlarmFieldCfgReader::read_extend_field_count(mainFile, layout.ints.groupCount,
                                                         layout.strs.groupCount, layout.ints.counts,
                                                         layout.strs.counts) != 0) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldPropManagerFactory read_extend_field_count failed!");
        if (findings.collecting()) explainUnreadLayout(mainFile, findings);
        return false;
    }
    // Every module group adds one IntExt and one StrExt group, either possibly empty.
    layout.ints.groupCount += static_cast<long>(groups.size());
    layout.strs.groupCount += static_cast<long>(groups.size());
    for (const auto& entry : groups) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                         "QZFMAlarmFieldPropManagerFactory m_siIntCount [%d], m_siStrCount [%d]",
                         static_cast<int>(entry.second.m_siIntCount),
                         static_cast<int>(entry.second.m_siStrCount));
        layout.ints.counts.push_back(entry.second.m_siIntCount);
        layout.strs.counts.push_back(entry.second.m_siStrCount);
    }
    if (layout.ints.groupCount != static_cast<long>(layout.ints.counts.size()) ||
        layout.strs.groupCount != static_cast<long>(layout.strs.counts.size())) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "XML Verify Error, head count setting error");
        findings.reject(
            QZFMDefinitionRule::LibraryRejection, findings.at(EXT_PARAM_COUNT_PATH), "",
            [] { return std::string("the group counts disagree with the group lists"); });
        return false;
    }
    // A collecting build checks both kinds; a start-up stops at the first.
    const bool intsFit = withinLimits(true, layout.ints, findings);
    if (!intsFit && !findings.collecting()) return false;
    return withinLimits(false, layout.strs, findings) && intsFit;
}

void installExtLayout(const ExtLayout& layout, QZFMAlarmFieldPropManager& manager) {
    // Within the layout limits every count fits the manager's 32-bit numbers.
    manager.intExtGroupCount(static_cast<int32_t>(layout.ints.groupCount));
    manager.strExtGroupCount(static_cast<int32_t>(layout.strs.groupCount));
    manager.intExtSubGroupCountList(toCountList(layout.ints.counts));
    manager.strExtSubGroupCountList(toCountList(layout.strs.counts));
}

}  // namespace qzfm
