// kORTtext: the text helpers the stand-ins share: ASCII letter case (only a to z and A to Z
// change), C white space, and trimming it; the one FNV-1a byte hash of the code base, which
// the library's own text helpers (QZFMText.h) take from here; and the edit distance behind every
// "did you mean". Header only and not installed.
// Splitting is kORTUtils::split (utils/KortUtils.h); plain SQL identifiers are the fault
// database's rule (fmdb/base/SqlIdentifier.h). Pure functions, nothing throws.
#ifndef KORT_PLATFORM_UTILS_KORTTEXT_H
#define KORT_PLATFORM_UTILS_KORTTEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

enum class LetterCase { kExact, kIgnoreAscii };

// Insertions, deletions and substitutions that turn `a` into `b`, letters compared as `letters`
// says. Names are short and compared by the thousand: their row stays on the stack.
inline size_t editDistance(std::string_view a, std::string_view b,
                           LetterCase letters = LetterCase::kExact) {
    size_t shortRow[64];
    std::vector<size_t> longRow;
    size_t* row = shortRow;
    if (b.size() + 1 > sizeof shortRow / sizeof shortRow[0]) {
        longRow.resize(b.size() + 1);
        row = longRow.data();
    }
    const auto same = [letters](char x, char y) {
        return letters == LetterCase::kIgnoreAscii ? asciiLower(x) == asciiLower(y) : x == y;
    };
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace kORTtext

#endif
