// Whether a new definition set may replace the live one in a running process, and what it
// changes. Alarm records in memory and rows in the database hold extension values by slot, so
// a field that stays keeps its type, group, index and dbName; a slot once held by a field is
// not given to another one while the process runs; and no group of the live layout shrinks.
// Anything else may change: fields added and removed, defaults, lengths, flags, texts, tables.
//
// FieldHistory remembers every field made live since the start-up; compare() writes the fields
// added, removed and changed, and every reason against the new set, into a report. The reload
// and the tool's comparison of two directories both decide with compare(). Internal (not
// installed); plain values, no lock.
#ifndef QZFM_ALARMDEF_QZFMSETCOMPATIBILITY_H
#define QZFM_ALARMDEF_QZFMSETCOMPATIBILITY_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ExtDefaultSet.h"
#include "QZFMReloadReport.h"

class QZFMAlarmFieldPropManager;
struct QZFMAlarmFieldProp;

namespace qzfm {

// What the process remembers of its fields: every field made live since the start-up with its
// identity (type, group, index, dbName) and every extension slot with the field that held it.
// The live manager answers for its own fields; the history itself keeps only the records of
// fields that left it (pointers: the records outlive the history, see QZFMLiveDefinitions), so
// a start-up costs nothing here and each reload what left the set.
class FieldHistory {
  public:
    // `live` is the set made live (null: none); what a set before it held and `live` lacks is
    // remembered as retired (a start-up is not checked: `live` wins where they differ).
    void advance(const QZFMAlarmFieldPropManager* live);
    void clear();

    // The record that gives the field's identity, or null: never live.
    const QZFMAlarmFieldProp* identityOf(const std::string& name) const;
    // The field that held the extension slot (type IntExt or StrExt), or null.
    const std::string* holderOf(int32_t type, int32_t group, int32_t index) const;
    size_t retiredCount() const { return m_retired.size(); }

  private:
    const QZFMAlarmFieldPropManager* m_live = nullptr;
    std::unordered_map<std::string_view, const QZFMAlarmFieldProp*> m_retired;  // by name
    std::unordered_map<uint64_t, const QZFMAlarmFieldProp*> m_retiredSlots;
};

// Names the file of the new set that defines a field.
using SourceOf = std::function<std::string(const std::string& field)>;

// Compares `next` (with its extension defaults) with `live` (null: no live set) and the
// history, and fills the report's added, removed, changed and reasons (appended). True when
// the set is compatible.
bool compare(const QZFMAlarmFieldPropManager* live, const kORTfm::ExtDefaultSet* liveDefaults,
             const QZFMAlarmFieldPropManager& next, const kORTfm::ExtDefaultSet& nextDefaults,
             const FieldHistory& history, const SourceOf& sourceOf, QZFMReloadReport& report);

// The name of a field type code as the definition files write it.
std::string typeName(int32_t type);

}  // namespace qzfm

#endif
