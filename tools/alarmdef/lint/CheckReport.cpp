/*
 * Renders a finished CheckReport to an open stream without changing it. Each writer first or
 * midway hands its findings to a block callback that may run on several threads, so the callbacks
 * only read the report and append to the buffer or part writer they are given. What surrounds the
 * findings is written by the calling thread, in order. The layout summary appears only for an
 * accepted set, while counts or verdict are written for a rejected one too. Names and messages
 * pass through an escaping step suited to the form: one-line escapes for text, percent-encoding
 * for URIs.
 */
#include "lint/CheckReport.h"

#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string_view>

#include "lint/BlockWriter.h"
#include "lint/JsonWriter.h"
#include "lint/RuleCatalogue.h"

namespace alarmdef_lint {

namespace {

// Decimal values with one blank between them: 64 and 128 give "64 128". An empty list gives an
// empty text, which leaves the last column of the layout table blank.
std::string joined(const std::vector<unsigned>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : " ") + std::to_string(values[i]);
    return text;
}

// Writes one complete array value, so the caller must have just written a key or be inside an open
// array. An empty list still gives an empty array.
void writeNumbers(JsonWriter& out, const std::vector<unsigned>& values) {
    out.beginArray();
    for (unsigned value : values) out.number(value);
    out.end();
}

// The three counts are written in every case. The other keys appear only for an accepted set, as
// the summary holds nothing meaningful otherwise, so a reader of the JSON has to treat them as
// optional.
void writeSummary(JsonWriter& out, const CheckReport& report) {
    out.beginObject();
    out.key("errors");
    out.number(static_cast<long long>(report.errors));
    out.key("warnings");
    out.number(static_cast<long long>(report.warnings));
    out.key("notes");
    out.number(static_cast<long long>(report.notes));
    if (report.accepted) {
        const CheckSummary& s = report.summary;
        out.key("fields");
        out.number(s.fields);
        out.key("moduleFields");
        out.number(s.moduleFields);
        out.key("moduleFiles");
        out.beginArray();
        for (const std::string& name : s.moduleFiles) out.text(name);
        out.end();
        // Groups are identified by position alone: counts 3, 0, 2 mean that group 1 has no
        // parameters. An empty group must therefore be written as 0, not skipped.
        out.key("intExtGroups");
        writeNumbers(out, s.intExtCounts);
        out.key("strExtGroups");
        writeNumbers(out, s.strExtCounts);
        out.key("strExtMaxLengths");
        out.beginArray();
        // One inner array for each StrExt group, in the same order as strExtGroups. Lengths of 64
        // and 128 for group 0 and none for group 1 come out as [[64,128],[]].
        for (const std::vector<unsigned>& lengths : s.strExtMaxLengths) writeNumbers(out, lengths);
        out.end();
        out.key("almLocInfoLimit");
        out.number(s.locationLimit);
        out.key("almAppendInfoLimit");
        out.number(s.additionalTextLimit);
    }
    out.end();
}

// A member whose value is a text.
void member(JsonWriter& out, std::string_view name, std::string_view value) {
    out.key(name);
    out.text(value);
}

// SARIF's artifactLocation of a file of the definition directory.
void artifactLocation(JsonWriter& out, std::string_view uri) {
    out.key("artifactLocation");
    out.beginObject();
    member(out, "uri", uri);
    // Must be spelled like the key that writeSarif puts under originalUriBaseIds, or the relative
    // URI has no base to resolve against.
    member(out, "uriBaseId", "DEFINITIONS");
    out.end();
}

// An object of one text member: {"name": value}.
void textObject(JsonWriter& out, std::string_view name, std::string_view value) {
    out.beginObject();
    member(out, name, value);
    out.end();
}

// Serves both a rule's default level and the level of a single result. Whatever is neither Error
// nor Warning becomes "note".
const char* sarifLevel(Severity severity) {
    return severity == Severity::Error     ? "error"
           : severity == Severity::Warning ? "warning"
                                           : "note";
}

// Bytes outside the unreserved set (and '/' unless `keepSlash`) escaped as %XX, so that a
// name with a blank, '#', '%' or CJK characters stays one valid URI reference.
std::string percentEncoded(const std::string& text, bool keepSlash) {
    static const char* const hex = "0123456789ABCDEF";
    std::string uri;
    // The bytes are taken as unsigned: a negative char would be an invalid argument to isalnum
    // and, shifted, a negative index into the digit table.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
            (keepSlash && c == '/')) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            // High half first: a blank, 0x20, becomes %20, and the UTF-8 byte 0xE4 becomes %E4. A
            // multi-byte character is escaped byte by byte.
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string fileUri(const std::string& dir) {
    // The directory as an absolute file URI (a relative one would name a host).
    std::string path = dir;
    // An empty or relative directory is taken from the current one: "defs" run in /work becomes
    // /work/defs.
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    return "file://" + percentEncoded(path + "/", true);
}

// A file of the definition directory as a URI reference relative to it.
std::string uriOfName(const std::string& name) { return percentEncoded(name, false); }

// Appends a text for one line of the text output: line breaks, tabs and other control
// characters written as escapes, so that a value read from a file cannot split a diagnostic.
void appendOneLine(const std::string& text, std::string& out) {
    static const char* const hex = "0123456789ABCDEF";
    size_t plain = 0;  // the start of the run not yet appended: most texts need no escape
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes from 0x80 up count as plain and UTF-8 text passes through whole.
        // As a negative char they would fall below 0x20 and be escaped.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) continue;
        // Flushes the plain run before the escape and restarts it behind the control character.
        // For "ab", a tab and "c", i is 2: "ab" is appended, plain becomes 3, the escape follows,
        // and "c" is left for the append after the loop.
        out.append(text, plain, i - plain);
        plain = i + 1;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            // Two digits in every case: byte 0x1B is written as \x1B, byte 0x01 as \x01.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // The rest after the last escape, or the whole text when there was none. If the text ended in
    // a control character, plain equals its size, which append accepts and adds nothing.
    out.append(text, plain, std::string::npos);
}

}  // namespace

// Overwrites the character columns for good. Call it before writeText or writeJson, and not on a
// report that writeSarif will write, since that form declares its columns as characters.
void countColumnsInBytes(CheckReport& report) {
    for (Diagnostic& d : report.diagnostics) d.column = d.byteColumn;
}

void writeText(std::FILE* out, const CheckReport& report) {
    std::string dir;
    // Escaped once, ahead of the blocks, then only read by the formatting threads.
    appendOneLine(report.definitionDir, dir);
    const std::vector<Diagnostic>& diagnostics = report.diagnostics;
    // Returns only when the last block has been written, so the lines printed below it with
    // fprintf follow the findings.
    writeInBlocks(out, diagnostics.size(), [&](size_t begin, size_t end, std::string& lines) {
        for (size_t i = begin; i < end; ++i) {
            const Diagnostic& d = diagnostics[i];
            lines += dir;
            lines += '/';
            appendOneLine(d.file, lines);
            lines += ':';
            lines += std::to_string(d.line);
            lines += ':';
            lines += std::to_string(d.column);
            lines += ": ";
            lines += severityName(d.severity);
            lines += ": ";
            appendOneLine(d.message, lines);
            lines += " [";
            lines += QZFMDefinitionRuleId(d.rule);
            // A finding takes two lines: dir/file:12:5: warning: message [rule], then its indented
            // hint. Tools that match the first line depend on this order and punctuation.
            lines += "]\n    hint: ";
            appendOneLine(d.hint, lines);
            lines += '\n';
        }
    });
    if (report.accepted) {
        const CheckSummary& s = report.summary;
        std::fprintf(out, "fields: %ld (%ld from module files)\n", s.fields, s.moduleFields);
        std::fprintf(out, "module files: %zu\n", s.moduleFiles.size());
        for (const std::string& name : s.moduleFiles) std::fprintf(out, "  %s\n", name.c_str());
        std::fprintf(out, "layout: %zu IntExt groups, %zu StrExt groups\n", s.intExtCounts.size(),
                     s.strExtCounts.size());
        // The widths 7, 5 and 10 are repeated in both row formats below; change them together or
        // the columns no longer line up.
        std::fprintf(out, "  %-7s %5s %10s  %s\n", "kind", "group", "parameters",
                     "text max lengths");
        for (size_t g = 0; g < s.intExtCounts.size(); ++g)
            std::fprintf(out, "  %-7s %5zu %10u  \n", "IntExt", g, s.intExtCounts[g]);
        // Indexes strExtMaxLengths by the group number of strExtCounts, so the summary must hold a
        // list of lengths, possibly empty, for each StrExt group.
        for (size_t g = 0; g < s.strExtCounts.size(); ++g)
            std::fprintf(out, "  %-7s %5zu %10u  %s\n", "StrExt", g, s.strExtCounts[g],
                         joined(s.strExtMaxLengths[g]).c_str());
        std::fprintf(out, "limits: location %ld, additional text %ld\n", s.locationLimit,
                     s.additionalTextLimit);
    }
    std::fprintf(out, "errors: %zu, warnings: %zu", report.errors, report.warnings);
    // Without notes asked for the count is 0, and the line then does not mention them.
    if (report.notes > 0) std::fprintf(out, ", notes: %zu", report.notes);
    std::fprintf(out, "\nresult: %ld (%s)\n", report.result,
                 report.accepted ? "definitions accepted" : "definitions rejected");
}

// The three forms are written as they are made, a block of findings at a time formatted on a
// few threads (lint/BlockWriter.h): a report of 100,000 findings costs little more memory than
// its findings.
void writeJson(std::FILE* file, const CheckReport& report) {
    JsonWriter out(file);
    out.beginObject();
    out.key("result");
    out.number(report.result);
    out.key("accepted");
    out.boolean(report.accepted);
    out.key("diagnostics");
    out.beginArray();
    const std::vector<Diagnostic>& diagnostics = report.diagnostics;
    // Each call covers its own range through its own part writer. Writing to the outer writer in
    // here would mix output from several threads, and each object opened has to be closed within
    // the same call.
    out.elements(diagnostics.size(), [&](JsonWriter& part, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const Diagnostic& d = diagnostics[i];
            part.beginObject();
            member(part, "severity", severityName(d.severity));
            member(part, "rule", QZFMDefinitionRuleId(d.rule));
            member(part, "file", d.file);
            part.key("line");
            part.number(d.line);
            part.key("column");
            part.number(d.column);
            // Written even when empty, so each diagnostic has the same keys; the SARIF form leaves
            // an empty field out.
            member(part, "field", d.field);
            member(part, "message", d.message);
            member(part, "hint", d.hint);
            part.end();
        }
    });
    out.end();
    out.key("summary");
    writeSummary(out, report);
    out.end();
    out.finish();
}

void writeSarif(std::FILE* file, const CheckReport& report, const std::string& toolVersion) {
    JsonWriter out(file);
    out.beginObject();
    member(out, "$schema", "https://json.schemastore.org/sarif-2.1.0.json");
    member(out, "version", "2.1.0");
    out.key("runs");
    out.beginArray();
    out.beginObject();  // the one run
    out.key("tool");
    out.beginObject();
    out.key("driver");
    out.beginObject();
    member(out, "name", "alarmdef check");
    member(out, "version", toolVersion);
    out.key("rules");
    out.beginArray();
    // Rules are listed in the order of their enum values, so that a rule's position in this array
    // equals its value. The ruleIndex of each result relies on that: leaving a rule out or sorting
    // the list would point results at the wrong entry.
    for (size_t i = 0; i < kQZFMDefinitionRuleCount; ++i) {
        const Rule rule = static_cast<Rule>(i);
        const RuleInfo info = ruleInfo(rule);
        out.beginObject();
        member(out, "id", QZFMDefinitionRuleId(rule));
        out.key("shortDescription");
        textObject(out, "text", info.catches);
        out.key("help");
        textObject(out, "text", info.fix);
        out.key("defaultConfiguration");
        textObject(out, "level", sarifLevel(info.severity));
        out.end();
    }
    out.end();
    out.end();  // driver
    out.end();  // tool
    out.key("originalUriBaseIds");
    out.beginObject();
    out.key("DEFINITIONS");
    textObject(out, "uri", fileUri(report.definitionDir));
    out.end();
    // Columns count characters: SARIF has no column kind in bytes.
    member(out, "columnKind", "unicodeCodePoints");
    out.key("results");
    out.beginArray();
    const std::vector<Diagnostic>& diagnostics = report.diagnostics;
    out.elements(diagnostics.size(), [&](JsonWriter& part, size_t begin, size_t end) {
        // The cached name belongs to one call, so threads share nothing. The pointer refers into
        // the report's diagnostics, which stay in place while they are written.
        const std::string* uriFile = nullptr;  // whose name `uri` encodes
        std::string uri;
        for (size_t i = begin; i < end; ++i) {
            const Diagnostic& d = diagnostics[i];
            part.beginObject();
            member(part, "ruleId", QZFMDefinitionRuleId(d.rule));
            part.key("ruleIndex");
            part.number(static_cast<long long>(d.rule));
            // The finding's own severity, stated even where it equals the default level listed for
            // the rule.
            member(part, "level", sarifLevel(d.severity));
            part.key("message");
            part.beginObject();
            part.key("text");
            // The pieces form one string: message "x" with hint "y" reads "x (y)". The hint is
            // repeated alone under properties.
            part.text({d.message, " (", d.hint, ")"});
            part.end();
            // Three cases: a file that exists gets its URI and a region, a missing file in an
            // existing directory gets the directory without a region, and a missing directory gets
            // no locations at all.
            if (!d.fileMissing) {
                part.key("locations");
                part.beginArray();
                part.beginObject();
                part.key("physicalLocation");
                part.beginObject();
                // The findings stand in file order: each file's name is encoded once a block.
                if (uriFile != &d.file && (uriFile == nullptr || *uriFile != d.file))
                    uri = uriOfName(d.file);
                uriFile = &d.file;
                artifactLocation(part, uri);
                part.key("region");
                part.beginObject();
                part.key("startLine");
                part.number(d.line);
                part.key("startColumn");
                part.number(d.column);
                part.end();
                part.end();  // physicalLocation
                part.end();
                part.end();  // locations
            } else if (report.definitionDirExists) {
                // No artifact names a file that is not there: the finding stands at the directory.
                part.key("locations");
                part.beginArray();
                part.beginObject();
                part.key("physicalLocation");
                part.beginObject();
                // Resolved against DEFINITIONS, "./" is the directory itself.
                artifactLocation(part, "./");
                part.end();
                part.end();
                part.end();
            }
            part.key("properties");
            part.beginObject();
            member(part, "hint", d.hint);
            if (!d.field.empty()) member(part, "field", d.field);
            part.end();
            part.end();
        }
    });
    out.end();  // results
    // The verdict goes into the run's property bag, outside the results, so it is there even when
    // nothing was found.
    out.key("properties");
    out.beginObject();
    out.key("result");
    out.number(report.result);
    out.key("accepted");
    out.boolean(report.accepted);
    out.end();
    out.end();  // the run
    out.end();  // runs
    out.end();
    out.finish();
}

}  // namespace alarmdef_lint
