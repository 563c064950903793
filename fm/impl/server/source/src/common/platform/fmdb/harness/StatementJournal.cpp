/*
 * Keeps a bounded queue of journal entries for the whole process: new entries go in at the back,
 * the oldest fall off the front, and readers get copies made under the mutex. The dry-run switch
 * is an atomic outside that lock, and recognising schema statements touches no shared state.
 */
#include "fmdb/harness/StatementJournal.h"

#include <cctype>

namespace kORTfmdb {

StatementJournal& StatementJournal::instance() {
    // Never deleted, so destructors that run at process exit can still use it.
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
    // Zero becomes 1, so the latest entry is still kept.
    m_capacity = capacity == 0 ? 1 : capacity;
    while (m_entries.size() > m_capacity) m_entries.pop_front();
}

bool StatementJournal::changesSchema(const std::string& sql) {
    size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i])));
        ++i;
    }
    // Whole words are compared: " DROP TABLE t" yields "drop" and matches, "created" does not.
    return word == "alter" || word == "create" || word == "drop" || word == "dump";
}

}  // namespace kORTfmdb
