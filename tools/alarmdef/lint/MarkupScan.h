// MarkupScan: walks a definition file's text as it was written, before the parser decoded and
// forgave anything, and finds what the parser reads although it is not well-formed XML (a bare
// '&' or '<', an entity XML does not define, a control character, text after the root); for a
// file the parser refused, it tells which elements, or which comment or tag, were open where
// the parser stopped. The adapter's parser keeps no such record: it reads leniently, and stops
// without saying what it was in.
//
// The text is the file's UTF-8 text (as the adapter reads it); every offset is a byte offset
// into it. The scan keeps views into the text, which must outlive it.
#ifndef ALARMDEF_TOOL_LINT_MARKUPSCAN_H
#define ALARMDEF_TOOL_LINT_MARKUPSCAN_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace alarmdef_lint {

struct MarkupFinding {
    enum Kind {
        kBareAmpersand,     // '&' that starts no reference
        kBareLessThan,      // '<' in an attribute value
        kUnknownEntity,     // &name; of no predefined entity
        kControlReference,  // &#N; of a character XML does not allow
        kControlCharacter,  // such a character written as it is
        kTextAfterRoot,     // characters other than blanks after the root element
    };
    Kind kind;
    size_t offset;
    std::string_view text;   // the reference or the character
    unsigned long code = 0;  // its code point (beyond U+10FFFF: some number beyond it)
};

// An element whose start tag was read and whose end was not (yet).
struct OpenTag {
    std::string_view name;
    size_t offset;  // of its '<'
};

class MarkupScan {
  public:
    static const size_t kNone = static_cast<size_t>(-1);

    explicit MarkupScan(std::string_view text) : m_text(text) {}

    // Scans the text up to `stopAt` (the whole text by default).
    void scan(size_t stopAt = kNone);

    const std::vector<MarkupFinding>& findings() const { return m_findings; }
    // Where the scan stopped: the elements open (outermost first), the comment or CDATA
    // section open (kNone: none), the start tag being written (kNone: none).
    const std::vector<OpenTag>& openTags() const { return m_open; }
    size_t openComment() const { return m_openComment; }
    const char* openCommentKind() const { return m_openCommentKind; }         // "comment", ...
    bool openCommentNeverClosed() const { return m_openCommentNeverClosed; }  // in all the text
    size_t openTag() const { return m_openTag; }

  private:
    // Each reads the markup at `at` when it ends before `stopAt` and returns where it ends;
    // kNone (and what is open) otherwise.
    size_t skipSection(size_t at, size_t stopAt);  // comment, CDATA, declaration, DOCTYPE
    size_t startTag(size_t at, size_t stopAt);
    size_t endTag(size_t at, size_t stopAt);
    void reference(size_t at);
    void character(size_t at);

    std::string_view m_text;
    std::vector<MarkupFinding> m_findings;
    std::vector<OpenTag> m_open;
    size_t m_openComment = kNone;
    const char* m_openCommentKind = "";
    bool m_openCommentNeverClosed = false;
    size_t m_openTag = kNone;
    bool m_rootClosed = false;
    bool m_textAfterRoot = false;  // said once
};

}  // namespace alarmdef_lint

#endif
