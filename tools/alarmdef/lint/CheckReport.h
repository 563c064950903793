// CheckReport: what `alarmdef check` reports (the library's verdict, the diagnostics, and a
// summary of what the library made of the set) and its three written forms: text for people,
// editors and CI logs, JSON, and SARIF 2.1.0 for code-scanning views.
#ifndef ALARMDEF_TOOL_LINT_CHECKREPORT_H
#define ALARMDEF_TOOL_LINT_CHECKREPORT_H

#include <cstdio>
#include <string>
#include <vector>

#include "QZFMDefinitionCheck.h"
#include "lint/Diagnostic.h"

namespace alarmdef_lint {

// What the library makes of an accepted set, as its definition check built it.
typedef QZFMDefinitionSummary CheckSummary;

struct CheckReport {
    long result = 0;        // as QZFMAlarmDefineModule::initialize answers on the set
    bool accepted = false;  // result is success
    std::string definitionDir;
    bool definitionDirExists = true;
    std::vector<Diagnostic> diagnostics;  // in output order, notes only when asked for
    CheckSummary summary;                 // meaningful when accepted
    size_t errors = 0;
    size_t warnings = 0;
    size_t notes = 0;
};

// Makes every diagnostic's column count bytes of the file's UTF-8 text, for editors that count
// so (text and JSON; SARIF's columns always count characters).
void countColumnsInBytes(CheckReport& report);

void writeText(std::FILE* out, const CheckReport& report);
void writeJson(std::FILE* out, const CheckReport& report);
void writeSarif(std::FILE* out, const CheckReport& report, const std::string& toolVersion);

}  // namespace alarmdef_lint

#endif
