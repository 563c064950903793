#include "QZFMAlarmFieldPropManagerFactory.h"

#include <ace/Guard_T.h>
#include <ace/Thread_Mutex.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "CExtParaHolder.h"
#include "ExtDefaultSet.h"
#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMCheckFindings.h"
#include "QZFMDefinitionFiles.h"
#include "QZFMExtLayout.h"
#include "QZFMExtSlots.h"
#include "QZFMFieldChecks.h"
#include "QZFMMainDefinitionFile.h"
#include "QZFMManagerBuild.h"
#include "QZFMPlatformEnv.h"
#include "QZFMPrefetch.h"
#include "QZFMResultCodes.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"
#include "fmdb/api/CFMDBTools.h"
#include "os/KortOS.h"

namespace {

using qzfm::definitionDir;
using qzfm::hasRepeat;
using qzfm::kFailure33002;
using qzfm::kFieldDefinePath;
using qzfm::kSuccess33000;
using qzfm::kTableDefPath;

const char* const ALARM_LOG_TABLE = "tbl_alm_log";
const char* const EVENT_LOG_TABLE = "tbl_event_log";

using qzfm::AppendInfoLimit;
using qzfm::fieldPath;
using qzfm::Findings;
using qzfm::ModuleMerge;
using qzfm::quoted;

// A module field's group: not negative, within the layout's reach, and the file's one group
// (a file may open with fields of group 0). False, traced, otherwise.
bool checkModuleGroup(const QZFMAlarmFieldProp& prop, int32_t& fileGroup, Findings& findings) {
    const std::string& name = prop.getName();
    if (prop.getGroup() < 0 || prop.getIndex() < 0) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group/index < 0");
        findings.refuseField(QZFMDefinitionRule::NegativeSlot,
                             findings.at(fieldPath(name), prop.getGroup() < 0 ? "group" : "index"),
                             name, [&] {
                                 return "group " + std::to_string(prop.getGroup()) + ", index " +
                                        std::to_string(prop.getIndex()) +
                                        ": in a module file no field may have a negative group or "
                                        "index";
                             });
        return false;
    }
    const int32_t group = static_cast<int32_t>(prop.getGroup());
    if (group > qzfm::kMaxModuleGroup) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group=%d above %d, "
                   "fieldname:%s",
                   static_cast<int>(group), static_cast<int>(qzfm::kMaxModuleGroup), name.c_str());
        findings.refuseField(QZFMDefinitionRule::LayoutLimit, findings.at(fieldPath(name), "group"),
                             name, [&] {
                                 return "module group " + std::to_string(group) + " is above " +
                                        std::to_string(qzfm::kMaxModuleGroup);
                             });
        return false;
    }
    if (fileGroup == 0) fileGroup = group;
    if (group != fileGroup) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_LIFECYCLE,
                         "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group diff");
        findings.refuseField(QZFMDefinitionRule::ModuleMixedGroups,
                             findings.at(fieldPath(name), "group"), name, [&] {
                                 return "group " + std::to_string(group) +
                                        " in a module file of group " + std::to_string(fileGroup);
                             });
        return false;
    }
    return true;
}

// For a collecting merge: the first file of each module group, and the (group, file) pairs
// already said to share a group.
struct GroupFiles {
    std::map<int32_t, size_t> first;
    std::set<std::pair<int32_t, size_t>> shared;
};

// What a collecting merge says of a kept module field that does not reject the set.
void noteModuleField(const QZFMAlarmFieldProp& prop, size_t file, ModuleMerge& merge,
                     GroupFiles& groupFiles, Findings& findings) {
    const std::string& name = prop.getName();
    const int32_t group = static_cast<int32_t>(prop.getGroup());
    merge.fileOf[name] = file;
    merge.firstOfGroup.emplace(group, name);
    if (group == 0) {
        merge.ungrouped.push_back(name);
        findings.add(QZFMDefinitionRule::ModuleFieldNoGroup,
                     QZFMDefinitionFinding::SEVERITY_WARNING, findings.at(fieldPath(name), "group"),
                     name,
                     "module field " + quoted(name) +
                         " has no group: it adds an extra layout group before the module groups");
        return;
    }
    const auto owner = groupFiles.first.emplace(group, file);
    if (!owner.second && owner.first->second != file &&
        groupFiles.shared.emplace(group, file).second)
        findings.add(QZFMDefinitionRule::ModuleGroupShared, QZFMDefinitionFinding::SEVERITY_WARNING,
                     findings.at(fieldPath(name), "group"), name,
                     "group " + std::to_string(group) +
                         " is also used by a module file read earlier: its size depends on the "
                         "order of the directory");
}

// Reads one module file into `merge`. 33000 / 33002 (traced).
int mergeModuleFile(const std::string& path, kORTcommon::ConfigAdapter& adapter,
                    kORTfm::ExtDefaultSet& defaults, ModuleMerge& merge, GroupFiles& groupFiles,
                    Findings& findings) {
    QZFM_TRACE_FIXED(QZFM_LEVEL_LIFECYCLE, "getQZFMAlarmFieldPropManagerMsg file name: %s",
                     path.c_str());
    if (adapter.init(path) != 0) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "getQZFMAlarmFieldPropManagerMsg, read config file %s fail!",
                         path.c_str());
        qzfm::rejectUnreadFile(adapter, findings);
        return kFailure33002;
    }
    qzfm::FieldNodes fields;
    if (!qzfm::readFieldNodes(&adapter, qzfm::kModuleFile, fields, findings)) return kFailure33002;
    if (hasRepeat(fields)) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, Field repeat! File path "
            "is %s.",
            path.c_str());
        if (!qzfm::rejectRepeats(fields, findings)) return kFailure33002;
    }
    int32_t fileGroup = 0;
    bool failed = false;
    for (const qzfm::NodeView& field : fields) {
        qzfm::RecordPtr prop = qzfm::readCheckedField(&adapter, field, defaults, qzfm::kModuleFile,
                                                      findings, merge.reuse);
        if (!prop || !checkModuleGroup(*prop, fileGroup, findings)) {
            if (!findings.collecting()) return kFailure33002;
            failed = true;
            continue;
        }
        // The earliest file in scan order wins; a later definition is dropped.
        if (merge.props.find(prop->getName()) != nullptr) {
            const std::string& fieldName = prop->getName();
            if (findings.collecting())
                findings.add(QZFMDefinitionRule::ModuleFieldDropped,
                             QZFMDefinitionFinding::SEVERITY_WARNING,
                             findings.at(fieldPath(fieldName)), fieldName,
                             "field " + quoted(fieldName) +
                                 " is already defined by a module file read earlier: this "
                                 "definition is dropped");
            continue;
        }
        const int32_t group = static_cast<int32_t>(prop->getGroup());
        merge.usedGroups.insert(group);
        merge.highestGroup = std::max(merge.highestGroup, group);
        qzfm::countModuleField(*prop, merge.groups);
        if (findings.collecting())
            noteModuleField(*prop, findings.file(), merge, groupFiles, findings);
        merge.props.add(std::move(prop));
    }
    return failed ? kFailure33002 : kSuccess33000;
}

// The slot checks of a collecting build, which say for a refused slot why and, where the
// refusal only follows from another mistake, point to that one instead of blaming the field.
class SlotFindings {
  public:
    SlotFindings(const qzfm::ExtLayout& layout, ModuleMerge& merge, Findings& findings)
        : m_merge(merge),
          m_findings(findings),
          m_mainGroups{static_cast<long>(layout.ints.counts.size() - merge.groups.size()),
                       static_cast<long>(layout.strs.counts.size() - merge.groups.size())},
          m_layout(layout) {
        rejectNegativeCounts();
    }

    // Counts the main file's extension fields per group before any slot is taken, to tell an
    // over-full group from a stray index.
    void countMainField(const QZFMAlarmFieldProp& prop) {
        if (!isExt(prop) || prop.getGroup() < 0) return;
        ++m_mainPerGroup[kindOf(prop)][static_cast<int32_t>(prop.getGroup())];
    }

    // After take(): records a taken slot, or the finding of a refused one.
    void taken(const QZFMAlarmFieldProp& prop, qzfm::ExtSlots::Outcome outcome, bool fromModule);

    const std::vector<std::string>& groupFirst() const;

  private:
    static bool isExt(const QZFMAlarmFieldProp& prop) {
        return prop.getType() == QZFMAlarmFieldProp::TYPE_INT_EXT ||
               prop.getType() == QZFMAlarmFieldProp::TYPE_STR_EXT;
    }
    static int kindOf(const QZFMAlarmFieldProp& prop) {
        return prop.getType() == QZFMAlarmFieldProp::TYPE_INT_EXT ? 0 : 1;
    }
    // The module field without a group that shifts the module groups, made an error once.
    long shiftCause();
    // Each main group declared with a negative count is an error at its count: the final count
    // check refuses it even when no field uses it (a field's index is refused as well, which
    // follows from it).
    void rejectNegativeCounts();

    // The field that took a slot. Its record is the manager's by the time another field is
    // refused the slot, and outlives this object: the name is a view of it.
    struct Holder {
        std::string_view name;
        bool fromModule;
        long finding;  // a main field in a module group: its warning, -1 otherwise
    };
    // A taken slot's key (group and index are not negative once a slot is taken).
    static uint64_t slotKeyOf(int64_t group, int64_t index) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(group)) << 32) |
               static_cast<uint32_t>(index);
    }

    ModuleMerge& m_merge;
    Findings& m_findings;
    const long m_mainGroups[2];
    const qzfm::ExtLayout& m_layout;
    std::map<int32_t, size_t> m_mainPerGroup[2];
    // Every extension field's slot: hashed, a build has tens of thousands.
    std::unordered_map<uint64_t, Holder> m_holders[2];
    std::map<int64_t, long> m_negativeCount[2];  // group -> its finding
    long m_shiftCause = -1;
};

void SlotFindings::rejectNegativeCounts() {
    for (int kind = 0; kind < 2; ++kind) {
        const std::vector<long>& counts = kind == 0 ? m_layout.ints.counts : m_layout.strs.counts;
        for (size_t j = 0; j < counts.size(); ++j) {
            if (counts[j] >= 0) continue;
            m_negativeCount[kind][static_cast<int64_t>(j)] = static_cast<long>(m_findings.size());
            m_findings.reject(
                QZFMDefinitionRule::GroupOverfull,
                m_findings.at(qzfm::groupDefinePath(kind == 0), "", static_cast<long>(j)), "", [&] {
                    return std::string(kind == 0 ? "IntExt" : "StrExt") + " group " +
                           std::to_string(j) + " declares " + std::to_string(counts[j]) +
                           " parameter(s): a count below 0 is fewer than any group holds, and "
                           "the library refuses it";
                });
        }
    }
}

long SlotFindings::shiftCause() {
    if (m_merge.ungrouped.empty()) return -1;
    if (m_shiftCause >= 0) return m_shiftCause;
    const std::string& name = m_merge.ungrouped.front();
    // Its warning becomes the error: the extra group it adds is why later slots are refused.
    for (size_t i = 0; i < m_findings.size(); ++i) {
        qzfm::Finding& f = m_findings.items()[i];
        if (f.rule == QZFMDefinitionRule::ModuleFieldNoGroup && f.field == name) {
            f.severity = QZFMDefinitionFinding::SEVERITY_ERROR;
            f.message = "module field " + quoted(name) +
                        " has no group (group 0): it adds a layout group before the module "
                        "groups and moves every module group one place on, so the slots of "
                        "other module fields no longer fit";
            m_shiftCause = static_cast<long>(i);
            break;
        }
    }
    return m_shiftCause;
}

void SlotFindings::taken(const QZFMAlarmFieldProp& prop, qzfm::ExtSlots::Outcome outcome,
                         bool fromModule) {
    if (!isExt(prop)) return;
    const std::string& name = prop.getName();
    const int kind = kindOf(prop);
    const char* kindName = kind == 0 ? "IntExt" : "StrExt";
    const int64_t group = static_cast<int32_t>(prop.getGroup());
    const int64_t index = static_cast<int32_t>(prop.getIndex());
    const uint64_t slotKey = slotKeyOf(group, index);  // used only for a slot in range
    if (fromModule) m_findings.setFile(m_merge.fileOf[name]);
    // Named only in a finding: most fields take their slot without one.
    auto slotText = [&] {
        return std::string(kindName) + " group " + std::to_string(group) + ", index " +
               std::to_string(index);
    };
    if (outcome == qzfm::ExtSlots::kTaken) {
        Holder holder{name, fromModule, -1};
        if (!fromModule && group >= m_mainGroups[kind]) {
            holder.finding = static_cast<long>(m_findings.size());
            m_findings.add(QZFMDefinitionRule::MainFieldInModuleGroup,
                           QZFMDefinitionFinding::SEVERITY_WARNING,
                           m_findings.at(fieldPath(name), "group"), name,
                           "main-file field " + quoted(name) + " uses " + slotText() +
                               ", a group the module files fill (the main file declares " +
                               std::to_string(m_mainGroups[kind]) + " " + kindName + " group(s))");
        }
        m_holders[kind].emplace(slotKey, holder);
        return;
    }

    // A refused module slot while a module field without a group shifts the module groups:
    // the shift is the mistake, this refusal one of its consequences.
    long cause = fromModule ? shiftCause() : -1;
    QZFMDefinitionRule rule = QZFMDefinitionRule::SlotOutsideGroup;
    const char* param = "index";
    std::string message;
    if (group < 0 || index < 0) {
        rule = QZFMDefinitionRule::NegativeSlot;
        param = group < 0 ? "group" : "index";
        message = slotText() + ": groups and indexes count from 0";
    } else if (outcome == qzfm::ExtSlots::kGroupOutside) {
        param = "group";
        message = slotText() + ": the layout has " + std::to_string(m_layout.ints.counts.size()) +
                  " " + kindName + " group(s)";
    } else if (outcome == qzfm::ExtSlots::kIndexOutside) {
        const long count = kind == 0 ? m_layout.ints.counts[group] : m_layout.strs.counts[group];
        const auto negative = m_negativeCount[kind].find(group);
        if (cause < 0 && negative != m_negativeCount[kind].end()) cause = negative->second;
        const size_t perGroup = m_mainPerGroup[kind][static_cast<int32_t>(group)];
        if (!fromModule && group < m_mainGroups[kind] &&
            perGroup > static_cast<size_t>(std::max(0L, count))) {
            rule = QZFMDefinitionRule::GroupOverfull;
            message = std::string(kindName) + " group " + std::to_string(group) + " declares " +
                      std::to_string(count) + " parameter(s) but " + std::to_string(perGroup) +
                      " fields use it";
        } else {
            message = slotText() + ": the group has " + std::to_string(count) + " parameter(s)";
        }
    } else {
        rule = QZFMDefinitionRule::SlotTaken;
        const auto holder = m_holders[kind].find(slotKey);
        message = slotText() + " is already taken by " +
                  (holder != m_holders[kind].end() ? quoted(std::string(holder->second.name))
                                                   : "another field");
        // A main field in a module group takes the slot a module field is given: the main
        // field is the mistake.
        if (cause < 0 && fromModule && holder != m_holders[kind].end() &&
            holder->second.finding >= 0) {
            cause = holder->second.finding;
            m_findings.items()[cause].severity = QZFMDefinitionFinding::SEVERITY_ERROR;
        }
    }
    if (cause < 0) {
        // A negative slot is wrong whatever else the set holds; the others depend on the layout
        // and on the fields before.
        if (rule == QZFMDefinitionRule::NegativeSlot)
            m_findings.refuseField(rule, m_findings.at(fieldPath(name), param), name,
                                   [&] { return message; });
        else
            m_findings.reject(rule, m_findings.at(fieldPath(name), param), name,
                              [&] { return message; });
        return;
    }
    const qzfm::Finding& origin = m_findings.items()[cause];
    m_findings.add(rule, QZFMDefinitionFinding::SEVERITY_NOTE,
                   m_findings.at(fieldPath(name), param), name,
                   message + ": a consequence of the error at " +
                       (origin.field.empty() ? std::string("the group's count in GroupDefine")
                                             : "field " + quoted(origin.field)));
    m_findings.items().back().causeIndex = cause;
}

// A main-file field whose slot is taken, kept for the manager (entered all together); the
// Location and AdditionalText fields give the limits of their texts.
void keepMainField(qzfm::RecordPtr prop, QZFMAlarmFieldPropManager& manager,
                   AppendInfoLimit& appendInfo, std::vector<qzfm::RecordPtr>& kept) {
    // A record keeps its length in 32 bits, so the limits take it as it is.
    const int32_t length = static_cast<int32_t>(prop->getLength());
    // Views made once: every field is compared with both names, most by their lengths alone.
    static const std::string_view kLocation(QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOCATION);
    static const std::string_view kAppendInfo(QZFMAlarmFieldProp::ALARM_FIELD_NAME_APPENDINFO);
    const std::string_view fieldName = prop->getName();
    const bool isLocation = fieldName == kLocation;
    const bool isAppendInfo = fieldName == kAppendInfo;
    kept.push_back(std::move(prop));
    if (isLocation) {
        manager.setAlmLocInfoLimit(length);
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                         "QZFMAlarmDefineModule::initAlarmClass, set Alarm Location Info max "
                         "length to %d",
                         static_cast<int>(length));
    } else if (isAppendInfo) {
        appendInfo.defined = true;
        appendInfo.length = length;
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                         "QZFMAlarmDefineModule::initAlarmClass, set Alarm AppendInfo Info max "
                         "length to %d",
                         static_cast<int>(length));
    }
}

// Hands `records` over to `manager`, which owns them; for a reload's build (`reuse`), it lists
// them and `reuse` keeps the ones the build made. `records` is emptied.
void handOver(std::vector<qzfm::RecordPtr>& records, QZFMAlarmFieldPropManager& manager,
              qzfm::RecordReuse* reuse) {
    if (reuse != nullptr)
        reuse->handOver(records, manager);
    else
        qzfm::RecordReuse::handOverMade(records, manager);
}

// Reads, checks and enters the main file's fields into `manager`, taking their slots. False
// (traced) at the first field that fails; a collecting build goes on with the next field and
// takes no slot once the layout could not be read (`slots` null).
bool addMainFields(kORTcommon::ConfigAdapter* mainFile, const qzfm::FieldNodes& fields,
                   kORTfm::ExtDefaultSet& defaults, qzfm::ExtSlots* slots,
                   SlotFindings* slotFindings, qzfm::RecordReuse* reuse,
                   QZFMAlarmFieldPropManager& manager, AppendInfoLimit& appendInfo,
                   Findings& findings) {
    bool failed = false;
    // Handed to the manager together at the end, which enters thousands of records faster.
    std::vector<qzfm::RecordPtr> props;
    props.reserve(fields.size());
    std::vector<qzfm::RecordPtr> checked;
    for (size_t position = 0; position < fields.size(); ++position) {
        // A live set lists the main file's fields first, in the file's order.
        qzfm::RecordPtr prop = qzfm::readCheckedField(mainFile, fields[position], defaults,
                                                      qzfm::kMainFile, findings, reuse, position);
        if (!prop) {
            if (!findings.collecting()) return false;
            failed = true;
            continue;
        }
        if (slots == nullptr) continue;  // collecting, the layout unread
        if (slotFindings != nullptr) {
            // A collecting build reads every field before taking slots, to count the groups.
            slotFindings->countMainField(*prop);
            checked.push_back(std::move(prop));
            continue;
        }
        if (slots->take(*prop) != qzfm::ExtSlots::kTaken) return false;
        keepMainField(std::move(prop), manager, appendInfo, props);
    }
    const size_t mainNumber = findings.file();
    for (qzfm::RecordPtr& prop : checked) {
        findings.setFile(mainNumber);
        const qzfm::ExtSlots::Outcome outcome = slots->take(*prop);
        slotFindings->taken(*prop, outcome, false);
        if (outcome == qzfm::ExtSlots::kTaken)
            keepMainField(std::move(prop), manager, appendInfo, props);
    }
    // A check enters them too: an accepted set's manager is what its summary describes.
    handOver(props, manager, reuse);
    return !failed;
}

// Hands the module fields to `manager`, taking their slots after the main file's. False
// (traced) at the first field whose slot is refused.
bool addModuleFields(qzfm::ModuleFields& props, qzfm::ExtSlots& slots, SlotFindings* slotFindings,
                     qzfm::RecordReuse* reuse, QZFMAlarmFieldPropManager& manager) {
    if (props.empty()) return true;
    std::vector<qzfm::RecordPtr> records = props.takeInNameOrder();
    std::vector<qzfm::RecordPtr> entered;
    entered.reserve(records.size());
    QZFMAlarmFieldPropManager::PropMap references;
    // In name order the records lie anywhere on the heap: each is asked for a few ahead.
    for (size_t i = 0; i < records.size(); ++i) {
        if (i + qzfm::kRecordsAhead < records.size())
            qzfm::prefetchRecord(*records[i + qzfm::kRecordsAhead]);
        if (i + qzfm::kNamesAhead < records.size())
            qzfm::prefetchNames(*records[i + qzfm::kNamesAhead]);
        qzfm::RecordPtr& record = records[i];
        const qzfm::ExtSlots::Outcome outcome = slots.take(*record);
        // A check goes on past a refused slot, entering the fields whose slot it took.
        if (slotFindings != nullptr) slotFindings->taken(*record, outcome, true);
        if (outcome != qzfm::ExtSlots::kTaken) {
            if (slotFindings == nullptr) return false;
            continue;
        }
        references.emplace_hint(references.end(), record->getName(), record.get());
        entered.push_back(std::move(record));
    }
    handOver(entered, manager, reuse);
    manager.pushMsgPropMap(std::move(references));
    return true;
}

// For a collecting build: a module field with the name of a main-file field replaces it in the
// lookups by name.
void noteReplacedMainFields(const qzfm::FieldNodes& mainFields, ModuleMerge& merge,
                            Findings& findings) {
    for (const qzfm::NodeView& field : mainFields) {
        if (merge.props.find(field.name) == nullptr) continue;
        const std::string name(field.name);
        findings.setFile(merge.fileOf[name]);
        findings.add(QZFMDefinitionRule::ModuleReplacesMain,
                     QZFMDefinitionFinding::SEVERITY_WARNING, findings.at(fieldPath(name)), name,
                     "module field " + quoted(name) +
                         " has the name of a main-file field and replaces it in lookups by name");
    }
}

// What a collecting build says of groups declared larger than the fields that use them
// (a start-up only traces it).
void noteUnderusedGroups(const qzfm::ExtLayout& layout, const qzfm::ExtSlots& slots,
                         const ModuleMerge& merge, size_t mainFile, Findings& findings) {
    for (bool ints : {true, false}) {
        const std::vector<long>& counts = ints ? layout.ints.counts : layout.strs.counts;
        const std::vector<long>& used = slots.used(ints);
        const size_t mainGroups = counts.size() - merge.groups.size();
        auto moduleGroup = merge.groups.begin();
        for (size_t j = 0; j < counts.size(); ++j) {
            const bool inMain = j < mainGroups;
            if (!inMain && j > mainGroups) ++moduleGroup;
            if (counts[j] <= used[j]) continue;
            const std::string text = std::string(ints ? "IntExt" : "StrExt") + " group " +
                                     std::to_string(j) + " has " + std::to_string(counts[j]) +
                                     " parameter(s) but " + std::to_string(used[j]) +
                                     " field(s) use it";
            if (inMain) {
                findings.setFile(mainFile);
                findings.add(
                    QZFMDefinitionRule::GroupUnderused, QZFMDefinitionFinding::SEVERITY_NOTE,
                    findings.at(qzfm::groupDefinePath(ints), "", static_cast<long>(j)), "", text);
                continue;
            }
            const auto first = merge.firstOfGroup.find(moduleGroup->first);
            if (first == merge.firstOfGroup.end()) continue;
            const auto file = merge.fileOf.find(first->second);
            findings.setFile(file->second);
            findings.add(QZFMDefinitionRule::GroupUnderused, QZFMDefinitionFinding::SEVERITY_NOTE,
                         findings.at(fieldPath(first->second)), "", text + " (indexes with gaps)");
        }
    }
}

// The column names of a table in the fault database, for a field log taken from the table.
bool readColumnNames(const std::string& tableName, std::vector<std::string>& names) {
    if (kORTfmdb::CFMDBTools::getFieldNameFromDB(SAString(tableName), names) == kSuccess33000)
        return true;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                     "QZFMAlarmFieldCfgReader CFMDBTools::getFieldNameFromDB failed!tableName [%s]",
                     tableName.c_str());
    return false;
}

// Enters the fields `names` into `log` by field name, or by column name (`byColumn`, as a
// table reports them); false (traced) at the first name the installed manager does not know.
bool addLogFields(const std::vector<std::string>& names, bool byColumn, QZFMAlarmFieldLog& log) {
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    for (const std::string& name : names) {
        const QZFMAlarmFieldProp* prop =
            byColumn ? manager->getPropByDbName(name) : manager->getProp(name);
        if (prop == nullptr) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "XML Verify Error, unknown log field, fieldname=%s, tablename=%s",
                             name.c_str(), log.m_tableName.c_str());
            return false;
        }
        log.m_fieldNames.push_back(byColumn ? prop->getName() : name);
    }
    return true;
}

}  // namespace

QZFMAlarmFieldPropManagerFactory::~QZFMAlarmFieldPropManagerFactory() = default;

std::unique_ptr<kORTcommon::ConfigAdapter> QZFMAlarmFieldPropManagerFactory::readMainFile() {
    QZFM_TRACE_FIXED(QZFM_LEVEL_LIFECYCLE, "QZFMAlarmFieldPropManagerFactory m_config inited");
    const std::string path = qzfm::definitionFilePath(qzfm::kMainFileName);
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter(new kORTcommon::ConfigAdapter());
    if (adapter->init(path) != 0) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "read config file %s fail!", path.c_str());
        return nullptr;
    }
    return adapter;
}

int QZFMAlarmFieldPropManagerFactory::InitCfg() {
    if (mainFile().adapter) return 0;
    // Kept only once open, so that the next caller after a failure starts afresh.
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter = readMainFile();
    if (!adapter) return 1;
    mainFile().adapter = std::move(adapter);
    return 0;
}

void QZFMAlarmFieldPropManagerFactory::replaceMainFile(
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter, const std::function<void()>& publish) {
    ACE_Guard<ACE_Thread_Mutex> guard(mainFile().mutex);
    mainFile().adapter.swap(adapter);
    publish();
    // The file before goes here, after the lock: nobody reads through it any more.
}

bool QZFMAlarmFieldPropManagerFactory::holdsMainFile() {
    ACE_Guard<ACE_Thread_Mutex> guard(mainFile().mutex);
    return mainFile().adapter != nullptr;
}

qzfm::MainDefinitionFile& QZFMAlarmFieldPropManagerFactory::mainFile() {
    static auto* file = new qzfm::MainDefinitionFile();  // never destroyed
    return *file;
}

void QZFMAlarmFieldPropManagerFactory::CleanCfg() {
    ACE_Guard<ACE_Thread_Mutex> guard(mainFile().mutex);
    if (!mainFile().adapter) return;
    QZFM_TRACE_FIXED(QZFM_LEVEL_LIFECYCLE, "QZFMAlarmFieldPropManagerFactory m_config cleaned");
    mainFile().adapter.reset();
}

int QZFMAlarmFieldPropManagerFactory::getFilesInDir(std::vector<std::string>& allMduNames) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getFilesInDir");
    if (qzfm::listModuleFiles(allMduNames) != kSuccess33000) return kFailure33002;
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                     "QZFMAlarmFieldPropManagerFactory::getFilesInDir, allMduNames size: [%d]",
                     static_cast<int>(allMduNames.size()));
    return kSuccess33000;
}

namespace {

// The module files of a start-up: the listed names in the definition directory, each opened
// afresh with one adapter, read and let go before the next.
class StartUpModules : public qzfm::ModuleSource {
  public:
    explicit StartUpModules(const std::vector<std::string>& names) {
        const std::string prefix = definitionDir() + qzfm::kPathSeparator;
        for (const std::string& name : names) m_paths.push_back(prefix + name);
    }
    size_t count() const override { return m_paths.size(); }
    const std::string& path(size_t i) const override { return m_paths[i]; }
    size_t fileNumber(size_t i) const override { return i; }
    kORTcommon::ConfigAdapter& adapterFor(size_t) override {
        m_adapter.reset(new kORTcommon::ConfigAdapter());
        return *m_adapter;
    }

  private:
    std::vector<std::string> m_paths;
    std::unique_ptr<kORTcommon::ConfigAdapter> m_adapter;
};

}  // namespace

namespace qzfm {

bool rejectUnreadFile(const kORTcommon::ConfigAdapter& adapter, Findings& findings) {
    // Why, and where, when the platform says; the adapter itself answers only that it failed.
    QZFMPlatformEnv::LoadProblem problem;
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env == nullptr || !env->loadProblem(adapter, problem))
        problem.reason = "the file cannot be read, or is not well-formed XML";
    qzfm::Place place = findings.at("");
    place.line = problem.line;
    place.column = problem.column;
    return findings.reject(
        problem.malformed ? QZFMDefinitionRule::XmlSyntax : QZFMDefinitionRule::UnreadableFile,
        place, "", [&] { return problem.reason; });
}

int mergeModules(ModuleSource& files, ModuleMerge& merge, kORTfm::ExtDefaultSet& defaults,
                 Findings& findings) {
    GroupFiles groupFiles;
    bool failed = false;
    for (size_t i = 0; i < files.count(); ++i) {
        findings.setFile(files.fileNumber(i));
        if (mergeModuleFile(files.path(i), files.adapterFor(i), defaults, merge, groupFiles,
                            findings) != kSuccess33000) {
            if (!findings.collecting()) return kFailure33002;
            failed = true;
        }
    }

    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                     "getQZFMAlarmFieldPropManagerMsg pre AlarmFieldPropGroupMsgMap size: [%d]",
                     static_cast<int>(merge.groups.size()));
    // Module groups line up with the layout by position after the main file's groups 0 and 1,
    // so every group from 2 up to the highest needs an entry, empty where no field used it.
    for (int32_t g = 2; g <= merge.highestGroup; ++g) {
        if (merge.usedGroups.count(g) == 0) merge.groups.emplace(g, tagAlarmFieldPropMsg{0, 0});
    }
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                     "getQZFMAlarmFieldPropManagerMsg post AlarmFieldPropGroupMsgMap size: [%d,%d]",
                     static_cast<int>(merge.groups.size()), static_cast<int>(merge.props.size()));
    return failed ? kFailure33002 : kSuccess33000;
}

bool buildFromMain(kORTcommon::ConfigAdapter* mainFile, ModuleMerge& merge,
                   kORTfm::ExtDefaultSet& defaults, QZFMAlarmFieldPropManager& manager,
                   AppendInfoLimit& appendInfo, Findings& findings) {
    const size_t mainNumber = findings.file();
    qzfm::ExtLayout layout;
    const bool layoutRead = qzfm::readExtLayout(mainFile, merge.groups, layout, findings);
    if (!layoutRead && !findings.collecting()) return false;
    if (layoutRead) qzfm::installExtLayout(layout, manager);

    qzfm::FieldNodes fields;
    if (!qzfm::readFieldNodes(mainFile, qzfm::kMainFile, fields, findings)) return false;
    if (hasRepeat(fields)) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "XML Verify Error, Field repeat!");
        if (!qzfm::rejectRepeats(fields, findings)) return false;
    }
    if (findings.collecting()) noteReplacedMainFields(fields, merge, findings);
    findings.setFile(mainNumber);
    // A reload's build may take the live set's table instead of indexing (RecordReuse).
    if (merge.reuse == nullptr) manager.reserve(fields.size() + merge.props.size());
    qzfm::ExtSlots slots(layout);
    std::unique_ptr<SlotFindings> slotFindings;
    if (findings.collecting() && layoutRead)
        slotFindings.reset(new SlotFindings(layout, merge, findings));
    const bool mainAdded =
        addMainFields(mainFile, fields, defaults, layoutRead ? &slots : nullptr, slotFindings.get(),
                      merge.reuse, manager, appendInfo, findings);
    if (!mainAdded && !findings.collecting()) return false;
    if (!layoutRead) return false;
    if (!addModuleFields(merge.props, slots, slotFindings.get(), merge.reuse, manager))
        return false;
    // A collecting build has said why already (SlotFindings: a negative count).
    if (!slots.checkContinuity() && !findings.collecting()) return false;
    if (findings.collecting()) noteUnderusedGroups(layout, slots, merge, mainNumber, findings);
    return mainAdded && !findings.rejected();
}

}  // namespace qzfm

int QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManagerMsg(
    AlarmFieldPropGroupMsgMap& groupMap, ModuleFields& moduleFields,
    std::vector<std::string>& allMduNames, kORTfm::ExtDefaultSet& defaults,
    qzfm::RecordReuse* reuse) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManagerMsg");
    allMduNames.clear();
    if (getFilesInDir(allMduNames) != kSuccess33000) {
        // No readable definition directory means no module files, not a failure.
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "getQZFMAlarmFieldPropManagerMsg getFilesInDir failed!");
        return kSuccess33000;
    }
    if (allMduNames.empty()) return kSuccess33000;

    StartUpModules files(allMduNames);
    ModuleMerge merge(groupMap, moduleFields);
    merge.reuse = reuse;
    Findings findings(Findings::StopAtFirst);
    return qzfm::mergeModules(files, merge, defaults, findings);
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager() {
    // What the build would publish for the whole process, held back until it has succeeded.
    kORTfm::ExtDefaultSet defaults;
    defaults.makeHolderOnFirstValue();
    AppendInfoLimit appendInfo;
    std::optional<ACE_Guard<ACE_Thread_Mutex>> guard;  // the main file's, from its first read on
    std::unique_ptr<QZFMAlarmFieldPropManager> manager(buildManager(
        [this, &guard]() -> kORTcommon::ConfigAdapter* {
            guard.emplace(mainFile().mutex);
            return InitCfg() == 0 ? mainFile().adapter.get() : nullptr;
        },
        defaults, appendInfo));
    if (!manager) return nullptr;
    // Last, so that nothing after it can fail: publishing the defaults is all or nothing.
    kORTfm::CExtParaHolder::instance()->publish(defaults);
    if (appendInfo.defined) QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(appendInfo.length);
    return manager.release();
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManagerFactory::buildManager(
    const std::function<kORTcommon::ConfigAdapter*()>& openMainFile,
    kORTfm::ExtDefaultSet& defaults, AppendInfoLimit& appendInfo, size_t* moduleGroups,
    qzfm::RecordReuse* reuse) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager");
    AlarmFieldPropGroupMsgMap groupMap;
    ModuleFields moduleFields;
    std::vector<std::string> allMduNames;
    if (getQZFMAlarmFieldPropManagerMsg(groupMap, moduleFields, allMduNames, defaults, reuse) !=
        kSuccess33000) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmFieldPropManagerFactory getQZFMAlarmFieldPropManagerMsg failed!");
        return nullptr;
    }

    kORTcommon::ConfigAdapter* const mainAdapter = openMainFile();
    if (mainAdapter == nullptr) return nullptr;

    std::unique_ptr<QZFMAlarmFieldPropManager> manager(new QZFMAlarmFieldPropManager());
    if (reuse != nullptr) qzfm::RecordReuse::prepare(*manager);
    manager->setMsgAllMduNames(allMduNames);
    ModuleMerge merge(groupMap, moduleFields);
    merge.reuse = reuse;
    Findings findings(Findings::StopAtFirst);
    if (!qzfm::buildFromMain(mainAdapter, merge, defaults, *manager, appendInfo, findings))
        return nullptr;
    if (reuse != nullptr) reuse->finish(*manager);
    if (moduleGroups != nullptr) *moduleGroups = groupMap.size();

    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "QZFMAlarmFieldPropManagerXMLFactory init successful");
    return manager.release();
}

int QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLogMsg(
    const std::string& tableName, std::vector<std::string>& fieldname_list) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLogMsg");
    fieldname_list.clear();
    std::vector<std::string> allMduNames;
    QZFMAlarmFieldPropManager::instance()->getMsgAllMduNames(allMduNames);
    if (allMduNames.empty()) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                         "getConcreteAlarmFieldLogMsg, m_allMduNames size == 0!");
        return kSuccess33000;
    }

    const std::string prefix = definitionDir() + qzfm::kPathSeparator;
    std::unordered_set<std::string> taken;
    for (const std::string& fileName : allMduNames) {
        const std::string path = prefix + fileName;
        QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg file name: %s",
                         path.c_str());
        kORTcommon::ConfigAdapter adapter;
        if (adapter.init(path) != 0) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "getConcreteAlarmFieldLogMsg, read config file %s fail!",
                             path.c_str());
            return kFailure33002;
        }
        // A module that stores nothing in this table is normal: its file adds nothing, and
        // the files after it still add theirs.
        if (!qzfm::definesTable(adapter, tableName)) {
            QZFM_TRACE(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg, table %s not defined in %s",
                       tableName.c_str(), path.c_str());
            continue;
        }
        std::vector<std::string> names;
        if (QZFMAlarmFieldCfgReader::read_concrete_table(&adapter, kTableDefPath, tableName,
                                                         names) != 0) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "getConcreteAlarmFieldLogMsg read_concrete_table failed!");
            return kFailure33002;
        }
        for (const std::string& name : names)
            if (taken.insert(name).second) fieldname_list.push_back(name);
    }
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg fieldname_list size: [%d]",
                     static_cast<int>(fieldname_list.size()));
    return kSuccess33000;
}

QZFMAlarmFieldLog* QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLog(
    const std::string& tableName, bool anyTableName, bool fieldsFromDB) {
    const bool builtIn = tableName == ALARM_LOG_TABLE || tableName == EVENT_LOG_TABLE;
    if (!anyTableName && !builtIn) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "Unknown Product:%s, getConcreteAlarmFieldLog failed!",
                         tableName.c_str());
        return nullptr;
    }

    ACE_Guard<ACE_Thread_Mutex> guard(mainFile().mutex);
    if (InitCfg() != 0) return nullptr;

    std::unique_ptr<QZFMAlarmFieldLog> log(new (std::nothrow) QZFMAlarmFieldLog());
    if (!log) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLog,"
                         "ptr_QZFMAlarmFieldLog is NULL");
        return nullptr;
    }
    log->m_tableName = tableName;

    const bool fromDB = builtIn && fieldsFromDB;
    std::vector<std::string> names;
    if (fromDB) {
        if (!readColumnNames(tableName, names)) return nullptr;
    } else {
        if (QZFMAlarmFieldCfgReader::read_concrete_table(mainFile().adapter.get(), kTableDefPath,
                                                         tableName, names) != 0) {
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "QZFMAlarmFieldCfgReader read_concrete_table failed!");
            return nullptr;
        }
        // Module contributions are optional: what was gathered before a failure still counts.
        std::vector<std::string> moduleNames;
        if (getConcreteAlarmFieldLogMsg(tableName, moduleNames) != kSuccess33000)
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "QZFMAlarmFieldCfgReader getConcreteAlarmFieldLogMsg failed!continue");
        names.insert(names.end(), moduleNames.begin(), moduleNames.end());
    }

    if (hasRepeat(names)) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "XML Verify Error, log field repeat, the table name is %s",
                         tableName.c_str());
        return nullptr;
    }

    if (!addLogFields(names, fromDB, *log)) return nullptr;

    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                     "QZFMAlarmFieldPropManagerXMLFactory getConcreteAlarmFieldLog successful");
    return log.release();
}
