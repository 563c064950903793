#include "lint/CheckReport.h"

#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "lint/RuleCatalogue.h"

namespace alarmdef_lint {

namespace {

using Json = nlohmann::ordered_json;

void writeDocument(std::FILE* out, const Json& document) {
    // Texts of a definition file are UTF-8; a broken sequence must not make the output
    // unparseable, so it is replaced.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
}

std::string joined(const std::vector<unsigned>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : " ") + std::to_string(values[i]);
    return text;
}

Json summaryJson(const CheckReport& report) {
    Json summary;
    summary["errors"] = report.errors;
    summary["warnings"] = report.warnings;
    summary["notes"] = report.notes;
    if (!report.accepted) return summary;
    const CheckSummary& s = report.summary;
    summary["fields"] = s.fields;
    summary["moduleFields"] = s.moduleFields;
    summary["moduleFiles"] = s.moduleFiles;
    summary["intExtGroups"] = s.intExtCounts;
    summary["strExtGroups"] = s.strExtCounts;
    summary["strExtMaxLengths"] = s.strExtMaxLengths;
    summary["almLocInfoLimit"] = s.locationLimit;
    summary["almAppendInfoLimit"] = s.additionalTextLimit;
    return summary;
}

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
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
            (keepSlash && c == '/')) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string fileUri(const std::string& dir) {
    // The directory as an absolute file URI (a relative one would name a host).
    std::string path = dir;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    return "file://" + percentEncoded(path + "/", true);
}

// A file of the definition directory as a URI reference relative to it.
std::string uriOfName(const std::string& name) { return percentEncoded(name, false); }

// A text for one line of the text output: line breaks, tabs and other control characters
// written as escapes, so that a value read from a file cannot split a diagnostic.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

void countColumnsInBytes(CheckReport& report) {
    for (Diagnostic& d : report.diagnostics) d.column = d.byteColumn;
}

void writeText(std::FILE* out, const CheckReport& report) {
    for (const Diagnostic& d : report.diagnostics) {
        std::fprintf(out, "%s/%s:%d:%d: %s: %s [%s]\n", oneLine(report.definitionDir).c_str(),
                     oneLine(d.file).c_str(), d.line, d.column, severityName(d.severity),
                     oneLine(d.message).c_str(), QZFMDefinitionRuleId(d.rule));
        std::fprintf(out, "    hint: %s\n", oneLine(d.hint).c_str());
    }
    if (report.accepted) {
        const CheckSummary& s = report.summary;
        std::fprintf(out, "fields: %ld (%ld from module files)\n", s.fields, s.moduleFields);
        std::fprintf(out, "module files: %zu\n", s.moduleFiles.size());
        for (const std::string& name : s.moduleFiles) std::fprintf(out, "  %s\n", name.c_str());
        std::fprintf(out, "layout: %zu IntExt groups, %zu StrExt groups\n", s.intExtCounts.size(),
                     s.strExtCounts.size());
        std::fprintf(out, "  %-7s %5s %10s  %s\n", "kind", "group", "parameters",
                     "text max lengths");
        for (size_t g = 0; g < s.intExtCounts.size(); ++g)
            std::fprintf(out, "  %-7s %5zu %10u  \n", "IntExt", g, s.intExtCounts[g]);
        for (size_t g = 0; g < s.strExtCounts.size(); ++g)
            std::fprintf(out, "  %-7s %5zu %10u  %s\n", "StrExt", g, s.strExtCounts[g],
                         joined(s.strExtMaxLengths[g]).c_str());
        std::fprintf(out, "limits: location %ld, additional text %ld\n", s.locationLimit,
                     s.additionalTextLimit);
    }
    std::fprintf(out, "errors: %zu, warnings: %zu", report.errors, report.warnings);
    if (report.notes > 0) std::fprintf(out, ", notes: %zu", report.notes);
    std::fprintf(out, "\nresult: %ld (%s)\n", report.result,
                 report.accepted ? "definitions accepted" : "definitions rejected");
}

void writeJson(std::FILE* out, const CheckReport& report) {
    Json document;
    document["result"] = report.result;
    document["accepted"] = report.accepted;
    Json diagnostics = Json::array();
    for (const Diagnostic& d : report.diagnostics) {
        diagnostics.push_back(Json{{"severity", severityName(d.severity)},
                                   {"rule", QZFMDefinitionRuleId(d.rule)},
                                   {"file", d.file},
                                   {"line", d.line},
                                   {"column", d.column},
                                   {"field", d.field},
                                   {"message", d.message},
                                   {"hint", d.hint}});
    }
    document["diagnostics"] = diagnostics;
    document["summary"] = summaryJson(report);
    writeDocument(out, document);
}

void writeSarif(std::FILE* out, const CheckReport& report, const std::string& toolVersion) {
    Json rules = Json::array();
    for (size_t i = 0; i < kQZFMDefinitionRuleCount; ++i) {
        const RuleInfo rule = ruleInfo(static_cast<Rule>(i));
        rules.push_back(Json{{"id", QZFMDefinitionRuleId(static_cast<Rule>(i))},
                             {"shortDescription", {{"text", rule.catches}}},
                             {"help", {{"text", rule.fix}}},
                             {"defaultConfiguration", {{"level", sarifLevel(rule.severity)}}}});
    }
    Json results = Json::array();
    for (const Diagnostic& d : report.diagnostics) {
        Json result{{"ruleId", QZFMDefinitionRuleId(d.rule)},
                    {"ruleIndex", static_cast<size_t>(d.rule)},
                    {"level", sarifLevel(d.severity)},
                    {"message", {{"text", d.message + " (" + d.hint + ")"}}}};
        if (!d.fileMissing) {
            result["locations"] =
                Json::array({{{"physicalLocation",
                               {{"artifactLocation",
                                 {{"uri", uriOfName(d.file)}, {"uriBaseId", "DEFINITIONS"}}},
                                {"region", {{"startLine", d.line}, {"startColumn", d.column}}}}}}});
        } else if (report.definitionDirExists) {
            // No artifact names a file that is not there: the finding stands at the directory.
            result["locations"] = Json::array(
                {{{"physicalLocation",
                   {{"artifactLocation", {{"uri", "./"}, {"uriBaseId", "DEFINITIONS"}}}}}}});
        }
        Json properties{{"hint", d.hint}};
        if (!d.field.empty()) properties["field"] = d.field;
        result["properties"] = properties;
        results.push_back(result);
    }
    Json run{
        {"tool",
         {{"driver", {{"name", "alarmdef check"}, {"version", toolVersion}, {"rules", rules}}}}},
        {"originalUriBaseIds", {{"DEFINITIONS", {{"uri", fileUri(report.definitionDir)}}}}},
        // Columns count characters: SARIF has no column kind in bytes.
        {"columnKind", "unicodeCodePoints"},
        {"results", results},
        {"properties", {{"result", report.result}, {"accepted", report.accepted}}}};
    Json document{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                  {"version", "2.1.0"},
                  {"runs", Json::array({run})}};
    writeDocument(out, document);
}

}  // namespace alarmdef_lint
