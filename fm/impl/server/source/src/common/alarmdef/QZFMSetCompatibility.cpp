#include "QZFMSetCompatibility.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "ExtParaIndex.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMDefinitionFiles.h"

namespace qzfm {

namespace {

bool isExtension(int32_t type) {
    return type == QZFMAlarmFieldProp::TYPE_INT_EXT || type == QZFMAlarmFieldProp::TYPE_STR_EXT;
}

// Group and index are bounded by the layout limits (65536 groups, 4194304 parameters).
uint64_t slotKey(int32_t type, int32_t group, int32_t index) {
    // The type takes bits 56 to 63, the group bits 24 to 55 and the index bits 0 to 23, so
    // distinct slots within the limits never share a key. Group 2, index 5 gives 2 * 16777216 + 5
    // = 33554437 below the type byte. The casts through uint32_t keep a sign bit from spreading
    // into the type byte.
    return (static_cast<uint64_t>(type & 0xff) << 56) |
           (static_cast<uint64_t>(static_cast<uint32_t>(group)) << 24) |
           (static_cast<uint64_t>(static_cast<uint32_t>(index)) & 0xffffff);
}

struct Slot {
    int32_t type, group, index;
};
Slot slotOfKey(uint64_t key) {
    return Slot{static_cast<int32_t>(key >> 56),
                static_cast<int32_t>(static_cast<uint32_t>(key >> 24)),
                static_cast<int32_t>(key & 0xffffff)};
}

// The default of an extension field's slot as text, and whether it has one.
struct Default {
    bool present = false;
    std::string value;
    // Presence is compared as well as text, so a string slot without a default differs from one
    // whose default is the empty string.
    bool operator!=(const Default& o) const { return present != o.present || value != o.value; }
};

Default defaultOf(const QZFMAlarmFieldProp& prop, const kORTfm::ExtDefaultSet* defaults) {
    Default result;
    // Without a default set no field has a default, so each extension default of the other side
    // then shows as a change.
    if (defaults == nullptr) return result;
    const kORTfm::ExtParaIndex slot(prop.group, prop.index);
    if (prop.type == QZFMAlarmFieldProp::TYPE_INT_EXT) {
        const auto it = defaults->intValues().find(slot);
        // Numbers become decimal text so that both extension types compare through the same
        // member.
        if (it != defaults->intValues().end()) result = Default{true, std::to_string(it->second)};
    } else if (prop.type == QZFMAlarmFieldProp::TYPE_STR_EXT) {
        const auto it = defaults->strValues().find(slot);
        if (it != defaults->strValues().end()) result = Default{true, it->second};
    }
    return result;
}

// Lists the differing attributes in the fixed order of the calls below, which is the order the
// report shows. It only describes: a changed type or slot appears here too, but the refusal comes
// from checkField().
std::vector<std::string> changedAttributes(const QZFMAlarmFieldProp& a,
                                           const kORTfm::ExtDefaultSet* aDefaults,
                                           const QZFMAlarmFieldProp& b,
                                           const kORTfm::ExtDefaultSet& bDefaults) {
    std::vector<std::string> what;
    auto note = [&what](bool differs, const char* name) {
        if (differs) what.push_back(name);
    };
    note(a.type != b.type, "type");
    note(a.dbType != b.dbType, "dbType");
    note(a.length != b.length, "length");
    note(a.dbLength != b.dbLength, "dbLength");
    note(a.group != b.group, "group");
    note(a.index != b.index, "index");
    note(a.dbName != b.dbName, "dbName");
    note(defaultOf(a, aDefaults) != defaultOf(b, &bDefaults), "defaultValue");
    note(a.title != b.title, "title");
    note(a.description != b.description, "description");
    note(a.idMap != b.idMap, "idmap");
    note(a.isDbIndex != b.isDbIndex, "isDBIndex");
    note(a.isDBUnique != b.isDBUnique, "isDBUnique");
    note(a.isDBnullAllowed != b.isDBnullAllowed, "isDBnullAllowed");
    note(a.isPersistent != b.isPersistent, "isPersistent");
    return what;
}

// The slots whose default differs between two sets of one kind (present in one only, or with
// another value), in slot order: one walk of the two sorted maps, so that a field whose record
// both sets share is compared by a search in the few slots that differ.
template <typename Values>
std::vector<kORTfm::ExtParaIndex> differingSlots(const Values* before, const Values& after) {
    std::vector<kORTfm::ExtParaIndex> slots;
    if (before == nullptr) {
        for (const auto& entry : after) slots.push_back(entry.first);
        return slots;
    }
    auto a = before->begin();
    auto b = after.begin();
    while (a != before->end() || b != after.end()) {
        if (b == after.end() || (a != before->end() && a->first < b->first)) {
            slots.push_back((a++)->first);
        } else if (a == before->end() || b->first < a->first) {
            slots.push_back((b++)->first);
        } else {
            if (a->second != b->second) slots.push_back(a->first);
            ++a;
            ++b;
        }
    }
    return slots;
}

// The records of `next` whose slot's default differs between the live and the new defaults,
// for a record both sets share (of the same type and slot in both: defaultOf's answer for
// each differs). Found by the few slots that differ, so that the shared records themselves are
// not read.
class DefaultChanges {
  public:
    DefaultChanges(const kORTfm::ExtDefaultSet* live, const kORTfm::ExtDefaultSet& next,
                   const QZFMAlarmFieldPropManager& nextManager) {
        add(QZFMAlarmFieldProp::TYPE_INT_EXT,
            differingSlots(live != nullptr ? &live->intValues() : nullptr, next.intValues()),
            nextManager);
        add(QZFMAlarmFieldProp::TYPE_STR_EXT,
            differingSlots(live != nullptr ? &live->strValues() : nullptr, next.strValues()),
            nextManager);
    }

    bool changed(const QZFMAlarmFieldProp* prop) const { return m_records.count(prop) != 0; }

  private:
    void add(int32_t type, const std::vector<kORTfm::ExtParaIndex>& slots,
             const QZFMAlarmFieldPropManager& manager) {
        // A set's extension slot is held by one record of its type.
        for (const kORTfm::ExtParaIndex& slot : slots)
            if (const QZFMAlarmFieldProp* prop = manager.getProp(type, slot.group, slot.index))
                m_records.insert(prop);
    }

    std::unordered_set<const QZFMAlarmFieldProp*> m_records;
};

// The reasons against one field of the new set.
// `live` is the field's record in the live set when the history answers with that set (the
// identity and the slot the history would look up), else null.
void checkField(const QZFMAlarmFieldProp& prop, const QZFMAlarmFieldProp* live,
                const FieldHistory& history, const SourceOf& sourceOf,
                std::vector<QZFMReloadReason>& reasons) {
    // A record both sets share has the live identity and the live slot.
    if (live == &prop) return;
    auto refuse = [&](const std::string& message) {
        reasons.push_back(QZFMReloadReason{sourceOf(prop.name), 0, prop.name, message});
    };
    if (const QZFMAlarmFieldProp* was = live != nullptr ? live : history.identityOf(prop.name)) {
        if (was->type != prop.type)
            refuse("type changes from " + typeName(was->type) + " to " + typeName(prop.type));
        if (was->group != prop.group)
            refuse("group changes from " + std::to_string(was->group) + " to " +
                   std::to_string(prop.group));
        if (was->index != prop.index)
            refuse("index changes from " + std::to_string(was->index) + " to " +
                   std::to_string(prop.index));
        if (was->dbName != prop.dbName)
            refuse("dbName changes from " + was->dbName + " to " + prop.dbName);
    }
    if (!isExtension(prop.type)) return;
    // A slot is held by one field of a set: the field's own live slot needs no look-up.
    if (live != nullptr && live->type == prop.type && live->group == prop.group &&
        live->index == prop.index)
        return;
    const std::string* holder = history.holderOf(prop.type, prop.group, prop.index);
    if (holder != nullptr && *holder != prop.name)
        refuse(typeName(prop.type) + " slot group " + std::to_string(prop.group) + " index " +
               std::to_string(prop.index) + " was held by the field " + *holder +
               ": a slot is not given to another field while the process runs");
}

// A group of the live layout that the new set gives fewer parameters is kept at its live size
// when its size follows from module fields (a module file or a group's highest-index field
// removed); one the new main file declares smaller is refused.
void checkGroups(const GroupSizes& live, const QZFMAlarmFieldPropManager& next,
                 const GroupSizes& declared, std::vector<QZFMReloadReason>& reasons) {
    // The count lists are read through the non-const accessors only.
    auto& nextCounts = const_cast<QZFMAlarmFieldPropManager&>(next);
    const struct {
        int32_t type;
        const std::vector<int32_t>& was;
        const QZFMAlarmFieldPropManager::CountList& now;
        size_t declaredGroups;
    } kinds[] = {
        {QZFMAlarmFieldProp::TYPE_INT_EXT, live.ints, nextCounts.intExtSubGroupCountList(),
         declared.ints.size()},
        {QZFMAlarmFieldProp::TYPE_STR_EXT, live.strs, nextCounts.strExtSubGroupCountList(),
         declared.strs.size()},
    };
    for (const auto& kind : kinds) {
        for (size_t g = 0; g < kind.was.size() && g < kind.declaredGroups; ++g) {
            const int32_t now = g < kind.now.size() ? kind.now[g] : 0;
            if (now >= kind.was[g]) continue;
            reasons.push_back(QZFMReloadReason{
                std::string(qzfm::kMainFileName), 0, "",
                typeName(kind.type) + " group " + std::to_string(g) + " shrinks from " +
                    std::to_string(kind.was[g]) + " to " + std::to_string(now) +
                    " parameters: records already made hold its slots (a declared group is "
                    "made smaller by a restart only)"});
        }
    }
}

}  // namespace

void FieldHistory::advance(const QZFMAlarmFieldPropManager* live) {
    if (m_live != nullptr && m_live != live) {
        // Every record of the set before, shadowed ones included: a name the new set lacks
        // and a slot it does not give to the same field are remembered with their record. The
        // new set mostly lists the same fields in the same order: the record at the same place
        // is tried before a lookup.
        const size_t liveCount = live != nullptr ? static_cast<size_t>(live->getPropCount()) : 0;
        size_t i = 0;
        for (auto it = m_live->begin(); it != m_live->end(); ++it, ++i) {
            const QZFMAlarmFieldProp* prop = *it;
            if (prop == nullptr) continue;
            const QZFMAlarmFieldProp* there =
                i < liveCount ? live->begin()[static_cast<std::ptrdiff_t>(i)] : nullptr;
            if (there == prop) continue;  // the same record at the same place: nothing retired
            const bool sameName = there != nullptr && there->name == prop->name;
            if (!sameName && (live == nullptr || live->findProp(prop->name) == nullptr))
                m_retired[prop->name] = prop;
            if (!isExtension(prop->type)) continue;
            const bool sameSlot = sameName && there->type == prop->type &&
                                  there->group == prop->group && there->index == prop->index;
            const QZFMAlarmFieldProp* now =
                sameSlot          ? there
                : live != nullptr ? live->getProp(prop->type, prop->group, prop->index)
                                  : nullptr;
            if (now == nullptr)
                m_retiredSlots[slotKey(prop->type, prop->group, prop->index)] = prop;
        }
    }
    m_live = live;
    if (live == nullptr) return;
    // The count lists are read through the non-const accessors only.
    auto& counts = const_cast<QZFMAlarmFieldPropManager&>(*live);
    raiseToLargest(m_groups.ints, counts.intExtSubGroupCountList());
    raiseToLargest(m_groups.strs, counts.strExtSubGroupCountList());
}

void FieldHistory::clear() {
    m_live = nullptr;
    m_retired.clear();
    m_retiredSlots.clear();
    m_restored.clear();
    m_groups = GroupSizes();
}

void FieldHistory::restoreField(std::unique_ptr<QZFMAlarmFieldProp> identity) {
    m_restored.reserve(m_restored.size() + 1);
    m_retired[identity->name] = identity.get();
    m_restored.push_back(std::move(identity));
}

bool FieldHistory::restoreHolder(int32_t type, int32_t group, int32_t index,
                                 const std::string& name) {
    const auto it = m_retired.find(name);
    if (it == m_retired.end()) return false;
    m_retiredSlots[slotKey(type, group, index)] = it->second;
    return true;
}

void FieldHistory::forEachField(const std::function<void(const QZFMAlarmFieldProp&)>& visit) const {
    if (m_live != nullptr)
        for (const QZFMAlarmFieldProp* prop : *m_live)
            if (prop != nullptr && m_live->findProp(prop->name) == prop) visit(*prop);
    for (const auto& entry : m_retired)
        if (m_live == nullptr || m_live->findProp(entry.second->name) == nullptr)
            visit(*entry.second);
}

void FieldHistory::forEachHolder(
    const std::function<void(int32_t, int32_t, int32_t, const std::string&)>& visit) const {
    if (m_live != nullptr)
        for (const QZFMAlarmFieldProp* prop : *m_live)
            if (prop != nullptr && isExtension(prop->type) &&
                m_live->getProp(prop->type, prop->group, prop->index) == prop)
                visit(prop->type, prop->group, prop->index, prop->name);
    for (const auto& entry : m_retiredSlots) {
        const Slot slot = slotOfKey(entry.first);
        if (m_live == nullptr || m_live->getProp(slot.type, slot.group, slot.index) == nullptr)
            visit(slot.type, slot.group, slot.index, entry.second->name);
    }
}

bool raiseToLargest(std::vector<int32_t>& counts, const std::vector<int32_t>& largest) {
    bool raised = false;
    if (counts.size() < largest.size()) {
        counts.resize(largest.size(), 0);
        raised = true;
    }
    for (size_t g = 0; g < largest.size(); ++g) {
        if (counts[g] >= largest[g]) continue;
        counts[g] = largest[g];
        raised = true;
    }
    return raised;
}

const QZFMAlarmFieldProp* FieldHistory::identityOf(const std::string& name) const {
    if (m_live != nullptr)
        if (const QZFMAlarmFieldProp* prop = m_live->findProp(name)) return prop;
    const auto it = m_retired.find(name);
    return it == m_retired.end() ? nullptr : it->second;
}

const std::string* FieldHistory::holderOf(int32_t type, int32_t group, int32_t index) const {
    if (m_live != nullptr)
        if (const QZFMAlarmFieldProp* prop = m_live->getProp(type, group, index))
            return &prop->name;
    const auto it = m_retiredSlots.find(slotKey(type, group, index));
    return it == m_retiredSlots.end() ? nullptr : &it->second->name;
}

std::string typeName(int32_t type) {
    switch (type) {
        case QZFMAlarmFieldProp::TYPE_INTEGER:
            return "Integer";
        case QZFMAlarmFieldProp::TYPE_STRING:
            return "String";
        case QZFMAlarmFieldProp::TYPE_INT_EXT:
            return "IntExt";
        case QZFMAlarmFieldProp::TYPE_STR_EXT:
            return "StrExt";
        default:
            // An unknown code still gives a usable text with its number, so messages can be built
            // for any value.
            return "type " + std::to_string(type);
    }
}

namespace {

// The records of a manager as its lookups by name answer them. A field is the record its
// manager's lookup answers; another record of the same name is shadowed by it and not
// compared. A reload mostly compares two sets of the same fields in the same order, so the
// record at the same place of the list is tried before a lookup: without shadowed records,
// one of the same name there is the answer.
class FieldsOf {
  public:
    // Uniqueness and size are read once here and the manager is held by reference, so it must
    // outlive this object and stay unchanged meanwhile.
    explicit FieldsOf(const QZFMAlarmFieldPropManager& manager)
        : m_manager(manager),
          m_unique(manager.namesAreUnique()),
          m_size(static_cast<size_t>(manager.getPropCount())) {}

    // Whether the record at `position` stands for its field.
    bool standsForItsField(size_t position) const {
        const QZFMAlarmFieldProp* prop = at(position);
        return prop != nullptr && (m_unique || m_manager.findProp(prop->name) == prop);
    }
    // The record of the field `name`, tried at `position` first; null when there is none.
    const QZFMAlarmFieldProp* find(const std::string& name, size_t position) const {
        if (m_unique && position < m_size) {
            const QZFMAlarmFieldProp* prop = at(position);
            if (prop != nullptr && prop->name == name) return prop;
        }
        return m_manager.findProp(name);
    }
    // The same for the field of `prop`: `prop` itself when the manager lists it at
    // `position` (a record both sets share, found without reading it).
    const QZFMAlarmFieldProp* findRecord(const QZFMAlarmFieldProp& prop, size_t position) const {
        if (m_unique && position < m_size && at(position) == &prop) return &prop;
        return find(prop.name, position);
    }
    const QZFMAlarmFieldProp* at(size_t position) const {
        return m_manager.begin()[static_cast<std::ptrdiff_t>(position)];
    }
    size_t size() const { return m_size; }

  private:
    const QZFMAlarmFieldPropManager& m_manager;
    const bool m_unique;
    const size_t m_size;
};

}  // namespace

bool compare(const QZFMAlarmFieldPropManager* live, const kORTfm::ExtDefaultSet* liveDefaults,
             const QZFMAlarmFieldPropManager& next, const kORTfm::ExtDefaultSet& nextDefaults,
             const GroupSizes& nextDeclared, const FieldHistory& history, const SourceOf& sourceOf,
             QZFMReloadReport& report) {
    const size_t reasonsBefore = report.reasons.size();
    const FieldsOf nextFields(next);
    std::optional<FieldsOf> liveFields;
    if (live != nullptr) liveFields.emplace(*live);
    const DefaultChanges defaultChanges(liveDefaults, nextDefaults, next);
    for (size_t i = 0; i < nextFields.size(); ++i) {
        if (!nextFields.standsForItsField(i)) continue;
        const QZFMAlarmFieldProp* prop = nextFields.at(i);
        const QZFMAlarmFieldProp* was = liveFields ? liveFields->findRecord(*prop, i) : nullptr;
        checkField(*prop, history.answersWith(live) ? was : nullptr, history, sourceOf,
                   report.reasons);
        if (was == nullptr) {
            report.added.push_back(prop->name);
            continue;
        }
        if (was == prop) {  // the same record: only its default may have changed
            if (defaultChanges.changed(prop))
                report.changed.push_back(QZFMReloadFieldChange{prop->name, {"defaultValue"}});
            continue;
        }
        std::vector<std::string> what = changedAttributes(*was, liveDefaults, *prop, nextDefaults);
        if (!what.empty()) report.changed.push_back(QZFMReloadFieldChange{prop->name, what});
    }
    if (live != nullptr) {
        for (size_t i = 0; i < liveFields->size(); ++i) {
            if (!liveFields->standsForItsField(i)) continue;
            if (nextFields.findRecord(*liveFields->at(i), i) == nullptr)
                report.removed.push_back(liveFields->at(i)->name);
        }
    }
    checkGroups(history.largestGroups(), next, nextDeclared, report.reasons);
    return report.reasons.size() == reasonsBefore;
}

}  // namespace qzfm
