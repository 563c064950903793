#include "config/ToolInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "config/Utf8FileLoader.h"

namespace kORTcommon {

bool readDefinitionText(const std::string& path, std::string* text, LoadFailure* failure) {
    return Utf8FileLoader::load(path, text, failure);
}

namespace {

// The characters in [p, end) of UTF-8 text: the bytes that are no continuation byte (10xxxxxx),
// eight at a time, since a line may hold a whole file (tens of thousands of findings on it).
size_t characters(const char* p, const char* end) {
    const uint64_t kHigh = 0x8080808080808080ull;
    size_t count = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        // Bit 7 of each byte set where the byte is 10xxxxxx.
        const uint64_t continuation = word & ~(word << 1) & kHigh;
        // Their number: the marks moved to bit 0 and summed into the top byte.
        count += 8 - static_cast<size_t>(((continuation >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; p < end; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

TextPositions::Position TextPositions::at(size_t offset) {
    if (offset > m_text.size()) offset = m_text.size();
    if (offset < m_cursor) {
        // Back to the start of the line the offset is on, and count from there.
        if (m_lineStarts.empty()) {
            m_lineStarts.push_back(0);
            for (size_t newline = m_text.find('\n'); newline != std::string::npos;
                 newline = m_text.find('\n', newline + 1))
                m_lineStarts.push_back(newline + 1);
        }
        const auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
        m_lineStart = *(next - 1);
        m_cursor = m_lineStart;
        m_position.line = static_cast<int>(next - m_lineStarts.begin());
        m_position.column = 1;
    }
    const char* const text = m_text.data();
    for (const char* p = text + m_cursor; p < text + offset;) {
        const void* newline = std::memchr(p, '\n', static_cast<size_t>(text + offset - p));
        if (newline == nullptr) {
            m_position.column += static_cast<int>(characters(p, text + offset));
            break;
        }
        ++m_position.line;
        m_position.column = 1;
        p = static_cast<const char*>(newline) + 1;
        m_lineStart = static_cast<size_t>(p - text);
    }
    m_cursor = offset;
    m_position.byteColumn = static_cast<int>(offset - m_lineStart) + 1;
    return m_position;
}

}  // namespace kORTcommon
