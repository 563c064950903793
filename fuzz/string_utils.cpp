// Fuzz target: Trim, QZFMAlarmDefineUtil::ConvertUpper and kORTUtils::split.
//
// Properties, beyond the sanitizers:
// - Trim: -1 exactly for the empty text; the result has no blank (space, tab, CR, LF) at either
//   end and is a piece of the input, with only blanks cut away around it.
// - ConvertUpper: keeps the length, changes only the bytes a to z, in place as well.
// - split: the pieces joined with the separator give the input back; no piece holds the
//   separator.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldCfgReader.h"
#include "utils/KortUtils.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void checkTrim(const std::string& input) {
    std::string text = input;
    const long rc = Trim(text);
    if (rc != (input.empty() ? -1 : 0)) __builtin_trap();
    if (!text.empty() && (isBlank(text.front()) || isBlank(text.back()))) __builtin_trap();
    const std::string::size_type at = input.find(text);
    if (at == std::string::npos) __builtin_trap();
    for (std::string::size_type i = 0; i < input.size(); ++i)
        if ((i < at || i >= at + text.size()) && !isBlank(input[i])) __builtin_trap();
}

void checkConvertUpper(const std::string& input) {
    std::string upper = "previous content that is longer than most inputs";
    QZFMAlarmDefineUtil::ConvertUpper(input, upper);
    if (upper.size() != input.size()) __builtin_trap();
    for (std::string::size_type i = 0; i < input.size(); ++i) {
        const char c = input[i];
        const char want = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper[i] != want) __builtin_trap();
    }
    std::string same = input;
    QZFMAlarmDefineUtil::ConvertUpper(same, same);
    if (same != upper) __builtin_trap();
}

void checkSplit(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    kORTUtils::split(text, separator, parts);
    if (parts.empty()) __builtin_trap();
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!separator.empty() && parts[i].find(separator) != std::string::npos) __builtin_trap();
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    if (joined != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    alarmdef_fuzz::quietTrace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string separator = in.ConsumeRandomLengthString(4);
    if (in.ConsumeBool()) separator = ";";  // the separator the library uses
    const std::string text = in.ConsumeRemainingBytesAsString();
    checkTrim(text);
    checkConvertUpper(text);
    checkSplit(text, separator);
    return 0;
}
