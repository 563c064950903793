/*
 * Holds the journaled entries in a deque behind one mutex; readers get copies, so they can go
 * through a result while other threads keep recording.
 */
#include "fmdb/harness/StatementJournal.h"

namespace kORTfmdb {

StatementJournal& StatementJournal::instance() {
    // Never deleted, so a statement recorded while static objects are being destroyed still finds
    // a live journal.
    static StatementJournal* journal = new StatementJournal();  // process lifetime
    return *journal;
}

void StatementJournal::record(JournalEntry entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > m_capacity) m_entries.pop_front();
}

std::vector<JournalEntry> StatementJournal::entries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<JournalEntry>(m_entries.begin(), m_entries.end());
}

std::vector<std::string> StatementJournal::statements() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> texts;
    texts.reserve(m_entries.size());
    for (const JournalEntry& e : m_entries) texts.push_back(e.statement);
    return texts;
}

void StatementJournal::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

void StatementJournal::setCapacity(size_t capacity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A capacity of 0 becomes 1, so the latest entry is kept; going from five entries to capacity
    // 2 drops the three oldest.
    m_capacity = capacity == 0 ? 1 : capacity;
    while (m_entries.size() > m_capacity) m_entries.pop_front();
}

}  // namespace kORTfmdb
