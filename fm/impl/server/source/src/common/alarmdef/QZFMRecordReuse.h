// qzfm::RecordReuse: the records a reload's build takes from the sets the process already
// holds instead of making them anew. A field record is immutable once published and kept until
// the clean-up, so a field whose parameters read as a record the process holds (the live set's
// record of that name, or an earlier set's) can be that record: the reader compares a field's
// parameters with the candidates before it makes one (qzfm::readFieldRecord), with the same
// reading and the same traces, so that every check of the build runs on the same values.
//
// The build holds its records as RecordPtr: a taken record is not the build's to delete, a
// made one is until the set is published. Its manager owns no record: handOver lists them
// and keeps the made ones here (fresh), finish enters them into the indexes, or takes the live
// manager's field table and module map when the build lists the very same records. The live
// manager and the earlier records outlive the reuse (the reload's lock); no lock of its own.
// Internal (not installed).
#ifndef QZFM_ALARMDEF_QZFMRECORDREUSE_H
#define QZFM_ALARMDEF_QZFMRECORDREUSE_H

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QZFMAlarmFieldProp.h"

class QZFMAlarmFieldPropManager;

namespace qzfm {

// Deletes a record the build made, never one it took from a set the process holds.
struct RecordDeleter {
    bool owned = true;
    void operator()(QZFMAlarmFieldProp* prop) const {
        if (owned) delete prop;
    }
};
typedef std::unique_ptr<QZFMAlarmFieldProp, RecordDeleter> RecordPtr;

// The records that left the live set, by name (QZFMLiveDefinitions keeps them).
typedef std::unordered_multimap<std::string_view, QZFMAlarmFieldProp*> EarlierRecords;

class RecordReuse {
  public:
    // `earlier` may be null.
    RecordReuse(const QZFMAlarmFieldPropManager& live, const EarlierRecords* earlier)
        : m_live(live), m_earlier(earlier) {}
    RecordReuse(const RecordReuse&) = delete;
    RecordReuse& operator=(const RecordReuse&) = delete;

    // The first record for which `matches(record)` holds among those that may stand for the
    // field `name`: the live set's (its list's record at `position` when it has that name: the
    // main file's fields are listed first, in file order; else the one its lookup finds), then
    // the earlier ones of that name. Null when none does.
    template <typename Matches>
    QZFMAlarmFieldProp* find(std::string_view name, size_t position, Matches matches) const {
        if (QZFMAlarmFieldProp* live = liveRecord(name, position))
            if (matches(*live)) return live;
        if (m_earlier == nullptr) return nullptr;
        const auto range = m_earlier->equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            if (matches(*it->second)) return it->second;
        return nullptr;
    }
    static constexpr size_t kNoPosition = static_cast<size_t>(-1);

    // A build without reuse, which made every record of `records`: the manager takes them
    // (pushPropList). `records` is emptied.
    static void handOverMade(std::vector<RecordPtr>& records, QZFMAlarmFieldPropManager& manager);
    // Makes `manager` (new, empty) one that owns none of its records.
    static void prepare(QZFMAlarmFieldPropManager& manager);
    // Appends `records` to the manager's list, in their order, keeping the ones the build made;
    // `records` is emptied. std::bad_alloc leaves the manager and `records` as they were.
    void handOver(std::vector<RecordPtr>& records, QZFMAlarmFieldPropManager& manager);
    // Once every record is handed over: the manager's indexes, or the live manager's field
    // table (and module map) when it lists the same records. std::bad_alloc passes.
    void finish(QZFMAlarmFieldPropManager& manager) const;

    const QZFMAlarmFieldPropManager& live() const { return m_live; }
    // The records the build made, in the order they were handed over.
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>>& fresh() { return m_fresh; }

  private:
    QZFMAlarmFieldProp* liveRecord(std::string_view name, size_t position) const;

    const QZFMAlarmFieldPropManager& m_live;
    const EarlierRecords* m_earlier;
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> m_fresh;
};

}  // namespace qzfm

#endif
