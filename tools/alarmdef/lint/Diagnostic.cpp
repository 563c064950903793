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
    const std::string* lastFile = nullptr;  // findings come in runs of one file
    size_t lastRank = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const std::string& file = m_items[i].file;
        if (lastFile == nullptr || *lastFile != file) {
            const auto it = rank.find(file);
            lastRank = it == rank.end() ? fileOrder.size() : it->second;
            lastFile = &file;
        }
        // The order made: the range made first, then the others as they stand.
        size_t made = i;
        if (i >= madeFirstBegin && i < madeFirstEnd)
            made = i - madeFirstBegin;
        else if (i < madeFirstBegin)
            made = madeFirst + i;
        keys.push_back(Key{lastRank, m_items[i].line, m_items[i].column, made, i});
    }
    const auto before = [](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.line != b.line) return a.line < b.line;
        if (a.column != b.column) return a.column < b.column;
        return a.made < b.made;
    };
    // Each file's findings mostly come in the order of its text already: a list in order is
    // left as it is (the order is total, so it is the sorted one).
    if (std::is_sorted(keys.begin(), keys.end(), before)) return;
    std::sort(keys.begin(), keys.end(), before);
    // Each diagnostic moved to its place in the list itself, one cycle of the order at a time
    // (no second list of tens of thousands); keys[p].index == p marks place p as done.
    for (size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].index == start) continue;
        Diagnostic held = std::move(m_items[start]);
        size_t place = start;
        while (keys[place].index != start) {
            const size_t from = keys[place].index;
            m_items[place] = std::move(m_items[from]);
            keys[place].index = place;
            place = from;
        }
        m_items[place] = std::move(held);
        keys[place].index = place;
    }
}

}  // namespace alarmdef_lint
