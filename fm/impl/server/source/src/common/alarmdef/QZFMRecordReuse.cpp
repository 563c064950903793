#include "QZFMRecordReuse.h"

#include <algorithm>

#include "QZFMAlarmFieldPropManager.h"

namespace qzfm {

QZFMAlarmFieldProp* RecordReuse::liveRecord(std::string_view name, size_t position) const {
    const QZFMAlarmFieldPropManager::PropList& list = m_live.m_table->list;
    if (position < list.size()) {
        QZFMAlarmFieldProp* there = list[position];
        if (there != nullptr && there->name == name) return there;
    }
    return m_live.findByName(name);
}

void RecordReuse::handOverMade(std::vector<RecordPtr>& records,
                               QZFMAlarmFieldPropManager& manager) {
    manager.takeRecords(records);
}

void RecordReuse::prepare(QZFMAlarmFieldPropManager& manager) { manager.m_ownsRecords = false; }

void RecordReuse::handOver(std::vector<RecordPtr>& records, QZFMAlarmFieldPropManager& manager) {
    // Everything that can fail comes first; then the records pass, and nothing throws.
    QZFMAlarmFieldPropManager::PropList& list = manager.m_table->list;
    list.reserve(list.size() + records.size());
    size_t made = 0;
    for (const RecordPtr& record : records)
        if (record.get_deleter().owned) ++made;
    m_fresh.reserve(m_fresh.size() + made);
    for (RecordPtr& record : records) {
        list.push_back(record.get());
        const bool owned = record.get_deleter().owned;
        QZFMAlarmFieldProp* prop = record.release();
        if (owned) m_fresh.emplace_back(prop);
    }
    records.clear();
}

void RecordReuse::finish(QZFMAlarmFieldPropManager& manager) const {
    // A reload that changes no record (defaults, tables, the layout only) lists the live
    // set's records in the live order: its table is the live one, and nothing is indexed.
    if (manager.m_table->list == m_live.m_table->list) {
        manager.m_table = m_live.m_table;
    } else {
        QZFMAlarmFieldPropManager::PropList& list = manager.m_table->list;
        manager.reserveIndexes(list.size());
        std::vector<QZFMAlarmFieldPropManager::Keys> keys;
        keys.reserve(list.size());
        for (const QZFMAlarmFieldProp* prop : list) keys.push_back(manager.keysOf(*prop));
        manager.enterListed(0, keys);
    }
    // A build's module map has its records' names for keys, so the same records in the same
    // order are the same map.
    const QZFMAlarmFieldPropManager::PropMap& made = *manager.m_msgPropMap;
    const QZFMAlarmFieldPropManager::PropMap& live = *m_live.m_msgPropMap;
    if (made.size() == live.size() &&
        std::equal(made.begin(), made.end(), live.begin(),
                   [](const auto& a, const auto& b) { return a.second == b.second; }))
        manager.m_msgPropMap = m_live.m_msgPropMap;
}

}  // namespace qzfm
