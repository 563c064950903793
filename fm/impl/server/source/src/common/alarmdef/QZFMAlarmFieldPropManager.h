// QZFMAlarmFieldPropManager: every alarm field definition of the process, with the extension
// layout, the module extension fields and file names, and the location length limit.
//
// The factory builds and fills a manager; module start-up and reload install it as the
// process-wide instance, and from then on it is only read, by any thread, without locks.
// The manager owns the records in its field list and deletes them when destroyed; the lookup
// indexes and the module property map only refer to them. It is never copied. A manager the
// module start-up or a reload installs gives its records to the live definitions instead
// (QZFMLiveDefinitions, which keeps them until the clean-up), and a reload's manager shares
// with the one before every record that did not change, and its field list, indexes and
// module property map when none did: those are immutable once installed.
//
// The three lookups (by name, by column name, by type, group and index) each cost one hash and
// a probe, whatever the number of fields. They index a record by its name, column name and slot
// as they were when it was handed over, so a record's name, dbName, type, group and index are
// not to be changed once the manager holds it.
//
// Lookups give null when nothing matches. Nothing throws but std::bad_alloc: instance() when it
// makes the manager, the filling operations when a list or index cannot grow (pushPropList
// then deletes the record it was handed).
#ifndef QZFM_ALARMDEF_QZFMALARMFIELDPROPMANAGER_H
#define QZFM_ALARMDEF_QZFMALARMFIELDPROPMANAGER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "QZFMExport.h"

namespace qzfm {
class RecordReuse;
}

class QZFM_EXPORT QZFMAlarmFieldPropManager {
  public:
    typedef std::vector<QZFMAlarmFieldProp*> PropList;
    typedef std::map<std::string, QZFMAlarmFieldProp*> PropMap;
    // Every count, limit and slot number of the manager is 32-bit signed, as the definition
    // files give it, so a caller sees the same value on every platform.
    typedef std::vector<int32_t> CountList;

    // The process-wide manager; creates an empty, owned one when none is installed.
    static QZFMAlarmFieldPropManager* instance();
    // Installs `manager` and returns the one installed before, untouched and no longer the
    // class's: the caller owns what it gets back (delete it if the class owned it). With `own`
    // the class owns `manager` from now on and deletes it in destroy(); without, the caller
    // keeps it and must keep it alive while it is installed. Readers that hold the manager
    // before keep it: the module start-up and reload keep the managers they replace until
    // QZFMAlarmDefineModule::cleanup(). The manager handed back is the caller's, who may delete
    // it; it waits for a reload under way, which reads the live set.
    static QZFMAlarmFieldPropManager* instance(QZFMAlarmFieldPropManager* manager, bool own);
    // Deletes the installed manager if the class owns it.
    static void destroy();

    QZFMAlarmFieldPropManager();
    ~QZFMAlarmFieldPropManager();
    QZFMAlarmFieldPropManager(const QZFMAlarmFieldPropManager&) = delete;
    QZFMAlarmFieldPropManager& operator=(const QZFMAlarmFieldPropManager&) = delete;

    // Filling (the factory, before the manager is shared).
    // Room for `count` records in the list and both indexes, so that a build of known size
    // neither regrows the list nor rehashes the indexes as it goes.
    void reserve(size_t count);
    void pushPropList(QZFMAlarmFieldProp* prop);  // takes ownership
    // Hands over every record of `props` in their order, as one pushPropList each would, and
    // empties `props`; a build enters thousands at once faster this way. When the list or an
    // index cannot grow (std::bad_alloc), the manager is as it was and `props` still owns all.
    void pushPropList(std::vector<std::unique_ptr<QZFMAlarmFieldProp>>& props);
    void intExtGroupCount(int32_t count) { m_intExtGroupCount = count; }
    void strExtGroupCount(int32_t count) { m_strExtGroupCount = count; }
    void intExtSubGroupCountList(const CountList& counts) { m_intExtSubGroupCountList = counts; }
    void strExtSubGroupCountList(const CountList& counts) { m_strExtSubGroupCountList = counts; }
    void pushMsgPropMap(const PropMap& map) { m_msgPropMap = std::make_shared<const PropMap>(map); }
    void pushMsgPropMap(PropMap&& map) {
        m_msgPropMap = std::make_shared<const PropMap>(std::move(map));
    }
    void setMsgAllMduNames(const std::vector<std::string>& names) { m_allMduNames = names; }
    void setAlmLocInfoLimit(int32_t limit) { m_almLocInfoLimit = limit; }
    // Process-wide, shared by all managers.
    static void setAlmAppendInfoLimit(int32_t limit);
    static int32_t getAlmAppendInfoLimit();

    // Reading.
    QZFMAlarmFieldProp* getProp(const std::string& name) const;
    // getProp without the trace of a miss: for callers to whom a missing name is no error.
    QZFMAlarmFieldProp* findProp(const std::string& name) const;
    QZFMAlarmFieldProp* getPropByDbName(const std::string& dbName) const;
    QZFMAlarmFieldProp* getProp(int32_t type, int32_t group, int32_t index) const;
    int32_t getPropCount() const { return static_cast<int32_t>(m_table->list.size()); }
    // True when no two records share a name, so that every record of the list is the one its
    // name's lookup finds.
    bool namesAreUnique() const { return m_table->byName.size() == m_table->list.size(); }
    PropList::iterator begin() { return m_table->list.begin(); }
    PropList::iterator end() { return m_table->list.end(); }
    PropList::const_iterator begin() const { return m_table->list.begin(); }
    PropList::const_iterator end() const { return m_table->list.end(); }
    int32_t intExtGroupCount() const { return m_intExtGroupCount; }
    int32_t strExtGroupCount() const { return m_strExtGroupCount; }
    CountList& intExtSubGroupCountList() { return m_intExtSubGroupCountList; }
    CountList& strExtSubGroupCountList() { return m_strExtSubGroupCountList; }
    void popMsgPropMap(PropMap& map) const { map = *m_msgPropMap; }
    void getMsgAllMduNames(std::vector<std::string>& names) const { names = m_allMduNames; }
    int32_t getAlmLocInfoLimit() const { return m_almLocInfoLimit; }
    void getFieldNameByMapType(const std::string& tag, std::vector<std::string>& columns) const;

  private:
    friend class QZFMLiveDefinitions;  // start-up and reload keep what they replace
    friend class qzfm::RecordReuse;    // a reload's build lists the live set's records
    // instance(manager, own) as the slot does it, with nothing else to do (the public one has
    // the live definitions let go of the manager it hands back first).
    static QZFMAlarmFieldPropManager* install(QZFMAlarmFieldPropManager* manager, bool own);
    // instance(manager, true), telling whether the class owned the manager it hands back.
    static QZFMAlarmFieldPropManager* replaceInstance(QZFMAlarmFieldPropManager* manager,
                                                      bool& previousOwned);
    // The installed manager, or null: makes none.
    static QZFMAlarmFieldPropManager* installed();
    // What sharing with the manager before leaves to keep: the records that are new in this
    // one, the records of the one before that this one does not list, and whether the field
    // table and the module property map were shared.
    struct Sharing {
        std::vector<QZFMAlarmFieldProp*> fresh;
        std::vector<const QZFMAlarmFieldProp*> replaced;
        bool tableShared = false;
        bool moduleMapShared = false;
    };
    // An earlier record of the same content as the given one (a field's version that an
    // earlier set had), or null.
    typedef std::function<QZFMAlarmFieldProp*(const QZFMAlarmFieldProp&)> EarlierRecord;
    // Takes `before`'s record in place of each of this manager's that has the same content
    // (else one `earlier` gives), deleting its own, and `before`'s field table and module
    // property map when they then list the same; from then on the manager owns no record (the
    // records of `fresh` go to the caller). `before` may be null: every record is fresh.
    // std::bad_alloc leaves the manager as it was.
    Sharing shareWith(const QZFMAlarmFieldPropManager* before, const EarlierRecord& earlier);
    // The same for a manager a reload built with the records of `before` (qzfm::RecordReuse),
    // which owns none of its records: `fresh` are those the build made, and the field table and
    // module map are shared when the build took `before`'s.
    Sharing sharingWith(const QZFMAlarmFieldPropManager& before,
                        std::vector<QZFMAlarmFieldProp*> fresh) const;
    // After shareWith: takes `other`'s field table, and its module map when equal, if it
    // lists the same records in the same order. True when it did.
    bool shareTableWith(const QZFMAlarmFieldPropManager& other);
    // A hash of the records the field list holds, in order (which records, not what they say).
    uint64_t listHash() const;
    // Whether two records define the same field alike (every attribute).
    static bool sameRecord(const QZFMAlarmFieldProp& a, const QZFMAlarmFieldProp& b);
    // Bytes the manager holds beyond what it shares: the object, its counts and names, and the
    // field table and module map unless `sharing` says they are shared. Records not counted.
    size_t ownBytes(bool tableShared, bool moduleMapShared) const;

    // An open-addressing hash table of record pointers, each entry with the hash of its key
    // (the keys themselves are the records' own fields): a build enters a record without an
    // allocation, and a lookup reads one entry array instead of chasing nodes. At most two
    // thirds full, so that probes stay short. What a key is, and when two are the same, is the
    // caller's (QZFMAlarmFieldPropManager.cpp); the lowest bit of a hash is not looked at, so
    // the caller may keep a flag of the entry there.
    class PropIndex {
      public:
        struct Entry {
            uint64_t hash;
            QZFMAlarmFieldProp* prop;  // null: a free entry
        };
        // Room for `count` entries without regrowing.
        void reserve(size_t count);
        // The entry of the key with `hash` for which `same(entry)` holds, else the free entry
        // where that key goes. Room for one more must have been made (reserve).
        template <typename Same>
        Entry& slotFor(uint64_t hash, Same same);
        template <typename Same>
        QZFMAlarmFieldProp* find(uint64_t hash, Same same) const;
        void taken() { ++m_used; }  // a free entry returned by slotFor was filled
        // Asks for the memory of the entry where a probe for `hash` starts.
        void prefetch(uint64_t hash) const {
            if (!m_entries.empty())
                __builtin_prefetch(&m_entries[(hash >> 1) & (m_entries.size() - 1)]);
        }
        size_t size() const { return m_used; }
        size_t capacity() const { return m_entries.size(); }
        // Puts the record `replace` gives for each entry's record in its place (same keys).
        template <typename Replace>
        void replaceRecords(Replace replace) {
            for (Entry& entry : m_entries)
                if (entry.prop != nullptr) entry.prop = replace(entry.prop);
        }

      private:
        std::vector<Entry> m_entries;
        size_t m_used = 0;
    };

    // The hashes under which a record enters the three indexes, its slot, and its column key
    // when that is the upper-cased dbName: all that entering needs of the record unless a hash
    // matches, so that it does not read the record again (long out of the cache in a build).
    struct Keys {
        uint64_t name;
        uint64_t column;
        uint64_t slot;
        int32_t type;
        int32_t group;
        int32_t index;
        bool upperColumn;
        std::string upper;
    };
    static Keys keysOf(const QZFMAlarmFieldProp& prop);
    void prefetch(const Keys& keys) const;
    void reserveIndexes(size_t count);
    void enter(QZFMAlarmFieldProp* prop, const Keys& keys);  // room made first: cannot throw
    // pushPropList of records held by owning pointers of type `Owned` (release() hands one
    // over): std::unique_ptr, or the build's qzfm::RecordPtr of records it made.
    template <typename Owned>
    void takeRecords(std::vector<Owned>& props);
    // Enters the records of the list from `first` on into the indexes, whose room was made;
    // `keys` are theirs, in list order. Cannot throw.
    void enterListed(size_t first, const std::vector<Keys>& keys);
    // The lookup by name of a view.
    QZFMAlarmFieldProp* findByName(std::string_view name) const;

    // The field list and its three indexes: shared with a later manager of the same records.
    struct FieldTable {
        PropList list;
        PropIndex byName;    // the record handed over last wins
        PropIndex byColumn;  // by column key; the last wins
        PropIndex bySlot;    // by (type, group, index); the first in list order wins
    };

    std::shared_ptr<FieldTable> m_table;  // never null; changed only while not shared
    bool m_ownsRecords = true;
    int32_t m_intExtGroupCount;
    int32_t m_strExtGroupCount;
    CountList m_intExtSubGroupCountList;
    CountList m_strExtSubGroupCountList;
    std::shared_ptr<const PropMap> m_msgPropMap;  // never null
    std::vector<std::string> m_allMduNames;
    int32_t m_almLocInfoLimit;
};

#endif
