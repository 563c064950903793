// IconvConverter: converts a byte buffer from a named character encoding to UTF-8 with the C
// library's iconv. It owns its conversion descriptor and closes it when destroyed.
//
//   IconvConverter conv;
//   if (conv.open("GB18030") != 0) ...          // errno-style code: the name is not known
//   IconvConverter::Result r = conv.toUtf8(data, size, &out);
//
// The whole input must convert: a byte sequence that is not valid in the source encoding, or
// one cut off at the end of the input, fails and reports the offset where it starts. Nothing
// is skipped or replaced.
#ifndef KORT_PLATFORM_CONFIG_ICONVCONVERTER_H
#define KORT_PLATFORM_CONFIG_ICONVCONVERTER_H

#include <iconv.h>

#include <cstddef>
#include <string>

namespace kORTcommon {

class IconvConverter {
  public:
    enum Status { OK, INVALID_SEQUENCE, INCOMPLETE_SEQUENCE, SYSTEM_ERROR };
    struct Result {
        Status status;
        size_t offset;  // input offset of the first byte that did not convert
        int error;      // errno for SYSTEM_ERROR
        // Where that byte stands: line and column (1-based, in characters of the text before
        // it, which did convert).
        int line;
        int column;
    };

    IconvConverter() = default;
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // Prepares a conversion from `fromEncoding` to UTF-8. Returns 0, or the errno of
    // iconv_open (EINVAL when the encoding is not known).
    int open(const char* fromEncoding);

    // Replaces `*out` with the UTF-8 form of the input. On failure `*out` is cleared.
    Result toUtf8(const char* data, size_t size, std::string* out);

  private:
    void close();
    static Result failure(Status status, size_t offset, int error, size_t written,
                          std::string* out);

    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
};

}  // namespace kORTcommon

#endif
