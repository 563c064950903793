// The fixture of the linter's tests: writes a small definition directory (a valid main file
// with one field of each type and a module file, changed by a case's edits), runs
// `alarmdef check --format json --notes` on it and finds where a case's marker text stands, so that
// a case can assert the line and column of a finding without counting lines by hand.
#ifndef ALARMDEF_TESTS_SUPPORT_LINTFIXTURE_H
#define ALARMDEF_TESTS_SUPPORT_LINTFIXTURE_H

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/AlarmDefTest.h"
#include "support/ToolRunner.h"

namespace alarmdef_lint_test {

// One replacement of text in a file of the base directory: `from` must occur in it.
struct Edit {
    std::string file;  // main or module file name
    std::string from;
    std::string to;
};

struct Position {
    int line = 0;
    int column = 0;
};

// The base set: accepted, and clean (no error, no warning).
extern const char* const kMainFile;
extern const char* const kModuleFile;
extern const char* const kBaseMain;
extern const char* const kBaseModule;

// An edit of the main file, of the module file.
inline Edit M(const std::string& from, const std::string& to) { return Edit{kMainFile, from, to}; }
inline Edit X(const std::string& from, const std::string& to) {
    return Edit{kModuleFile, from, to};
}

class LintFixture : public ::testing::Test {
  protected:
    void SetUp() override;

    std::string root() const { return m_tmp.path() + "/root"; }
    std::string confDir() const { return root() + "/common/alarm/conf"; }
    std::string errFile() const { return m_tmp.path() + "/stderr.txt"; }

    // Writes the base files with the edits applied (an edit of a file not in the base
    // creates it from `to`).
    void writeSet(const std::vector<Edit>& edits);
    // Runs `check --format json --notes` (plus `more`); the document and the exit code.
    nlohmann::json checkJson(const std::string& more = "", int* exitCode = nullptr);
    alarmdef_test::RunResult check(const std::string& more = "");

    // The module files of the written set, in the order the directory lists them.
    std::vector<std::string> moduleFilesInDirectoryOrder() const;
    // Line and column (in characters) of the first occurrence of `marker` in a written file,
    // searched from the first occurrence of `after` (from the start when empty).
    Position positionOf(const std::string& file, const std::string& marker,
                        const std::string& after = "") const;

    alarmdef_test::TempDir m_tmp;
};

// The diagnostics of a document, notes included (checkJson asks for them, so that a lost or
// extra note fails a comparison as an error or warning would).
std::vector<nlohmann::json> findings(const nlohmann::json& document);

}  // namespace alarmdef_lint_test

#endif
