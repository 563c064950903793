// qzfm::ModuleFields: the fields that the module files of a build define, the first file
// defining a name winning. It holds the records until they are handed on, in name order (byte
// order), which is the order in which a manager lists its module fields.
//
// The records stay where they were read, in reading order, with an open-addressing index of
// their names beside them: a set has tens of thousands of module fields, each looked up once
// as it is read, and put in name order once at the end. Internal (not installed); the lookups
// are inline, so that the tests can read what a merge kept.
#ifndef QZFM_ALARMDEF_QZFMMODULEFIELDS_H
#define QZFM_ALARMDEF_QZFMMODULEFIELDS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "QZFMRecordReuse.h"
#include "QZFMText.h"

namespace qzfm {

class ModuleFields {
  public:
    ModuleFields() = default;
    ModuleFields(const ModuleFields&) = delete;
    ModuleFields& operator=(const ModuleFields&) = delete;

    // The kept field named `name`, or null.
    const QZFMAlarmFieldProp* find(std::string_view name) const {
        if (m_slots.empty()) return nullptr;
        const uint32_t at = m_slots[slotOf(name, nameHash(name))];
        return at == kFree ? nullptr : m_records[at].get();
    }
    // Keeps `prop`, whose name no kept field has (find gave null).
    void add(RecordPtr prop);

    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    void clear() {
        m_records.clear();
        m_slots.clear();
        m_hashes.clear();
    }

    // Hands every kept record over in name order; nothing is kept after.
    std::vector<RecordPtr> takeInNameOrder();

  private:
    static constexpr uint32_t kFree = UINT32_MAX;
    // The positions of the kept records in name order.
    std::vector<uint32_t> inNameOrder() const;
    // The index entry where `name` is, or the free one where it goes.
    size_t slotOf(std::string_view name, uint64_t hash) const {
        const size_t mask = m_slots.size() - 1;
        size_t i = static_cast<size_t>(hash) & mask;
        for (; m_slots[i] != kFree; i = (i + 1) & mask) {
            const uint32_t at = m_slots[i];
            if (m_hashes[at] == hash && m_records[at]->getName() == name) break;
        }
        return i;
    }
    void grow();

    std::vector<RecordPtr> m_records;  // in reading order
    std::vector<uint32_t> m_slots;     // positions in m_records; at most half full
    std::vector<uint64_t> m_hashes;    // of m_records' names, by position
};

}  // namespace qzfm

#endif
