// JsonLines: the input loop of the commands that read one JSON object per line (`key`,
// `rekey`) and answer each with one JSON line.
//
// A line that is not a JSON object, or whose members have the wrong type, unknown names or
// values out of range, is answered with {"error":"line N: ..."} and the loop goes on; blank
// lines are skipped. Nothing of a refused line reaches the library.
#ifndef ALARMDEF_TOOL_JSONLINES_H
#define ALARMDEF_TOOL_JSONLINES_H

#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace alarmdef_tool {

// A refused input line; the message says which member and why.
class InputError : public std::runtime_error {
  public:
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

// Reads the members of one input object. Every member is optional (0 or the empty text when
// absent); a member the command does not know is refused, so that a misspelt name does not
// silently become a default. The object must outlive the reader.
class JsonObjectReader {
  public:
    JsonObjectReader(const nlohmann::json& object, std::initializer_list<const char*> known);

    int32_t int32(const char* name) const {
        return static_cast<int32_t>(integer(name, INT32_MIN, INT32_MAX));
    }
    // An integer in [min, max].
    int64_t integer(const char* name, int64_t min, int64_t max) const;
    std::string text(const char* name) const;

  private:
    const nlohmann::json& m_object;
};

// Turns one input object into its answer; throws InputError to refuse it.
using LineHandler = std::function<nlohmann::ordered_json(const nlohmann::json& object)>;

// Answers every line of `in` on `out`, one line each, in order.
void processJsonLines(std::istream& in, std::ostream& out, const LineHandler& handler);

}  // namespace alarmdef_tool

#endif
