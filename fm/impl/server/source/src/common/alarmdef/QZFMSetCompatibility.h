// Whether a new definition set may replace the live one in a running process, and what it
// changes. Alarm records in memory and rows in the database hold extension values by slot, so
// a field that stays keeps its type, group, index and dbName; a slot once held by a field is
// not given to another one while the process runs; and no group of the live layout shrinks.
// A module group's size follows from its fields, so a set that removes a module file or a
// group's highest-index field keeps the group at its largest size instead (its slots stay
// reserved for their fields); only a group the main file declares smaller is refused, since
// the files then state a layout the running process cannot take. Anything else may change:
// fields added and removed, defaults, lengths, flags, texts, tables.
//
// FieldHistory remembers every field made live since the start-up and the largest size of
// every group; compare() writes the fields added, removed and changed, and every reason
// against the new set, into a report. The reload and the tool's comparison of two directories
// both decide with compare(). Internal (not installed); plain values, no lock.
#ifndef QZFM_ALARMDEF_QZFMSETCOMPATIBILITY_H
#define QZFM_ALARMDEF_QZFMSETCOMPATIBILITY_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ExtDefaultSet.h"
#include "QZFMReloadReport.h"

class QZFMAlarmFieldPropManager;
struct QZFMAlarmFieldProp;

namespace qzfm {

// The parameter count of every extension group of a layout, by position, per kind.
struct GroupSizes {
    std::vector<int32_t> ints;
    std::vector<int32_t> strs;
};

// Raises `counts` to `largest` position by position (appending the groups it lacks); true
// when anything changed.
bool raiseToLargest(std::vector<int32_t>& counts, const std::vector<int32_t>& largest);

// What the process remembers of its fields: every field made live since the start-up with its
// identity (type, group, index, dbName) and every extension slot with the field that held it.
// The live manager answers for its own fields; the history itself keeps only the records of
// fields that left it (pointers: the records outlive the history, see QZFMLiveDefinitions), so
// a start-up costs nothing here and each reload what left the set. It also keeps the largest
// size each group had in a set made live.
class FieldHistory {
  public:
    // `live` is the set made live (null: none); what a set before it held and `live` lacks is
    // remembered as retired (a start-up is not checked: `live` wins where they differ).
    void advance(const QZFMAlarmFieldPropManager* live);
    void clear();

    // A history read back from its document (QZFMSlotHistoryDocument), with no live set: a
    // field with its identity (the history keeps the record), the field that held a slot
    // (restored before as a field), the group sizes.
    void restoreField(std::unique_ptr<QZFMAlarmFieldProp> identity);
    bool restoreHolder(int32_t type, int32_t group, int32_t index, const std::string& name);
    void restoreGroups(GroupSizes groups) { m_groups = std::move(groups); }

    // Every field remembered, by the record of its identity, and every slot remembered with
    // the field that held it (type, group, index, name): what identityOf and holderOf answer,
    // in no particular order.
    void forEachField(const std::function<void(const QZFMAlarmFieldProp&)>& visit) const;
    void forEachHolder(
        const std::function<void(int32_t, int32_t, int32_t, const std::string&)>& visit) const;
    // The largest size every group had in a set made live.
    const GroupSizes& largestGroups() const { return m_groups; }

    // Whether the history's live set is `live` (its fields' identities and slots are then
    // those `live` gives).
    bool answersWith(const QZFMAlarmFieldPropManager* live) const {
        return live != nullptr && m_live == live;
    }
    // The record that gives the field's identity, or null: never live.
    const QZFMAlarmFieldProp* identityOf(const std::string& name) const;
    // The field that held the extension slot (type IntExt or StrExt), or null.
    const std::string* holderOf(int32_t type, int32_t group, int32_t index) const;
    size_t retiredCount() const { return m_retired.size(); }

  private:
    const QZFMAlarmFieldPropManager* m_live = nullptr;
    std::unordered_map<std::string_view, const QZFMAlarmFieldProp*> m_retired;  // by name
    std::unordered_map<uint64_t, const QZFMAlarmFieldProp*> m_retiredSlots;
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> m_restored;  // the records restored
    GroupSizes m_groups;
};

// Names the file of the new set that defines a field.
using SourceOf = std::function<std::string(const std::string& field)>;

// Compares `next` (with its extension defaults and the group sizes its main file declares)
// with `live` (null: no live set) and the history, and fills the report's added, removed,
// changed and reasons (appended). True when the set is compatible; it is then to be made live
// with its groups raised to the history's largest sizes.
bool compare(const QZFMAlarmFieldPropManager* live, const kORTfm::ExtDefaultSet* liveDefaults,
             const QZFMAlarmFieldPropManager& next, const kORTfm::ExtDefaultSet& nextDefaults,
             const GroupSizes& nextDeclared, const FieldHistory& history, const SourceOf& sourceOf,
             QZFMReloadReport& report);

// The name of a field type code as the definition files write it.
std::string typeName(int32_t type);

}  // namespace qzfm

#endif
