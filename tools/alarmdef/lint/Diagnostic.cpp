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

bool DiagnosticList::has(const std::string& rule) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const Diagnostic& d) { return d.rule == rule; });
}

void DiagnosticList::sortByPlace(const std::vector<std::string>& fileOrder) {
    std::unordered_map<std::string, size_t> rank;
    for (size_t i = 0; i < fileOrder.size(); ++i) rank.emplace(fileOrder[i], i);
    auto rankOf = [&](const std::string& file) {
        auto it = rank.find(file);
        return it == rank.end() ? fileOrder.size() : it->second;
    };
    std::stable_sort(m_items.begin(), m_items.end(), [&](const Diagnostic& a, const Diagnostic& b) {
        const size_t ra = rankOf(a.file);
        const size_t rb = rankOf(b.file);
        if (ra != rb) return ra < rb;
        if (a.line != b.line) return a.line < b.line;
        return a.column < b.column;
    });
}

}  // namespace alarmdef_lint
