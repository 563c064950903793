// NameIndex: the field of each name, for the linter's lookups by name. Open addressing in one
// array of slots: a definition set has tens of thousands of fields, and a node per entry would
// cost an allocation and a free each. Names are views that must outlive the index.
#ifndef ALARMDEF_TOOL_LINT_NAMEINDEX_H
#define ALARMDEF_TOOL_LINT_NAMEINDEX_H

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace alarmdef_lint {

struct FieldDefinition;

class NameIndex {
  public:
    // Room for `expected` names without growing.
    void reserve(size_t expected);

    // Enters `field` under `name` unless the name is there already; returns the field the
    // name finds afterwards (the earlier one when it was there).
    const FieldDefinition* insert(std::string_view name, const FieldDefinition* field);

    // The field entered under `name`, or null.
    const FieldDefinition* find(std::string_view name) const;

    size_t size() const { return m_count; }

  private:
    struct Slot {
        std::string_view name;
        const FieldDefinition* field = nullptr;  // null: empty slot
    };

    size_t slotOf(std::string_view name) const {
        return std::hash<std::string_view>()(name) & (m_slots.size() - 1);
    }
    void grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

}  // namespace alarmdef_lint

#endif
