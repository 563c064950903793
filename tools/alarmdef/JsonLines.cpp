/*
 * Answers a stream of JSON lines, one line out for each non-blank line in. processJsonLines parses
 * a line and passes it to the handler, which can use JsonObjectReader to check and read the
 * members. Bad input is raised as InputError and becomes an "error" answer, so one faulty line
 * does not end the run.
 */
#include "JsonLines.h"

#include <istream>
#include <ostream>

namespace alarmdef_tool {

namespace {

bool isBlank(const std::string& line) {
    // Counting \r as blank lets an empty line with a CRLF ending be skipped.
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

void writeLine(std::ostream& out, const nlohmann::ordered_json& value) {
    // Keys are cut at a byte count and may end inside a UTF-8 sequence; such bytes are
    // written as U+FFFD rather than failing the whole line.
    out << value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

// The parser's message without its "[json.exception.parse_error.N] " prefix.
std::string withoutId(const nlohmann::json::exception& e) {
    std::string message = e.what();
    std::string::size_type end = message.find("] ");
    return end == std::string::npos ? message : message.substr(end + 2);
}

}  // namespace

JsonObjectReader::JsonObjectReader(const nlohmann::json& object,
                                   std::initializer_list<const char*> known)
    : m_object(object) {
    if (!object.is_object()) throw InputError("not a JSON object");
    for (const auto& member : object.items()) {
        bool found = false;
        for (const char* name : known) found = found || member.key() == name;
        // A misspelt member is refused here; otherwise the readers below would take it as absent
        // and return their default.
        if (!found) throw InputError("unknown member \"" + member.key() + "\"");
    }
}

int64_t JsonObjectReader::integer(const char* name, int64_t min, int64_t max) const {
    auto it = m_object.find(name);
    // An absent member gives 0 without a range check.
    if (it == m_object.end()) return 0;
    const std::string range = "\"" + std::string(name) + "\" must be an integer from " +
                              std::to_string(min) + " to " + std::to_string(max);
    // The parser stores non-negative integers as unsigned. Comparing them as uint64_t keeps
    // 18446744073709551615 from turning into -1, and the max < 0 test keeps a negative limit from
    // being cast to a huge one.
    if (it->is_number_unsigned()) {
        uint64_t value = it->get<uint64_t>();
        if (max < 0 || value > static_cast<uint64_t>(max)) throw InputError(range);
        return static_cast<int64_t>(value);
    }
    // Fractions are refused, even 1.0.
    if (!it->is_number_integer()) throw InputError(range);
    int64_t value = it->get<int64_t>();
    if (value < min || value > max) throw InputError(range);
    return value;
}

std::string JsonObjectReader::text(const char* name) const {
    auto it = m_object.find(name);
    // Absent and "" look the same to the caller.
    if (it == m_object.end()) return std::string();
    if (!it->is_string()) throw InputError("\"" + std::string(name) + "\" must be a string");
    return it->get<std::string>();
}

void processJsonLines(std::istream& in, std::ostream& out, const LineHandler& handler) {
    std::string line;
    // Blank lines are counted too, so error numbers match the input's lines.
    for (long number = 1; std::getline(in, line); ++number) {
        if (isBlank(line)) continue;
        nlohmann::ordered_json answer;
        try {
            answer = handler(nlohmann::json::parse(line));
        } catch (const nlohmann::json::parse_error& e) {
            answer = {{"error", "line " + std::to_string(number) + ": not JSON: " + withoutId(e)}};
        } catch (const InputError& e) {
            answer = {{"error", "line " + std::to_string(number) + ": " + e.what()}};
        }
        writeLine(out, answer);
        // Flushed per line so that a program waiting for this answer before sending more does not
        // stall.
        out.flush();
    }
}

}  // namespace alarmdef_tool
