// kORTtext: the text helpers the stand-ins share: ASCII letter case (only a to z and A to Z
// change), C white space, and trimming it; and the FNV-1a byte hash of their lock keys and
// generated names. The library keeps its own (QZFMText.h, also the edit distance behind every
// "did you mean"), as it runs on platforms without these. Header only and not installed.
// Splitting is kORTUtils::split (utils/KortUtils.h); plain SQL identifiers are the fault
// database's rule (fmdb/base/SqlIdentifier.h). Pure functions, nothing throws.
#ifndef KORT_PLATFORM_UTILS_KORTTEXT_H
#define KORT_PLATFORM_UTILS_KORTTEXT_H

#include <cstddef>
#include <cstdint>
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

// FNV-1a, 64 bits: a byte hash that is the same on every run, build and platform (lock keys,
// content hashes compared across processes). `hash` continues an earlier one.
inline constexpr std::uint64_t kFnv1a64Offset = 14695981039346656037ULL;
inline std::uint64_t fnv1a64Step(std::uint64_t hash, unsigned char byte) {
    return (hash ^ byte) * 1099511628211ULL;
}
inline std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = kFnv1a64Offset) {
    for (char c : bytes) hash = fnv1a64Step(hash, static_cast<unsigned char>(c));
    return hash;
}

// FNV-1a, 32 bits, where a generated name carries eight hex digits of it.
inline std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t hash = 2166136261U;
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    return hash;
}

}  // namespace kORTtext

#endif
