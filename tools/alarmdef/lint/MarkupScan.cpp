/*
 * Walks the text once from left to right and hands each piece of markup to a helper, which returns
 * the offset after it, or kNone when the piece does not end before the stop. Start tags push onto
 * the list of open elements and end tags pop from it, so when the walk ends the list tells what
 * encloses that place. References and control characters are looked at in text and in attribute
 * values alike, but not inside comments, CDATA sections, processing instructions or declarations.
 * The results stay in the members, which the scan does not reset: use a new object for each scan.
 */
#include "lint/MarkupScan.h"

namespace alarmdef_lint {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// substr throws when `at` is beyond the text, so callers pass an offset inside it. Near the end
// substr gives a shorter piece, which simply compares unequal.
bool startsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

// A character XML 1.0 does not allow in a document, by its code point.
bool isForbidden(unsigned long code) {
    // Tab, line feed and carriage return are the control characters below 0x20 that XML allows.
    if (code < 0x20) return code != 0x9 && code != 0xA && code != 0xD;
    // Surrogates are halves of UTF-16 pairs and stand for no character of their own.
    return (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF ||
           code > 0x10FFFF;
}

bool isNameEnd(char c) { return isBlank(c) || c == '/' || c == '>' || c == '='; }

}  // namespace

void MarkupScan::scan(size_t stopAt) {
    // kNone is the largest size_t, so the default argument ends the scan at the end of the text.
    const size_t end = stopAt < m_text.size() ? stopAt : m_text.size();
    size_t i = 0;
    while (i < end) {
        const char c = m_text[i];
        if (c == '<') {
            size_t next = kNone;
            if (startsWith(m_text, i, "<!") || startsWith(m_text, i, "<?"))
                next = skipSection(i, end);
            else if (startsWith(m_text, i, "</"))
                next = endTag(i, end);
            else
                next = startTag(i, end);
            // The helper has already recorded the open comment or tag. For an end tag nothing is
            // recorded, and its element stays open.
            if (next == kNone) return;
            i = next;
            continue;
        }
        if (c == '&') {
            // Does not move i: the rest of the reference is then passed as plain text, one byte at
            // a time.
            reference(i);
        } else if (static_cast<unsigned char>(c) < 0x20 && !isBlank(c)) {
            // Tested before the text after the root, so a control character there is reported as a
            // control character and does not use up the one kTextAfterRoot finding.
            character(i);
        } else if (m_rootClosed && m_open.empty() && !isBlank(c) && !m_textAfterRoot) {
            // One finding is enough for the whole trailing text. The test of m_open above keeps
            // the text inside a second root element from counting as text after the root.
            m_textAfterRoot = true;
            m_findings.push_back(
                MarkupFinding{MarkupFinding::kTextAfterRoot, i, m_text.substr(i, 1)});
        }
        ++i;
    }
}

size_t MarkupScan::skipSection(size_t at, size_t stopAt) {
    // Stays ">" for a declaration such as DOCTYPE, which the test below takes as its sign to count
    // brackets instead of searching for a fixed end.
    std::string_view close = ">";
    const char* kind = "";
    if (startsWith(m_text, at, "<!--")) {
        close = "-->";
        kind = "comment";
    } else if (startsWith(m_text, at, "<![CDATA[")) {
        close = "]]>";
        kind = "CDATA section";
    } else if (startsWith(m_text, at, "<?")) {
        close = "?>";
        kind = "processing instruction";
    }
    if (close != ">") {
        const size_t found = m_text.find(close, at + 2);
        // The search covers the whole text, so an end that lies beyond the stop is told apart from
        // one that is nowhere: both leave the section open here, but the second also sets
        // m_openCommentNeverClosed.
        if (found == std::string_view::npos || found + close.size() > stopAt) {
            m_openComment = at;
            m_openCommentKind = kind;
            m_openCommentNeverClosed = found == std::string_view::npos;
            return kNone;
        }
        return found + close.size();
    }
    // A DOCTYPE: its internal subset, in brackets, may hold '>'.
    int brackets = 0;
    // Example: a DOCTYPE with one ELEMENT declaration in its brackets meets the first '>' with
    // brackets at 1 and passes it; the '>' after ']' is met at 0 and ends the DOCTYPE.
    for (size_t j = at + 2; j < m_text.size() && j < stopAt; ++j) {
        if (m_text[j] == '[') ++brackets;
        if (m_text[j] == ']') --brackets;
        if (m_text[j] == '>' && brackets <= 0) return j + 1;
    }
    m_openTag = at;
    return kNone;
}

// Closes the innermost element without comparing names.
size_t MarkupScan::endTag(size_t at, size_t stopAt) {
    const size_t close = m_text.find('>', at);
    // An end tag that the stop cuts through must not pop: the element it was meant for is what the
    // syntax error message names.
    if (close == std::string_view::npos || close >= stopAt) return kNone;  // not read
    // An end tag with nothing open is passed over without touching the empty list.
    if (!m_open.empty()) m_open.pop_back();
    if (m_open.empty()) m_rootClosed = true;
    return close + 1;
}

// Reads a start tag with its attribute values. The element is pushed when the closing '>' is
// reached, so a tag cut short appears as the open tag and not as an open element.
size_t MarkupScan::startTag(size_t at, size_t stopAt) {
    size_t j = at + 1;
    while (j < m_text.size() && !isNameEnd(m_text[j])) ++j;
    const std::string_view name = m_text.substr(at + 1, j - at - 1);
    // Attributes: name, '=', a quoted value, up to '>' or '/>'.
    while (j < m_text.size() && j < stopAt) {
        const char c = m_text[j];
        if (c == '>' || startsWith(m_text, j, "/>")) {
            const bool empty = c == '/';
            // An element ended by '/>' never enters the list. When nothing is open around it, it
            // is itself a whole root.
            if (!empty) {
                m_open.push_back(OpenTag{name, at});
            } else if (m_open.empty()) {
                m_rootClosed = true;
            }
            return j + (empty ? 2 : 1);
        }
        if (c == '"' || c == '\'') {
            // A quoted value is passed in one step, so a '>' or '/>' inside it does not end the
            // tag. Without its closing quote the tag counts as unfinished.
            const size_t close = m_text.find(c, j + 1);
            if (close == std::string_view::npos) break;
            for (size_t k = j + 1; k < close; ++k) {
                if (m_text[k] == '<')
                    m_findings.push_back(
                        MarkupFinding{MarkupFinding::kBareLessThan, k, m_text.substr(k, 1)});
                else if (m_text[k] == '&')
                    reference(k);
                else if (static_cast<unsigned char>(m_text[k]) < 0x20 && !isBlank(m_text[k]))
                    character(k);
            }
            j = close + 1;
            continue;
        }
        ++j;  // a blank, an attribute name or '='
    }
    m_openTag = at;
    return kNone;
}

// Adds at most one finding for the '&' at `at`. A complete reference returns early, with a finding
// if its character or name is not allowed; whatever is not a complete reference falls through to
// the bare ampersand at the end.
void MarkupScan::reference(size_t at) {
    size_t j = at + 1;
    if (j < m_text.size() && m_text[j] == '#') {
        const bool hex = j + 1 < m_text.size() && m_text[j + 1] == 'x';
        j += hex ? 2 : 1;
        unsigned long code = 0;
        size_t digits = 0;
        for (; j < m_text.size(); ++j, ++digits) {
            const char c = m_text[j];
            int value = -1;
            if (c >= '0' && c <= '9') value = c - '0';
            if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
            if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
            if (value < 0) break;
            // Stops adding once the code is beyond Unicode, so a long row of digits cannot
            // overflow: the largest result is 0x10FFFF * 16 + 15. The digits are still counted and
            // passed to find the ';'.
            if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + static_cast<unsigned>(value);
        }
        // Without a digit or without the ';' this is no reference, and the '&' is reported as
        // bare.
        if (digits > 0 && j < m_text.size() && m_text[j] == ';') {
            if (isForbidden(code))
                m_findings.push_back(MarkupFinding{MarkupFinding::kControlReference, at,
                                                   m_text.substr(at, j + 1 - at), code});
            return;
        }
    } else {
        // Takes names of up to 32 characters. With a longer one the loop stops before the ';', so
        // the '&' counts as bare.
        while (j < m_text.size() && j - at <= 32 &&
               ((m_text[j] >= 'a' && m_text[j] <= 'z') || (m_text[j] >= 'A' && m_text[j] <= 'Z') ||
                (m_text[j] >= '0' && m_text[j] <= '9') || m_text[j] == '_' || m_text[j] == '-' ||
                m_text[j] == '.'))
            ++j;
        if (j > at + 1 && j < m_text.size() && m_text[j] == ';') {
            const std::string_view name = m_text.substr(at + 1, j - at - 1);
            // The five entities that XML itself defines need no declaration and give no finding.
            if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos")
                m_findings.push_back(MarkupFinding{MarkupFinding::kUnknownEntity, at,
                                                   m_text.substr(at, j + 1 - at)});
            return;
        }
    }
    m_findings.push_back(MarkupFinding{MarkupFinding::kBareAmpersand, at, m_text.substr(at, 1)});
}

// The cast keeps the code from turning negative where char is signed.
void MarkupScan::character(size_t at) {
    m_findings.push_back(MarkupFinding{MarkupFinding::kControlCharacter, at, m_text.substr(at, 1),
                                       static_cast<unsigned char>(m_text[at])});
}

}  // namespace alarmdef_lint
