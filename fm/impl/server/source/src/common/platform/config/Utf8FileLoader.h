// Utf8FileLoader: reads one XML definition file from disk and returns its text in UTF-8, the
// only encoding the XML parser is then asked to read.
//
// The source encoding is taken from a byte order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE) or,
// without one, from the encoding named in the XML declaration (GB18030, GBK, ISO-8859-n,
// windows-125n, ... anything iconv knows); without either the file is UTF-8. Every byte must
// convert, UTF-8 input included, so that every text handed out later is valid UTF-8.
//
// Files over MAX_FILE_SIZE bytes, anything but a regular file, an encoding iconv does not know
// and bytes that do not convert are refused with a level 5 trace saying why.
#ifndef KORT_PLATFORM_CONFIG_UTF8FILELOADER_H
#define KORT_PLATFORM_CONFIG_UTF8FILELOADER_H

#include <cstddef>
#include <string>

#include "config/ToolInterface.h"

namespace kORTcommon {

class Utf8FileLoader {
  public:
    static const size_t MAX_FILE_SIZE = size_t{64} * 1024 * 1024;

    // Replaces `*text` with the file's content in UTF-8 (byte order mark removed) and returns
    // true; returns false after tracing the reason, with `*text` cleared and `*failure` (when
    // given) saying the same.
    static bool load(const std::string& path, std::string* text, LoadFailure* failure = nullptr);

  private:
    static bool readFile(const std::string& path, std::string* bytes, LoadFailure* failure);
};

}  // namespace kORTcommon

#endif
