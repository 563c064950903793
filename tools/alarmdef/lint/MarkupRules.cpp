// Rules on a file's markup as it was written: what the parser forgives (a warning where the
// library reads it anyway), and, where the parser gives up, which element or comment it was in.
#include <cstdio>
#include <string>

#include "config/ToolInterface.h"
#include "lint/LintContext.h"
#include "lint/MarkupScan.h"

namespace alarmdef_lint {

namespace {

// Formats a code point for a message, padded to at least four hex digits: 1 gives U+0001 and
// 0xFFFE gives U+FFFE. With the limit checked first, the longest result is U+10FFFF, which fits
// the buffer.
std::string codePointOf(unsigned long code) {
    // The scan stops adding digits once a number has passed 0x10FFFF, so a code beyond it need not
    // be the number written in the file and is not printed.
    if (code > 0x10FFFF) return "no Unicode character";
    char text[16];
    std::snprintf(text, sizeof text, "U+%04lX", code);
    return text;
}

// Turns one finding of the scan into one NotWellFormed report at the finding's byte offset. The
// switch has no default: a new kind without a case here would be reported with an empty message.
void reportForgiven(FileFindings& context, const DefinitionFile& file, const MarkupFinding& f) {
    std::string message;
    // Stays in force for the two control character kinds, which set no hint of their own.
    const char* hint = "remove it";
    switch (f.kind) {
        case MarkupFinding::kBareAmpersand:
            message = "a bare '&' is not well-formed XML: the library reads it as the text '&'";
            hint = "write &amp;";
            break;
        case MarkupFinding::kBareLessThan:
            message =
                "a bare '<' in an attribute value is not well-formed XML: the library reads it as "
                "the text '<'";
            hint = "write &lt;";
            break;
        case MarkupFinding::kUnknownEntity:
            // f.text holds the whole reference from '&' to ';', which is also the text the message
            // says is read.
            message = "the entity " + quoted(f.text) +
                      " is not defined in XML: the library reads it as the text " + quoted(f.text);
            hint = "write the character itself, or its character reference (&#160; for &nbsp;)";
            break;
        case MarkupFinding::kControlReference:
            // Code 0 gets its own ending because it cuts the value short, while the other
            // forbidden characters are read as part of it.
            message = "the character reference " + quoted(f.text) + " stands for " +
                      codePointOf(f.code) +
                      (f.code == 0 ? ", which XML does not allow: the library reads the value "
                                     "only up to it"
                                   : ", which XML does not allow; the parser reads it anyway");
            break;
        case MarkupFinding::kControlCharacter:
            message = "the control character " + codePointOf(f.code) +
                      " is not allowed in XML: the library reads it as it is";
            break;
        case MarkupFinding::kTextAfterRoot:
            message =
                "text after the root element is not well-formed XML: the library does not read it";
            hint = "remove it, or make it a comment";
            break;
    }
    context.report(Rule::NotWellFormed, &file, f.offset, "", std::move(message), hint);
}

// The byte offset of a line and column (in characters) of a UTF-8 text.
size_t offsetOf(std::string_view text, int line, int column) {
    size_t i = 0;
    // The step after a counted newline still runs, so i ends on the first byte of the wanted line.
    for (int l = 1; l < line && i < text.size(); ++i)
        if (text[i] == '\n') ++l;
    // A column is one character, so the continuation bytes (10xxxxxx) after a lead byte are passed
    // with it: a two-byte letter moves i by 2 and the column by 1.
    for (int c = 1; c < column && i < text.size(); ++c) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// Also true when `at` is at or beyond the end, so an error at the very end of the text counts as
// the file ending there.
bool onlyBlanksFrom(std::string_view text, size_t at) {
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
    return true;
}

}  // namespace

// Scans the whole text of one file and reports each finding. A file whose text cannot be read is
// left without a report from here.
void checkForgivenMarkup(FileFindings& context, const DefinitionFile& file) {
    if (!file.mayHoldForgivenMarkup()) return;
    // Declared before the scan because the findings hold views into this string until the loop has
    // reported them.
    std::string text;
    if (!kORTcommon::readDefinitionText(file.path(), &text)) return;
    MarkupScan scan(text);
    scan.scan();
    for (const MarkupFinding& f : scan.findings()) reportForgiven(context, file, f);
}

// For each syntax error it scans the file's text again up to the error's position, adds to the
// message what was open there, and adds a note at the place where that was opened. A diagnostic
// whose file is not found or not readable, or where nothing was open, stays as it is.
void explainSyntaxErrors(LintContext& context, DiagnosticList& library) {
    // Taken before the loop because the notes added below carry the XmlSyntax rule too and must
    // not be explained in their turn.
    const size_t count = library.size();
    for (size_t i = 0; i < count; ++i) {
        if (library[i].rule != Rule::XmlSyntax) continue;
        const FileFields* entry = nullptr;
        for (const FileFields& file : context.files)
            if (file.file && file.file->name() == library[i].file) entry = &file;
        if (entry == nullptr) continue;
        std::string text;
        if (!kORTcommon::readDefinitionText(entry->file->path(), &text)) continue;
        // The parser takes the text's last byte for its terminator: an error there is one at
        // the end of the text, and the whole text is what it read.
        size_t stop = offsetOf(text, library[i].line, library[i].column);
        // Example: in a text of 10 bytes an error at offset 9 moves to 10, so that the last byte
        // is scanned as well.
        if (stop + 1 >= text.size()) stop = text.size();
        MarkupScan scan(text);
        scan.scan(stop);
        // What was open where the parser stopped: a comment, a tag, else the innermost element.
        size_t opened = MarkupScan::kNone;
        std::string subject;  // what is open, with where it was opened
        std::string what;     // the note's words at that place
        bool element = false;
        bool neverClosed = false;  // a comment or section without its end anywhere after
        // The order matters: an unfinished comment or tag lies inside the innermost open element,
        // so it is the closer cause and is named first.
        if (scan.openComment() != MarkupScan::kNone) {
            opened = scan.openComment();
            neverClosed = scan.openCommentNeverClosed();
            subject = std::string("the ") + scan.openCommentKind() + " opened at ";
            what = std::string("the ") + scan.openCommentKind() + " opened here is never closed";
        } else if (scan.openTag() != MarkupScan::kNone) {
            opened = scan.openTag();
            subject = "the tag begun at ";
            what = "the tag begun here is not finished";
        } else if (!scan.openTags().empty()) {
            const OpenTag& tag = scan.openTags().back();
            opened = tag.offset;
            // The subject of an element has an open parenthesis, which is closed once the place
            // has been added.
            element = true;
            subject = "'<" + std::string(tag.name) + ">' (opened at ";
            what = "'<" + std::string(tag.name) + ">' opened here is not closed";
        }
        if (opened == MarkupScan::kNone) continue;
        // Refers into the list that add() extends at the end of the loop, so d is used before that
        // call and not after it.
        Diagnostic& d = library[i];
        const SourcePosition at = entry->file->positionOf(opened);
        const std::string place = std::to_string(at.line) + ":" + std::to_string(at.column);
        subject += place + (element ? ")" : "");
        // From the most certain cause to the least: no end anywhere in the text, then nothing but
        // blanks after the stop, then an end tag just begun. In the last case the two bytes before
        // the stop are '</'; the scan has not read that end tag, so the element it fails to close
        // is still the last one open.
        if (neverClosed)
            d.message += ": " + subject + " is never closed";
        else if (onlyBlanksFrom(text, stop))
            d.message += ": " + subject + " is still open where the file ends (is it cut short?)";
        else if (element && text.compare(stop >= 2 ? stop - 2 : 0, 2, "</") == 0)
            d.message += ": this end tag does not close " + subject +
                         " (is that element's end tag or '/>' missing?)";
        else
            d.message += ": " + subject + " is still open here";
        // Replaces the hint the diagnostic had, since the place to correct may be the opening and
        // not the place where the parser stopped.
        d.hint = "close what is open at " + place + ", or correct the XML here";
        Diagnostic note;
        note.severity = Severity::Note;
        note.rule = Rule::XmlSyntax;
        note.file = d.file;
        note.line = at.line;
        note.column = at.column;
        note.byteColumn = at.byteColumn;
        note.message =
            what + " (the parser stopped at " + d.file + ":" + std::to_string(d.line) + ")";
        note.hint = "close it, or correct the XML at " + d.file + ":" + std::to_string(d.line) +
                    ":" + std::to_string(d.column);
        library.add(std::move(note));
    }
}

}  // namespace alarmdef_lint
