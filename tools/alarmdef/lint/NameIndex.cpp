/*
 * Finds a field by name through linear probing in a table whose size is a power of two, so that a
 * mask wraps the probes, and whose slots stay at least half empty, so that each probe ends.
 */
#include "lint/NameIndex.h"

namespace alarmdef_lint {

void NameIndex::reserve(size_t expected) {
    size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;  // at most half full: short probes
    if (capacity <= m_slots.size()) return;
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(capacity);
    // insert() below counts each name again.
    m_count = 0;
    for (const Slot& slot : old)
        if (slot.field != nullptr) insert(slot.name, slot.field);
}

void NameIndex::grow() { reserve(m_slots.empty() ? 8 : m_slots.size()); }

const FieldDefinition* NameIndex::insert(std::string_view name, const FieldDefinition* field) {
    // Must come before slotOf(), whose result depends on the table size. A ninth name in 16 slots
    // gives 18 > 16, so the table doubles to 32.
    if (2 * (m_count + 1) > m_slots.size()) grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = slotOf(name);
    while (m_slots[i].field != nullptr) {
        if (m_slots[i].name == name) return m_slots[i].field;
        i = (i + 1) & mask;
    }
    m_slots[i] = Slot{name, field};
    ++m_count;
    return field;
}

const FieldDefinition* NameIndex::find(std::string_view name) const {
    if (m_slots.empty()) return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = slotOf(name); m_slots[i].field != nullptr; i = (i + 1) & mask)
        if (m_slots[i].name == name) return m_slots[i].field;
    return nullptr;
}

}  // namespace alarmdef_lint
