#include "lint/JsonWriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "lint/BlockWriter.h"

namespace alarmdef_lint {

namespace {

// Written out once this much is buffered: a report of 100,000 findings never sits in memory.
const size_t kFlushAt = 1 << 16;

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// How many continuation bytes follow the lead byte `c`, and the range the first of them must
// lie in (UTF-8's well-formed sequences: no overlong forms, no surrogates, nothing above
// U+10FFFF); -1 for a byte that cannot begin a sequence.
int continuationBytes(unsigned char c, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (c < 0x80) return 0;
    if (c >= 0xC2 && c <= 0xDF) return 1;
    if (c >= 0xE0 && c <= 0xEF) {
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
        return 2;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
        return 3;
    }
    return -1;
}

void appendEscaped(unsigned char c, std::string& out) {
    static const char* const hex = "0123456789abcdef";
    switch (c) {
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    if (c <= 0x1F) {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
        return;
    }
    out += static_cast<char>(c);
}

// True for a byte that stands for itself in a JSON text: no escape, no UTF-8 sequence.
bool isPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The end of the run of plain bytes from `i`: eight bytes at a time while they are all plain
// (a report's texts are mostly plain ASCII), then byte by byte.
size_t plainRunEnd(std::string_view value, size_t i) {
    const uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t kHigh = 0x8080808080808080ull;
    // Bit 7 of a byte set where the byte of `word` is 0 (exact for "any": a borrow only
    // marks bytes above a zero one).
    auto zeroBytes = [&](uint64_t word) { return (word - kOnes) & ~word & kHigh; };
    for (; i + 8 <= value.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, value.data() + i, sizeof word);
        const uint64_t below20 = (word - 0x20 * kOnes) & ~word & kHigh;
        if ((word & kHigh) != 0 || below20 != 0 || zeroBytes(word ^ ('"' * kOnes)) != 0 ||
            zeroBytes(word ^ ('\\' * kOnes)) != 0)
            break;
    }
    while (i < value.size() && isPlain(static_cast<unsigned char>(value[i]))) ++i;
    return i;
}

}  // namespace

void JsonWriter::appendQuoted(std::string_view value, std::string& out) {
    out += '"';
    size_t i = 0;
    while (i < value.size()) {
        // Most texts are plain ASCII: their runs are copied whole.
        const size_t plain = plainRunEnd(value, i);
        if (plain > i) {
            out.append(value.data() + i, plain - i);
            i = plain;
            continue;
        }
        const auto c = static_cast<unsigned char>(value[i]);
        unsigned char low = 0;
        unsigned char high = 0;
        const int more = continuationBytes(c, low, high);
        if (more == 0) {
            appendEscaped(c, out);
            ++i;
            continue;
        }
        if (more < 0) {  // a byte no sequence begins with: replaced, and passed over
            out += kReplacement;
            ++i;
            continue;
        }
        // A sequence is written whole or replaced up to the byte that breaks it, which is
        // read again as the start of what follows.
        size_t next = i + 1;
        bool whole = true;
        for (int k = 0; k < more; ++k, ++next) {
            const unsigned char first = k == 0 ? low : 0x80;
            const unsigned char last = k == 0 ? high : 0xBF;
            if (next >= value.size() || static_cast<unsigned char>(value[next]) < first ||
                static_cast<unsigned char>(value[next]) > last) {
                whole = false;
                break;
            }
        }
        if (whole)
            out.append(value.data() + i, next - i);
        else
            out += kReplacement;
        i = next;
    }
    out += '"';
}

JsonWriter::JsonWriter(std::FILE* out) : m_out(out) {
    m_buffer.reserve(2 * kFlushAt);  // written out at kFlushAt: most of it never grows
}

JsonWriter::JsonWriter(const std::vector<Level>& levels, bool first)
    : m_out(nullptr), m_levels(levels) {
    m_levels.back().empty = first;
}

void JsonWriter::elements(size_t count, const ElementWriter& write) {
    if (count == 0) return;
    flush();
    const std::vector<Level> levels = m_levels;
    writeInBlocks(m_out, count, [&](size_t begin, size_t end, std::string& text) {
        JsonWriter part(levels, begin == 0 && levels.back().empty);
        part.m_buffer.swap(text);  // the block's storage, kept from block to block
        write(part, begin, end);
        part.m_buffer.swap(text);
    });
    m_levels.back().empty = false;
}

void JsonWriter::open(char bracket) {
    place();
    m_buffer += bracket;
    m_levels.push_back(Level{bracket == '{' ? '}' : ']', true});
}

void JsonWriter::end() {
    const Level level = m_levels.back();
    m_levels.pop_back();
    if (!level.empty) newLine();
    m_buffer += level.close;
    if (m_buffer.size() >= kFlushAt) flush();
}

void JsonWriter::place() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty()) return;
    Level& level = m_levels.back();
    if (!level.empty) m_buffer += ',';
    level.empty = false;
    newLine();
}

void JsonWriter::newLine() {
    // A line break and the indentation of the current depth, copied whole: a report's
    // findings are written a few levels deep, a line for each member.
    static const char kIndented[] = "\n                                ";
    const size_t indent = 2 * m_levels.size();
    if (indent + 1 < sizeof kIndented) {
        m_buffer.append(kIndented, indent + 1);
        return;
    }
    m_buffer += '\n';
    m_buffer.append(indent, ' ');
}

void JsonWriter::key(std::string_view name) {
    place();
    appendQuoted(name, m_buffer);
    m_buffer += ": ";
    m_afterKey = true;
}

void JsonWriter::text(std::string_view value) {
    place();
    appendQuoted(value, m_buffer);
    if (m_buffer.size() >= kFlushAt) flush();
}

void JsonWriter::text(std::initializer_list<std::string_view> parts) {
    m_scratch.clear();
    for (std::string_view part : parts) m_scratch.append(part.data(), part.size());
    text(m_scratch);
}

void JsonWriter::number(long long value) {
    place();
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.append(digits, static_cast<size_t>(written.ptr - digits));
}

void JsonWriter::boolean(bool value) {
    place();
    m_buffer += value ? "true" : "false";
}

void JsonWriter::finish() {
    m_buffer += '\n';
    flush();
    std::fflush(m_out);
}

void JsonWriter::flush() {
    if (m_out == nullptr) return;  // a part: its buffer is the block
    if (!m_buffer.empty()) std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
    m_buffer.clear();
}

}  // namespace alarmdef_lint
