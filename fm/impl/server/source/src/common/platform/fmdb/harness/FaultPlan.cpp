/*
 * Decides, call by call, whether a named operation should fail. Faults come in through add() or as
 * text through parse(); enter() then counts each call of an operation and looks for an entry that
 * fits the new count. Entries and counts share one mutex, and clear() empties both, so numbering
 * starts again at 1.
 */
#include "fmdb/harness/FaultPlan.h"

#include <cstdlib>

#include "fmdb/base/SAException.h"

namespace kORTfmdb {

namespace {

bool parseInt(const std::string& text, int* value) {
    // For an empty text strtol leaves `end` at the terminator, which would pass as 0. With 12x it
    // stops at the x, and the text is refused.
    if (text.empty()) return false;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Empty parts are kept: "a,,b" gives three, and an empty text gives one, which is why parse()
// refuses an empty plan.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

FaultPlan& FaultPlan::instance() {
    static FaultPlan* plan = new FaultPlan();  // process lifetime
    return *plan;
}

void FaultPlan::add(const std::string& operation, int nth, Action action, int code, bool repeat) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(Entry{operation, nth, action, code, repeat});
}

bool FaultPlan::parse(const std::string& text, std::string* error) {
    std::vector<Entry> parsed;
    for (const std::string& item : splitAt(text, ',')) {
        std::vector<std::string> parts = splitAt(item, ':');
        Entry e{"", 0, Action::None, result::kFailure, false};
        bool ok = parts.size() == 3 && !parts[0].empty();
        if (ok) {
            e.operation = parts[0];
            std::string count = parts[1];
            // "3+" becomes nth 3 with repeat; a lone "+" leaves an empty count, which parseInt()
            // refuses.
            if (!count.empty() && count.back() == '+') {
                e.repeat = true;
                count.pop_back();
            }
            ok = parseInt(count, &e.nth) && e.nth >= 1;
        }
        if (ok) {
            const std::string& action = parts[2];
            if (action == "throw") {
                e.action = Action::Throw;
            } else if (action == "closed") {
                e.action = Action::CloseConnection;
            } else if (action == "fail") {
                e.action = Action::Fail;
            } else if (action.compare(0, 5, "fail=") == 0) {
                e.action = Action::Fail;
                // A plain "fail" keeps the result::kFailure set above; "fail=" without a number is
                // refused.
                ok = parseInt(action.substr(5), &e.code);
            } else {
                ok = false;
            }
        }
        if (!ok) {
            if (error != nullptr)
                *error = "bad fault \"" + item + "\" (want op:n[+]:throw|fail[=code]|closed)";
            return false;
        }
        parsed.push_back(e);
    }
    // Reached only when every item was good, so a bad last item adds none of those before it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.insert(m_entries.end(), parsed.begin(), parsed.end());
    return true;
}

void FaultPlan::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_calls.clear();
}

int FaultPlan::calls(const std::string& operation) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(operation);
    // find() rather than [], so that asking about an operation does not create a count for it.
    return it == m_calls.end() ? 0 : it->second;
}

FaultPlan::Fault FaultPlan::enter(const char* operation) {
    Fault fault;
    int call = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        call = ++m_calls[operation];
        for (const Entry& e : m_entries) {
            // With nth 2 a plain entry hits call 2 only, and a repeating one hits 2, 3, 4 and so
            // on. The first entry that fits wins, in the order they were added.
            if (e.operation == operation && (call == e.nth || (e.repeat && call > e.nth))) {
                fault.action = e.action;
                fault.code = e.code;
                break;
            }
        }
    }
    if (fault.action == Action::Throw) {
        throw SAException(std::string("fault plan: ") + operation + " call " +
                          std::to_string(call));
    }
    return fault;
}

}  // namespace kORTfmdb
