#include "lint/Diagnostic.h"

#include <algorithm>
#include <unordered_map>

namespace alarmdef_lint {

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            return "note";
    }
    return "error";
}

size_t DiagnosticList::count(Severity severity) const {
    return static_cast<size_t>(
        std::count_if(m_items.begin(), m_items.end(),
                      [&](const Diagnostic& d) { return d.severity == severity; }));
}

bool DiagnosticList::has(Rule rule) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const Diagnostic& d) { return d.rule == rule; });
}

void DiagnosticList::sortByPlace(const std::vector<std::string>& fileOrder, size_t madeFirstBegin,
                                 size_t madeFirstEnd) {
    std::unordered_map<std::string, size_t> rank;
    for (size_t i = 0; i < fileOrder.size(); ++i) rank.emplace(fileOrder[i], i);
    // Each diagnostic's place worked out once, then sorted by it (ties in the order made).
    struct Key {
        size_t rank;
        int line;
        int column;
        size_t made;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(m_items.size());
    const size_t madeFirst = madeFirstEnd - madeFirstBegin;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const auto it = rank.find(m_items[i].file);
        // The order made: the range made first, then the others as they stand.
        size_t made = i;
        if (i >= madeFirstBegin && i < madeFirstEnd)
            made = i - madeFirstBegin;
        else if (i < madeFirstBegin)
            made = madeFirst + i;
        keys.push_back(Key{it == rank.end() ? fileOrder.size() : it->second, m_items[i].line,
                           m_items[i].column, made, i});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.line != b.line) return a.line < b.line;
        if (a.column != b.column) return a.column < b.column;
        return a.made < b.made;
    });
    std::vector<Diagnostic> sorted;
    sorted.reserve(m_items.size());
    for (const Key& key : keys) sorted.push_back(std::move(m_items[key.index]));
    m_items.swap(sorted);
}

}  // namespace alarmdef_lint
