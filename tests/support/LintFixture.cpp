/*
 * Builds a definition directory from two base texts plus a test's edits, runs the tool on it and
 * turns the output into JSON. The edits are applied in memory, and only the finished texts reach
 * the disk. The position and directory helpers read the files back from there, so writeSet has to
 * come before them and before a check.
 */
#include "support/LintFixture.h"

#include <dirent.h>

#include <map>

namespace alarmdef_lint_test {

const char* const kMainFile = "dornsvc_alarm_define.xml";
const char* const kModuleFile = "radio_alarm_define_ext.xml";

// Edits find their place by exact text, so a change of wording or spacing here can break the tests
// that quote it.
const char* const kBaseMain = R"(<?xml version="1.0" encoding="UTF-8"?>
<AlarmFieldDef>
  <ExtParamCount>
    <IntExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/></IntExtParam>
    <StrExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/></StrExtParam>
  </ExtParamCount>
  <FieldDefine>
    <alarmId type="Integer" length="4" dbName="ALARM_ID" isDBIndex="true"/>
    <location type="String" length="255" dbName="ALM_LOCATION"/>
    <counter type="IntExt" group="0" index="0" length="4" dbName="ALM_COUNTER" defaultValue="7"/>
    <siteName type="StrExt" group="0" index="0" length="64" dbName="SITE_NAME"/>
  </FieldDefine>
  <TableDef>
    <tbl_alm_log><alarmId/><location/><counter/><siteName/></tbl_alm_log>
    <tbl_event_log><alarmId/><location/></tbl_event_log>
  </TableDef>
</AlarmFieldDef>
)";

// The module's fields use group 2 because the main file already declares groups 0 and 1.
const char* const kBaseModule = R"(<?xml version="1.0" encoding="UTF-8"?>
<AlarmFieldDef>
  <FieldDefine>
    <cellId type="IntExt" group="2" index="0" length="4" dbName="CELL_ID"/>
    <cellName type="StrExt" group="2" index="0" length="32" dbName="CELL_NAME"/>
  </FieldDefine>
  <TableDef>
    <tbl_alm_log><cellId/><cellName/></tbl_alm_log>
    <tbl_event_log><cellId/></tbl_event_log>
  </TableDef>
</AlarmFieldDef>
)";

void LintFixture::SetUp() {
    if (std::string(ALARMDEF_TOOL_PATH).empty()) GTEST_SKIP() << "tool not built";
}

void LintFixture::writeSet(const std::vector<Edit>& edits) {
    std::map<std::string, std::string> files{{kMainFile, kBaseMain}, {kModuleFile, kBaseModule}};
    // Edits apply in order to the text as it stands, so a later one can match what an earlier one
    // put in.
    for (const Edit& edit : edits) {
        auto found = files.find(edit.file);
        if (found == files.end()) {
            files.emplace(edit.file, edit.to);
            continue;
        }
        std::string& text = found->second;
        // find("") would return 0 and the replacement would then insert `to` at the start, so an
        // empty `from` has to be handled before the search.
        if (edit.from.empty()) {  // replaces the whole file; an empty `to` removes it
            text = edit.to;
            continue;
        }
        const size_t at = text.find(edit.from);
        // A failure leaves only this function, before any file is written; the calling test goes
        // on.
        ASSERT_NE(std::string::npos, at) << edit.file << ": no '" << edit.from << "'";
        // Only the first occurrence changes. An edit of "<alarmId/>" in the base main file touches
        // tbl_alm_log and leaves tbl_event_log alone.
        text.replace(at, edit.from.size(), edit.to);
    }
    for (const auto& file : files)
        if (!file.second.empty())
            alarmdef_test::writeFile(confDir() + "/" + file.first, file.second);
}

alarmdef_test::RunResult LintFixture::check(const std::string& more) {
    return alarmdef_test::runTool("check --root '" + root() + "' " + more, errFile());
}

nlohmann::json LintFixture::checkJson(const std::string& more, int* exitCode) {
    const alarmdef_test::RunResult result = check("--format json --notes " + more);
    if (exitCode != nullptr) *exitCode = result.exitCode;
    // With exceptions turned off, output that is not JSON gives a discarded value, and the test
    // fails showing the text. findings() returns an empty list for such a value.
    nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << result.out;
    return document;
}

std::vector<std::string> LintFixture::moduleFilesInDirectoryOrder() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(confDir().c_str());
    if (dir == nullptr) return names;
    const std::string suffix = "_alarm_define_ext.xml";
    for (struct dirent* entry = ::readdir(dir); entry != nullptr; entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The length check also protects the subtraction, which would wrap around for a name
        // shorter than the suffix. "radio_alarm_define_ext.xml" has 26 characters and the suffix
        // 21, so the comparison starts at 5.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

Position LintFixture::positionOf(const std::string& file, const std::string& marker,
                                 const std::string& after) const {
    const std::string text = alarmdef_test::readFile(confDir() + "/" + file);
    const size_t from = after.empty() ? 0 : text.find(after);
    EXPECT_NE(std::string::npos, from) << file << ": no '" << after << "'";
    // When `after` is missing the test has already failed, and the search simply starts from the
    // beginning.
    const size_t at = text.find(marker, from == std::string::npos ? 0 : from);
    EXPECT_NE(std::string::npos, at) << file << ": no '" << marker << "'";
    Position position{1, 1};
    // Counts lines and columns from 1 up to the marker. The second bound stops at the end of the
    // text when the marker was not found.
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++position.line;
            position.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++position.column;
        }
    }
    return position;
}

std::vector<nlohmann::json> findings(const nlohmann::json& document) {
    std::vector<nlohmann::json> found;
    if (!document.contains("diagnostics")) return found;
    for (const nlohmann::json& d : document["diagnostics"]) found.push_back(d);
    return found;
}

}  // namespace alarmdef_lint_test
