// The library's text helpers: ASCII letter case (only a to z and A to Z change, whatever the
// process locale says), trimming blanks, the plain-identifier rule for names written into
// statement texts, the byte and name hashes, and the edit distance behind every "did you
// mean" (the tool's linter takes it from here too). Internal (not installed); the library
// takes no text helper from its platform but FMTrim and split. Pure functions, nothing throws.
#ifndef QZFM_ALARMDEF_QZFMTEXT_H
#define QZFM_ALARMDEF_QZFMTEXT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace qzfm {

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Column names are compared as the database products compare them: without regard to case.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// FNV-1a, 64 bits: the library's one byte hash, the same on every run and platform. `hash`
// continues an earlier one.
inline constexpr uint64_t kFnv1aOffset = 14695981039346656037ULL;
inline uint64_t fnv1aStep(uint64_t hash, unsigned char byte) {
    return (hash ^ byte) * 1099511628211ULL;
}
inline uint64_t fnv1a(std::string_view bytes, uint64_t hash = kFnv1aOffset) {
    for (char c : bytes) hash = fnv1aStep(hash, static_cast<unsigned char>(c));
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

// A hash that agrees with equalsIgnoringCase (FNV-1a over the lower-cased bytes), computed on
// the caller's text without a lower-case copy.
inline size_t hashIgnoringCase(std::string_view text) {
    uint64_t hash = kFnv1aOffset;
    for (char c : text) hash = fnv1aStep(hash, static_cast<unsigned char>(asciiLower(c)));
    return static_cast<size_t>(hash);
}

// The hash of a name in the in-memory indexes of a build and of a manager: eight bytes at a
// time, each step mixed by a multiplication, the whole by splitmix64's finaliser, so that every
// bit of the result depends on every byte and any range of its bits can pick a slot. Names are
// tens of thousands of short words, where a byte-wise hash costs more than the probe. Not for
// content hashes (QZFMDefinitionSet's, which read whole files at memory speed).
inline uint64_t nameHash(std::string_view text) {
    uint64_t hash = 0x9e3779b97f4a7c15ULL ^ text.size();
    auto step = [&hash](uint64_t word) {
        hash = (hash ^ word) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 29;
    };
    const char* p = text.data();
    const size_t size = text.size();
    if (size >= 8) {
        uint64_t word;
        for (size_t at = 0; at + 8 <= size; at += 8) {
            std::memcpy(&word, p + at, 8);
            step(word);
        }
        if (size % 8 != 0) {  // the last eight bytes, overlapping the word before
            std::memcpy(&word, p + size - 8, 8);
            step(word);
        }
    } else if (size > 0) {
        uint64_t word = 0;
        for (size_t i = 0; i < size; ++i)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        step(word);
    }
    hash ^= hash >> 30;
    hash *= 0xbf58476d1ce4e5b9ULL;
    hash ^= hash >> 27;
    hash *= 0x94d049bb133111ebULL;
    return hash ^ (hash >> 31);
}

inline bool beginsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The blanks of a definition value: space, tab, carriage return, line feed.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `text` without the blanks at either end, viewed in place.
inline std::string_view trimBlanks(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) ++begin;
    size_t end = text.size();
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Names are pasted into statement texts, so only names that cannot change what a statement
// does are accepted: a letter or '_', then letters, digits, '_', '$' or '#', at most 128
// characters; no quotes, blanks, separators or comment marks.
inline bool isPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    if (!isAsciiLetter(name[0]) && name[0] != '_') return false;
    for (char c : name)
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_' && c != '$' && c != '#') return false;
    return true;
}

// A table name may carry one owner prefix ("owner.table").
inline bool isPlainTableName(std::string_view name) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return isPlainIdentifier(name);
    return isPlainIdentifier(name.substr(0, dot)) && isPlainIdentifier(name.substr(dot + 1));
}

}  // namespace qzfm

#endif
