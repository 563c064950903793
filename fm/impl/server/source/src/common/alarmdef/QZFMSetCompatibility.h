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
#include <unordered_map>
#include <vector>

#include "ExtDefaultSet.h"
#include "QZFMReloadReport.h"

class QZFMAlarmFieldPropManager;
struct QZFMAlarmFieldProp;

namespace qzfm {

// What a field keeps while the process runs.
struct FieldIdentity {
    int32_t type = 0;
    int32_t group = 0;
    int32_t index = 0;
    std::string dbName;
};

class FieldHistory {
  public:
    // Remembers every field of a set made live: its identity and, for an extension field, its
    // slot. A later set's field of the same name replaces the memory of the earlier one (a
    // start-up is not checked; a reload that passes compare() changes no identity).
    void record(const QZFMAlarmFieldPropManager& manager);
    // The same for the fields `names` of `manager` only: what a compatible set adds (its other
    // fields keep what is remembered of them).
    void record(const QZFMAlarmFieldPropManager& manager, const std::vector<std::string>& names);
    void clear();

    const FieldIdentity* identityOf(const std::string& name) const;
    // The field that held the extension slot (type IntExt or StrExt), or null.
    const std::string* holderOf(int32_t type, int32_t group, int32_t index) const;
    size_t size() const { return m_identities.size(); }

  private:
    void record(const QZFMAlarmFieldProp& prop);

    std::unordered_map<std::string, FieldIdentity> m_identities;
    std::unordered_map<uint64_t, std::string> m_slotHolders;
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
