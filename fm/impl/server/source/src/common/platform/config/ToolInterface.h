// What the alarm-definition library's definition check and the command-line tool (tools/alarmdef)
// use of the configuration adapter beyond the adapter's own operations: why a file was refused
// and where, the parsed document of an open adapter (so that the tool's linter walks exactly the
// tree the library reads, with the same parser options) and reading a definition file the way
// the adapter reads it. The tool includes no other header of this stand-in.
#ifndef KORT_PLATFORM_CONFIG_TOOLINTERFACE_H
#define KORT_PLATFORM_CONFIG_TOOLINTERFACE_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

namespace kORTcommon {

class ConfigAdapter;

// Why a file could not be used, as the adapter traced it (without its "ConfigAdapter::init, "
// opening), and where the file is broken when that is known.
struct LoadFailure {
    std::string reason;
    bool malformed = false;  // read and converted, but not well-formed XML
    int line = 0;            // 1-based; 0: no place in the file (cannot be opened, too large)
    int column = 0;          // 1-based, in characters
};

// Lines and columns of byte offsets in a UTF-8 text (the file's text as the adapter reads it).
// Asked in ascending order of offsets, the text is walked once in all, however many offsets
// share a line; an offset before the last one asked is found by the start of its line (an
// index of line starts is made on the first such offset).
class TextPositions {
  public:
    struct Position {
        int line = 1;        // 1-based
        int column = 1;      // 1-based, in characters
        int byteColumn = 1;  // 1-based, in bytes
    };

    TextPositions() = default;
    explicit TextPositions(std::string text) : m_text(std::move(text)) {}

    Position at(size_t offset);
    bool empty() const { return m_text.empty(); }

  private:
    std::string m_text;
    std::vector<size_t> m_lineStarts;  // made on the first offset asked out of order
    size_t m_cursor = 0;               // the last offset asked, or 0
    size_t m_lineStart = 0;            // the start of its line
    Position m_position;               // its position
};

// Replaces `*text` with the file's content in UTF-8 (byte order mark removed, another declared
// encoding converted) and returns true; returns false after tracing the reason, with `*text`
// cleared (and `*failure`, when given, filled). Files over the adapter's size limit fail as
// they do there.
bool readDefinitionText(const std::string& path, std::string* text, LoadFailure* failure = nullptr);

// Why the adapter's last init failed (empty reason after a successful one, or none).
const LoadFailure& loadFailure(const ConfigAdapter& adapter);

// The document the adapter parsed, null when none is loaded, and the UTF-8 text it was parsed
// from in place: every name and value of the document points into that text, so its offset
// there is the offset in the file's UTF-8 text. Valid until the next init or the adapter goes.
const pugi::xml_document* parsedDocument(const ConfigAdapter& adapter);
const char* parsedTextBegin(const ConfigAdapter& adapter);
size_t parsedTextSize(const ConfigAdapter& adapter);

}  // namespace kORTcommon

#endif
