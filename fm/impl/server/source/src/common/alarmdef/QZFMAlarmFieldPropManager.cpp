#include "QZFMAlarmFieldPropManager.h"

#include "QZFMProcessSlot.h"

#include <ace/Guard_T.h>

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "QZFMAlarmDefineUtil.h"
#include "QZFMClientTypes.h"
#include "QZFMLiveDefinitions.h"
#include "QZFMMemory.h"
#include "QZFMPrefetch.h"
#include "QZFMRecordReuse.h"
#include "QZFMText.h"
#include "QZFMTrace.h"
#include "fmdb/api/CDBMaintain.h"

namespace {

const int32_t kDefaultLocationLimit = 255;
const int32_t kDefaultAppendInfoLimit = 250;

std::atomic<int32_t> g_almAppendInfoLimit(kDefaultAppendInfoLimit);

}  // namespace

namespace {

QZFMProcessSlot<QZFMAlarmFieldPropManager>& managerSlot() {
    static auto* slot = new QZFMProcessSlot<QZFMAlarmFieldPropManager>();  // never destroyed
    return *slot;
}

}  // namespace

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::instance() {
    return managerSlot().get([] { return new QZFMAlarmFieldPropManager(); });
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::instance(QZFMAlarmFieldPropManager* manager,
                                                               bool own) {
    // The manager handed back is the caller's from now on, who may delete it: the live
    // definitions, which read the set they made live at every reload, let go of it first.
    return QZFMLiveDefinitions::instance().installForCaller(manager, own);
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::install(QZFMAlarmFieldPropManager* manager,
                                                              bool own) {
    return managerSlot().install(manager, own);
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::replaceInstance(
    QZFMAlarmFieldPropManager* manager, bool& previousOwned) {
    return managerSlot().install(manager, true, &previousOwned);
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::installed() { return managerSlot().peek(); }

void QZFMAlarmFieldPropManager::destroy() {
    managerSlot().discard([](QZFMAlarmFieldPropManager* manager) { delete manager; });
}

QZFMAlarmFieldPropManager::QZFMAlarmFieldPropManager()
    : m_table(std::make_shared<FieldTable>()),
      m_intExtGroupCount(0),
      m_strExtGroupCount(0),
      m_msgPropMap(std::make_shared<const PropMap>()),
      m_almLocInfoLimit(kDefaultLocationLimit) {}

QZFMAlarmFieldPropManager::~QZFMAlarmFieldPropManager() {
    if (!m_ownsRecords) return;
    for (QZFMAlarmFieldProp* prop : m_table->list) delete prop;  // delete of null is a no-op
}

void QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(int32_t limit) {
    g_almAppendInfoLimit.store(limit, std::memory_order_relaxed);
}

int32_t QZFMAlarmFieldPropManager::getAlmAppendInfoLimit() {
    return g_almAppendInfoLimit.load(std::memory_order_relaxed);
}

namespace {

bool onOracle() { return kORTfmdb::CDBMaintain::instance()->getDBType() == qzfm::kClientOracle; }

uint64_t hashText(std::string_view text) { return qzfm::nameHash(text); }

// The column index keeps in the lowest bit of an entry's hash whether its key is the record's
// dbName upper-cased (handed over on Oracle) or the dbName as it is: the key a record was
// entered under stays its key, whatever the client type says later.
const uint64_t kUpperKey = 1;

bool sameColumn(const QZFMAlarmFieldProp& prop, bool upperKey, std::string_view key) {
    const std::string& dbName = prop.getDbName();
    if (!upperKey) return dbName == key;
    if (dbName.size() != key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (qzfm::asciiUpper(dbName[i]) != key[i]) return false;
    return true;
}

uint64_t mix(uint64_t x) {  // splitmix64's finaliser: every input bit reaches every output bit
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

uint64_t hashSlot(int32_t type, int32_t group, int32_t index) {
    const uint64_t packed =
        (static_cast<uint64_t>(static_cast<uint32_t>(group)) << 32) | static_cast<uint32_t>(index);
    return mix(packed ^ mix(static_cast<uint32_t>(type)));
}

bool sameSlot(const QZFMAlarmFieldProp& prop, int32_t type, int32_t group, int32_t index) {
    return prop.getType() == type && prop.getGroup() == group && prop.getIndex() == index;
}

// At most two thirds full: a hit then reads about two entries of 16 bytes, mostly in one cache
// line, and a set just above a power of two (66,000 fields) does not get four times the room
// it needs, which the start-up would fill with zeros and fault in for each of the three indexes.
bool roomFor(size_t count, size_t capacity) { return 3 * count <= 2 * capacity; }

size_t capacityFor(size_t count) {
    size_t capacity = 16;
    while (!roomFor(count, capacity)) capacity *= 2;
    return capacity;
}

}  // namespace

void QZFMAlarmFieldPropManager::PropIndex::reserve(size_t count) {
    if (roomFor(count, m_entries.size())) return;  // the common case of every hand-over
    const size_t capacity = capacityFor(count);
    if (capacity <= m_entries.size()) return;
    std::vector<Entry> grown(capacity, Entry{0, nullptr});
    const size_t mask = capacity - 1;
    for (const Entry& entry : m_entries) {
        if (entry.prop == nullptr) continue;
        size_t i = (entry.hash >> 1) & mask;
        while (grown[i].prop != nullptr) i = (i + 1) & mask;
        grown[i] = entry;
    }
    m_entries.swap(grown);
}

template <typename Same>
QZFMAlarmFieldPropManager::PropIndex::Entry& QZFMAlarmFieldPropManager::PropIndex::slotFor(
    uint64_t hash, Same same) {
    const size_t mask = m_entries.size() - 1;
    size_t i = (hash >> 1) & mask;
    while (m_entries[i].prop != nullptr) {
        const Entry& entry = m_entries[i];
        if ((entry.hash >> 1) == (hash >> 1) && same(entry)) break;
        i = (i + 1) & mask;
    }
    return m_entries[i];
}

template <typename Same>
QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::PropIndex::find(uint64_t hash, Same same) const {
    if (m_entries.empty()) return nullptr;
    const size_t mask = m_entries.size() - 1;
    for (size_t i = (hash >> 1) & mask; m_entries[i].prop != nullptr; i = (i + 1) & mask) {
        const Entry& entry = m_entries[i];
        if ((entry.hash >> 1) == (hash >> 1) && same(entry)) return entry.prop;
    }
    return nullptr;
}

void QZFMAlarmFieldPropManager::reserve(size_t count) {
    m_table->list.reserve(count);
    reserveIndexes(count);
}

QZFMAlarmFieldPropManager::Keys QZFMAlarmFieldPropManager::keysOf(const QZFMAlarmFieldProp& prop) {
    Keys keys;
    keys.upperColumn = onOracle();
    if (keys.upperColumn) QZFMAlarmDefineUtil::ConvertUpper(prop.getDbName(), keys.upper);
    keys.name = hashText(prop.getName());
    const std::string_view column =
        keys.upperColumn ? std::string_view(keys.upper) : std::string_view(prop.getDbName());
    keys.column = (hashText(column) & ~kUpperKey) | (keys.upperColumn ? kUpperKey : 0);
    keys.type = static_cast<int32_t>(prop.getType());
    keys.group = static_cast<int32_t>(prop.getGroup());
    keys.index = static_cast<int32_t>(prop.getIndex());
    keys.slot = hashSlot(keys.type, keys.group, keys.index);
    return keys;
}

void QZFMAlarmFieldPropManager::prefetch(const Keys& keys) const {
    m_table->byName.prefetch(keys.name);
    m_table->byColumn.prefetch(keys.column);
    m_table->bySlot.prefetch(keys.slot);
}

void QZFMAlarmFieldPropManager::enter(QZFMAlarmFieldProp* prop, const Keys& keys) {
    // The last record handed over under a name or column key wins those lookups; earlier ones
    // stay owned and listed. The record itself is read only where a hash matches.
    FieldTable& table = *m_table;
    PropIndex::Entry& byName = table.byName.slotFor(
        keys.name, [&](const PropIndex::Entry& e) { return e.prop->getName() == prop->getName(); });
    if (byName.prop == nullptr) table.byName.taken();
    byName = PropIndex::Entry{keys.name, prop};

    PropIndex::Entry& byColumn =
        table.byColumn.slotFor(keys.column, [&](const PropIndex::Entry& e) {
            const std::string_view column = keys.upperColumn ? std::string_view(keys.upper)
                                                             : std::string_view(prop->getDbName());
            return sameColumn(*e.prop, (e.hash & kUpperKey) != 0, column);
        });
    if (byColumn.prop == nullptr) table.byColumn.taken();
    byColumn = PropIndex::Entry{keys.column, prop};

    // The first record of a slot in list order wins.
    PropIndex::Entry& bySlot = table.bySlot.slotFor(keys.slot, [&](const PropIndex::Entry& e) {
        return sameSlot(*e.prop, keys.type, keys.group, keys.index);
    });
    if (bySlot.prop == nullptr) {
        table.bySlot.taken();
        bySlot = PropIndex::Entry{keys.slot, prop};
    }
}

void QZFMAlarmFieldPropManager::pushPropList(QZFMAlarmFieldProp* prop) {
    // Ownership passes even when the list or an index cannot grow: the record is deleted, and
    // the manager is as it was. Everything that can fail comes before the first change.
    std::unique_ptr<QZFMAlarmFieldProp> owned(prop);
    reserveIndexes(m_table->list.size() + 1);
    const Keys keys = keysOf(*prop);
    m_table->list.push_back(prop);
    static_cast<void>(owned.release());  // the list owns it now
    enter(prop, keys);
}

void QZFMAlarmFieldPropManager::pushPropList(
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>>& props) {
    takeRecords(props);
}

template <typename Owned>
void QZFMAlarmFieldPropManager::takeRecords(std::vector<Owned>& props) {
    // Everything that can fail comes first; then the records pass, and nothing throws.
    const size_t total = m_table->list.size() + props.size();
    m_table->list.reserve(total);
    reserveIndexes(total);
    std::vector<Keys> keys;
    keys.reserve(props.size());
    // A build's records were made long before and lie out of the cache.
    for (size_t i = 0; i < props.size(); ++i) {
        if (i + qzfm::kRecordsAhead < props.size())
            qzfm::prefetchRecord(*props[i + qzfm::kRecordsAhead]);
        if (i + qzfm::kNamesAhead < props.size())
            qzfm::prefetchNames(*props[i + qzfm::kNamesAhead]);
        keys.push_back(keysOf(*props[i]));
    }

    const size_t first = m_table->list.size();
    for (Owned& prop : props) m_table->list.push_back(prop.release());  // room made: no throw
    props.clear();
    enterListed(first, keys);
}

template void QZFMAlarmFieldPropManager::takeRecords(std::vector<qzfm::RecordPtr>& props);

void QZFMAlarmFieldPropManager::enterListed(size_t first, const std::vector<Keys>& keys) {
    // The index entries of a record lie anywhere in tables of megabytes: asking for those of a
    // record a few places ahead lets their memory arrive while the records before it enter.
    const size_t kAhead = 16;
    const size_t count = keys.size();
    for (size_t i = 0; i < count && i < kAhead; ++i) prefetch(keys[i]);
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) prefetch(keys[i + kAhead]);
        enter(m_table->list[first + i], keys[i]);
    }
}

void QZFMAlarmFieldPropManager::reserveIndexes(size_t count) {
    m_table->byName.reserve(count);
    m_table->byColumn.reserve(count);
    m_table->bySlot.reserve(count);
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::findProp(const std::string& name) const {
    return findByName(name);
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::findByName(std::string_view name) const {
    return m_table->byName.find(
        hashText(name), [&](const PropIndex::Entry& e) { return e.prop->getName() == name; });
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::getProp(const std::string& name) const {
    QZFMAlarmFieldProp* prop = findProp(name);
    if (prop != nullptr) return prop;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                     "QZFMAlarmFieldPropManager::getProp, not found, field name:%s", name.c_str());
    return nullptr;
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::getPropByDbName(const std::string& dbName) const {
    // Only Oracle needs a converted key; elsewhere the name is looked up without a copy.
    const bool oracle = onOracle();
    std::string upper;
    if (oracle) QZFMAlarmDefineUtil::ConvertUpper(dbName, upper);
    const std::string& key = oracle ? upper : dbName;
    QZFMAlarmFieldProp* prop =
        m_table->byColumn.find(hashText(key), [&](const PropIndex::Entry& e) {
            return sameColumn(*e.prop, (e.hash & kUpperKey) != 0, key);
        });
    if (prop != nullptr) return prop;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                     "QZFMAlarmFieldPropManager::getPropByDbName, not found, field name:%s",
                     key.c_str());
    return nullptr;
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::getProp(int32_t type, int32_t group,
                                                       int32_t index) const {
    return m_table->bySlot.find(hashSlot(type, group, index), [&](const PropIndex::Entry& e) {
        return sameSlot(*e.prop, type, group, index);
    });
}

void QZFMAlarmFieldPropManager::getFieldNameByMapType(const std::string& tag,
                                                      std::vector<std::string>& columns) const {
    columns.clear();
    for (const QZFMAlarmFieldProp* prop : m_table->list) {
        if (prop != nullptr && prop->getIdMap() == tag) columns.push_back(prop->getDbName());
    }
}

bool QZFMAlarmFieldPropManager::sameRecord(const QZFMAlarmFieldProp& a,
                                           const QZFMAlarmFieldProp& b) {
    // The cheap comparisons first: most records that differ differ there.
    return a.type == b.type && a.group == b.group && a.index == b.index && a.dbType == b.dbType &&
           a.length == b.length && a.dbLength == b.dbLength && a.isDbIndex == b.isDbIndex &&
           a.isDBUnique == b.isDBUnique && a.isDBnullAllowed == b.isDBnullAllowed &&
           a.isPersistent == b.isPersistent && a.name == b.name && a.dbName == b.dbName &&
           a.title == b.title && a.description == b.description && a.idMap == b.idMap;
}

QZFMAlarmFieldPropManager::Sharing QZFMAlarmFieldPropManager::shareWith(
    const QZFMAlarmFieldPropManager* before, const EarlierRecord& earlier) {
    PropList& list = m_table->list;
    Sharing sharing;
    if (before == nullptr) {  // a first start-up: every record is fresh
        sharing.fresh.reserve(list.size());
        for (QZFMAlarmFieldProp* prop : list)
            if (prop != nullptr) sharing.fresh.push_back(prop);
        m_ownsRecords = false;
        return sharing;
    }
    // The record of `before` each one takes, found at the same place of the list first (a
    // reload mostly lists the same fields in the same order), else by name.
    std::vector<QZFMAlarmFieldProp*> taken(list.size(), nullptr);
    sharing.fresh.reserve(list.size());
    bool sameList = before->m_table->list.size() == list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        QZFMAlarmFieldProp* prop = list[i];
        if (prop == nullptr) continue;
        QZFMAlarmFieldProp* candidate =
            i < before->m_table->list.size() ? before->m_table->list[i] : nullptr;
        if (candidate == nullptr || candidate->name != prop->name)
            candidate = before->findProp(prop->name);
        if (candidate != nullptr && sameRecord(*candidate, *prop))
            taken[i] = candidate;
        else if (earlier)
            taken[i] = earlier(*prop);  // a version back to what an earlier set had
        sameList = sameList && taken[i] == before->m_table->list[i];
    }
    for (size_t i = 0; i < list.size(); ++i)
        if (taken[i] == nullptr && list[i] != nullptr) sharing.fresh.push_back(list[i]);
    if (!sameList) {  // the records of `before` this one no longer lists
        const std::unordered_set<const QZFMAlarmFieldProp*> kept(taken.begin(), taken.end());
        for (const QZFMAlarmFieldProp* prop : before->m_table->list)
            if (prop != nullptr && kept.count(prop) == 0) sharing.replaced.push_back(prop);
    }
    // When the whole list is shared, so is the module map if each module field's record is
    // one of the same content in `before`'s (the common reload: no hash of a record needed).
    std::shared_ptr<const PropMap> moduleMap = m_msgPropMap;
    bool mapShared = false;
    if (sameList) {
        const PropMap& was = *before->m_msgPropMap;
        mapShared = was.size() == moduleMap->size();
        for (auto a = moduleMap->begin(), b = was.begin(); mapShared && a != moduleMap->end();
             ++a, ++b)
            mapShared = a->first == b->first && sameRecord(*a->second, *b->second);
        if (mapShared) moduleMap = before->m_msgPropMap;
    }
    // Otherwise every record's replacement, for the indexes and the module map.
    std::unordered_map<const QZFMAlarmFieldProp*, QZFMAlarmFieldProp*> replacement;
    if (!sameList || (!mapShared && !moduleMap->empty())) {
        replacement.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            if (taken[i] != nullptr) replacement.emplace(list[i], taken[i]);
    }
    if (!mapShared && !moduleMap->empty()) {
        auto replaced = std::make_shared<PropMap>(*moduleMap);
        for (auto& entry : *replaced) {
            const auto it = replacement.find(entry.second);
            if (it != replacement.end()) entry.second = it->second;
        }
        moduleMap = std::move(replaced);
    }

    // Nothing below fails.
    if (!mapShared && *moduleMap == *before->m_msgPropMap) {
        moduleMap = before->m_msgPropMap;
        mapShared = true;
    }
    sharing.moduleMapShared = mapShared;
    for (size_t i = 0; i < list.size(); ++i) {
        if (taken[i] == nullptr) continue;
        delete list[i];
        if (!sameList) list[i] = taken[i];
    }
    if (sameList) {
        m_table = before->m_table;
        sharing.tableShared = true;
    } else {
        auto replace = [&replacement](QZFMAlarmFieldProp* prop) {
            const auto it = replacement.find(prop);
            return it == replacement.end() ? prop : it->second;
        };
        m_table->byName.replaceRecords(replace);
        m_table->byColumn.replaceRecords(replace);
        m_table->bySlot.replaceRecords(replace);
    }
    m_msgPropMap = std::move(moduleMap);
    m_ownsRecords = false;
    return sharing;
}

QZFMAlarmFieldPropManager::Sharing QZFMAlarmFieldPropManager::sharingWith(
    const QZFMAlarmFieldPropManager& before, std::vector<QZFMAlarmFieldProp*> fresh) const {
    Sharing sharing;
    sharing.fresh = std::move(fresh);
    sharing.tableShared = m_table == before.m_table;
    sharing.moduleMapShared = m_msgPropMap == before.m_msgPropMap;
    if (!sharing.tableShared) {  // the records of `before` this one no longer lists
        const std::unordered_set<const QZFMAlarmFieldProp*> listed(m_table->list.begin(),
                                                                   m_table->list.end());
        for (const QZFMAlarmFieldProp* prop : before.m_table->list)
            if (prop != nullptr && listed.count(prop) == 0) sharing.replaced.push_back(prop);
    }
    return sharing;
}

bool QZFMAlarmFieldPropManager::shareTableWith(const QZFMAlarmFieldPropManager& other) {
    if (other.m_table == m_table) return true;
    if (other.m_table->list != m_table->list) return false;
    m_table = other.m_table;
    if (*other.m_msgPropMap == *m_msgPropMap) m_msgPropMap = other.m_msgPropMap;
    return true;
}

uint64_t QZFMAlarmFieldPropManager::listHash() const {
    uint64_t hash = m_table->list.size();
    for (const QZFMAlarmFieldProp* prop : m_table->list)
        hash = mix(hash ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(prop)));
    return hash;
}

size_t QZFMAlarmFieldPropManager::ownBytes(bool tableShared, bool moduleMapShared) const {
    size_t bytes = qzfm::allocationBytes(sizeof(*this));
    bytes += qzfm::allocationBytes(m_intExtSubGroupCountList.capacity() * sizeof(int32_t)) +
             qzfm::allocationBytes(m_strExtSubGroupCountList.capacity() * sizeof(int32_t));
    for (const std::string& name : m_allMduNames) bytes += qzfm::textBytes(name);
    bytes += qzfm::allocationBytes(m_allMduNames.capacity() * sizeof(std::string));
    if (!tableShared) {
        const FieldTable& table = *m_table;
        const size_t pointerBytes = sizeof(void*);  // the list holds record pointers
        bytes += qzfm::allocationBytes(sizeof(FieldTable)) +
                 qzfm::allocationBytes(table.list.capacity() * pointerBytes);
        for (const PropIndex* index : {&table.byName, &table.byColumn, &table.bySlot})
            bytes += qzfm::allocationBytes(index->capacity() * sizeof(PropIndex::Entry));
    }
    if (!moduleMapShared) {
        bytes += qzfm::allocationBytes(sizeof(PropMap));
        for (const auto& entry : *m_msgPropMap)
            bytes += qzfm::allocationBytes(32 + sizeof(entry)) + qzfm::textBytes(entry.first);
    }
    return bytes;
}
