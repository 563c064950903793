// kORTtext: the text helpers the stand-ins share: ASCII letter case (only a to z and A to Z
// change), C white space, and trimming it. Header only and not installed: the stand-ins' own
// helper, which neither the library nor a user of it includes (the library has its own).
// Splitting is kORTUtils::split (utils/KortUtils.h); plain SQL identifiers are the fault
// database's rule (fmdb/api/SqlIdentifier.h). Pure functions, nothing throws.
#ifndef KORT_PLATFORM_UTILS_KORTTEXT_H
#define KORT_PLATFORM_UTILS_KORTTEXT_H

#include <string>
#include <string_view>

namespace kORTtext {

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string lowerAscii(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

inline std::string upperAscii(std::string text) {
    for (char& c : text) c = asciiUpper(c);
    return text;
}

// Space, tab, line feed, vertical tab, form feed, carriage return: white space as the "C"
// locale's isspace sees it.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without the white space at either end, viewed in place.
inline std::string_view trimSpace(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) ++begin;
    size_t end = text.size();
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace kORTtext

#endif
