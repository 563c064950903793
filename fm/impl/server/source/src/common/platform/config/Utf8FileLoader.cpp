#include "config/Utf8FileLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "config/ConfigTrace.h"
#include "config/IconvConverter.h"
#include "utils/KortText.h"

namespace kORTcommon {

namespace {

// Owns one open file descriptor.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

using kORTtext::upperAscii;

// An encoding name as XML allows it: a letter, then letters, digits, '.', '_' or '-'. The name
// goes to iconv_open, which would read "//" suffixes as options (such as skipping bytes that do
// not convert), so nothing else may pass.
bool isEncodingName(const std::string& name) {
    if (name.empty() || name.size() > 64 || !isAsciiLetter(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '-';
    });
}

// Reads the encoding named by the XML declaration at the start of `text`. Returns false when
// there is a declaration that cannot be read; `*name` stays empty when there is no declaration
// or it names no encoding.
bool declaredEncoding(const std::string& text, std::string* name) {
    name->clear();
    if (text.size() < 6 || text.compare(0, 5, "<?xml") != 0 || !isXmlSpace(text[5])) return true;
    const size_t end = text.find("?>", 5);
    if (end == std::string::npos) return false;
    size_t pos = 5;
    auto skipSpace = [&] {
        while (pos < end && isXmlSpace(text[pos])) ++pos;
    };
    for (;;) {
        skipSpace();
        if (pos == end) return true;
        const size_t nameStart = pos;
        while (pos < end && isAsciiLetter(text[pos])) ++pos;
        if (pos == nameStart) return false;
        const std::string attribute = text.substr(nameStart, pos - nameStart);
        skipSpace();
        if (pos == end || text[pos] != '=') return false;
        ++pos;
        skipSpace();
        if (pos == end || (text[pos] != '"' && text[pos] != '\'')) return false;
        const size_t close = text.find(text[pos], pos + 1);
        if (close == std::string::npos || close > end) return false;
        const std::string value = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        if (attribute == "encoding") {
            if (!isEncodingName(value)) return false;
            *name = value;
            return true;
        }
    }
}

// A declaration readable byte by byte cannot belong to a UTF-16 or UTF-32 file (those need a
// byte order mark here); such a label is left over from an earlier conversion to UTF-8.
bool isWideUnicodeName(const std::string& upper) {
    static const char* const kPrefixes[] = {"UTF-16", "UTF16", "UTF-32", "UTF32",
                                            "UCS-2",  "UCS2",  "UCS-4",  "UCS4"};
    for (const char* prefix : kPrefixes)
        if (upper.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

struct ByteOrderMark {
    const char* bytes;
    size_t length;
    const char* encoding;
};

// Longest first: the UTF-32 LE mark begins with the UTF-16 LE one.
const ByteOrderMark kByteOrderMarks[] = {
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE"}, {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
    {"\xEF\xBB\xBF", 3, "UTF-8"},        {"\xFF\xFE", 2, "UTF-16LE"},
    {"\xFE\xFF", 2, "UTF-16BE"},
};

// True when `data` is well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
// iconv turns such text into the same bytes, so it need not run; anything else still goes to
// iconv, which reports where and how the text is broken.
bool isWellFormedUtf8(const char* data, size_t size) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = p + size;
    while (p != end) {
        // Definition files are nearly all ASCII: skip it 32 bytes at a time, then eight.
        while (end - p >= 32) {
            uint64_t words[4];
            std::memcpy(words, p, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) != 0) break;
            p += 32;
        }
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) break;
            p += 8;
        }
        if (p == end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t length;
        unsigned char low = 0x80;  // bounds of the second byte, which rule out the bad forms
        unsigned char high = 0xBF;
        if (*p >= 0xC2 && *p <= 0xDF) {
            length = 2;
        } else if (*p >= 0xE0 && *p <= 0xEF) {
            length = 3;
            if (*p == 0xE0) low = 0xA0;
            if (*p == 0xED) high = 0x9F;
        } else if (*p >= 0xF0 && *p <= 0xF4) {
            length = 4;
            if (*p == 0xF0) low = 0x90;
            if (*p == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high) return false;
        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += length;
    }
    return true;
}

const char kTracePrefix[] = "ConfigAdapter::init, ";

// Fills `failure` (when given) with the reason formatted as traced, without the trace's opening.
void recordFailure(LoadFailure* failure, int line, int column, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

void recordFailure(LoadFailure* failure, int line, int column, const char* format, ...) {
    if (failure == nullptr) return;
    va_list args;
    va_start(args, format);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    const size_t prefix = sizeof kTracePrefix - 1;
    failure->reason = std::strncmp(buffer, kTracePrefix, prefix) == 0 ? buffer + prefix : buffer;
    failure->malformed = false;
    failure->line = line;
    failure->column = column;
}

}  // namespace

// Traces why a file is refused and says the same in the caller's failure record.
#define KORT_LOADER_FAIL(failure, line, column, ...)             \
    do {                                                         \
        KORT_CONFIG_TRACE_ERROR(__VA_ARGS__);                    \
        recordFailure((failure), (line), (column), __VA_ARGS__); \
    } while (0)

bool Utf8FileLoader::load(const std::string& path, std::string* text, LoadFailure* failure) {
    text->clear();
    std::string bytes;
    if (!readFile(path, &bytes, failure)) return false;

    std::string encoding;
    size_t bomLength = 0;
    for (const ByteOrderMark& bom : kByteOrderMarks) {
        if (bytes.compare(0, bom.length, bom.bytes, bom.length) == 0) {
            encoding = bom.encoding;
            bomLength = bom.length;
            break;
        }
    }
    if (encoding.empty()) {
        if (!declaredEncoding(bytes, &encoding)) {
            KORT_LOADER_FAIL(failure, 1, 1,
                             "ConfigAdapter::init, file %s has a malformed XML declaration",
                             path.c_str());
            return false;
        }
        const std::string upper = upperAscii(encoding);
        if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || isWideUnicodeName(upper))
            encoding = "UTF-8";
    }

    // Well-formed UTF-8 is taken as it is (definition files are mostly that, and large);
    // other UTF-8 goes through iconv as well, which checks and reports every sequence.
    if (encoding == "UTF-8" &&
        isWellFormedUtf8(bytes.data() + bomLength, bytes.size() - bomLength)) {
        bytes.erase(0, bomLength);
        text->swap(bytes);
        return true;
    }
    IconvConverter converter;
    const int openError = converter.open(encoding.c_str());
    if (openError == EINVAL) {
        KORT_LOADER_FAIL(failure, 0, 0,
                         "ConfigAdapter::init, file %s: encoding %s is not supported", path.c_str(),
                         encoding.c_str());
        return false;
    }
    if (openError != 0) {
        KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, file %s: cannot convert from %s: %s",
                         path.c_str(), encoding.c_str(), errnoText(openError).c_str());
        return false;
    }
    const IconvConverter::Result result =
        converter.toUtf8(bytes.data() + bomLength, bytes.size() - bomLength, text);
    switch (result.status) {
        case IconvConverter::OK:
            return true;
        case IconvConverter::INVALID_SEQUENCE:
        case IconvConverter::INCOMPLETE_SEQUENCE:
            KORT_LOADER_FAIL(failure, result.line, result.column,
                             "ConfigAdapter::init, file %s is not valid %s: %s at byte %zu "
                             "(line %d, column %d)",
                             path.c_str(), encoding.c_str(),
                             result.status == IconvConverter::INVALID_SEQUENCE
                                 ? "invalid byte sequence"
                                 : "incomplete byte sequence",
                             result.offset + bomLength, result.line, result.column);
            return false;
        case IconvConverter::SYSTEM_ERROR:
            break;
    }
    KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, file %s: cannot convert from %s: %s",
                     path.c_str(), encoding.c_str(), errnoText(result.error).c_str());
    return false;
}

bool Utf8FileLoader::readFile(const std::string& path, std::string* bytes, LoadFailure* failure) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        const int error = errno;
        KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, cannot open file %s: %s",
                         path.c_str(), errnoText(error).c_str());
        return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        const int error = errno;
        KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, cannot read file %s: %s",
                         path.c_str(), errnoText(error).c_str());
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, %s is not a regular file",
                         path.c_str());
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > MAX_FILE_SIZE) {
        KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, file %s is larger than 64 MiB",
                         path.c_str());
        return false;
    }

    // One byte of room beyond the reported size shows the end of file, or a file that grew
    // since fstat, without a second buffer.
    bytes->resize(static_cast<size_t>(st.st_size) + 1);
    size_t total = 0;
    for (;;) {
        if (total == bytes->size()) {
            if (total > MAX_FILE_SIZE) break;
            bytes->resize(std::min(MAX_FILE_SIZE + 1, total * 2));
        }
        const ssize_t n = ::read(fd.get(), &(*bytes)[total], bytes->size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            bytes->clear();
            KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, cannot read file %s: %s",
                             path.c_str(), errnoText(error).c_str());
            return false;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    if (total > MAX_FILE_SIZE) {
        bytes->clear();
        KORT_LOADER_FAIL(failure, 0, 0, "ConfigAdapter::init, file %s is larger than 64 MiB",
                         path.c_str());
        return false;
    }
    bytes->resize(total);
    return true;
}

}  // namespace kORTcommon
