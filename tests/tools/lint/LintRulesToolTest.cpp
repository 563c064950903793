// The linter's rules, one mistake per case: each case changes the small clean set of the
// fixture, and `alarmdef check --format json --notes` must report exactly the expected
// findings, notes included, the main one with its severity and rule at the file, line, column
// and field responsible, and each note that follows from it naming it, while the verdict stays
// the library's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/LintFixture.h"

namespace alarmdef_lint_test {
namespace {

// How a note names the case's main finding as its cause.
enum class Pointer {
    // A note is also sorted here when its message lacks the main finding's FILE:LINE followed by a
    // bracket, so wording that stops naming the cause turns an expected Line or Position into None
    // and fails the case.
    None,      // it does not
    Line,      // its message holds "FILE:LINE)" of the main finding
    // The hint must equal the whole sentence the test builds, column included. A hint that differs
    // by one character or one column counts as Line, so a change to the linter's hint wording has
    // to be made in the test's causeHint too.
    Position,  // that, and its hint is "correct the error at FILE:LINE:COLUMN; ..."
};

// A note the case implies (the notes are compared as exactly as the errors and warnings).
struct Note {
    // A borrowed pointer: string literals in the tables, but text owned by the JSON document when
    // the test wraps a reported note. Such a Note must be turned into text by described() before
    // that document goes.
    const char* rule;
    // Compared as part of the text described() makes, so the right rule with the wrong kind of
    // pointer is a mismatch like a wrong rule.
    Pointer pointer;
};

// What an edit that leaves a declared slot unused implies.
const Note kUnderused{"group-underused", Pointer::None};

// One row of the parameterized test: the edits to apply, the verdict, the one main finding with
// its exact place, and whatever else must be reported beside it. The rows are filled by position,
// so a member inserted before the defaulted ones at the end shifts the meaning of every table
// below. The two members at the end may be left out, as may notes.
struct LintCase {
    // Becomes the last part of the test's name, so it must hold only letters and digits and be
    // unique among the cases of one instantiation. GoogleTest refuses to run with a repeated or
    // malformed parameter name.
    const char* name;
    // Applied together by writeSet before the linter runs. M edits the main file and X the module
    // file, each giving the text to find and its replacement. An Edit with an empty text to find
    // gives the whole content of its file instead, as secondModule does, and M("", "") stands for
    // a main file that is missing.
    std::vector<Edit> edits;
    // Checked against two members of the JSON, and part of the expected exit code. It is
    // independent of severity: a set the library accepts can still have findings of severity
    // "error", and the command then exits with 1.
    bool accepted;  // the library's verdict
    // "error" or "warning", never "note": the test looks for the main finding among the findings
    // that are not notes.
    const char* severity;
    // Expected once here and not repeated in alsoRules. If two findings of this rule were meant,
    // the second would be listed in alsoRules.
    const char* rule;
    // The file name as the JSON reports it, or the placeholder kLaterModule, which the test
    // replaces once it has seen in which order the directory lists the module files.
    const char* file;
    const char* marker;  // the finding stands where this text begins
    // Needed where the marker's text occurs earlier too. With marker "index=" and after "<other",
    // the search passes over the index of the fields defined before <other> and lands on its own.
    const char* after;   // the marker is searched from here ("" from the start)
    // The empty string for findings that belong to no field, such as those on tables, sections or
    // XML syntax; the reported member must then be empty too.
    const char* field;
    // Compared with counts and without regard to order, so a rule reported twice must be listed
    // twice. Their severity, place and text are not checked, only that they are there and are not
    // notes.
    std::vector<std::string> alsoRules;  // further errors and warnings the case implies
    // Left out, it means that no note at all may be reported, not that notes are ignored. Order
    // does not matter, repetition does: two freed groups need kUnderused twice.
    std::vector<Note> notes{};           // every note the case implies
    // For file kLaterModule: the marker and field when the base module file is the later one.
    const char* markerIfBaseModuleLater = nullptr;
    // Used only together with markerIfBaseModuleLater. When two files share a group, the finding
    // goes to whichever file is read later, so the field blamed depends on the directory: cellKind
    // in the second file, cellId in the base one.
    const char* fieldIfBaseModuleLater = nullptr;
};

// A failure names the case rather than dumping its bytes.
void PrintTo(const LintCase& c, std::ostream* os) { *os << c.name; }

// The module file read later: the library reads module files in directory order.
const char* const kLaterModule = "(later module file)";

// A field added at the end of the main file's FieldDefine.
Edit mainField(const std::string& element) {
    // Puts the element after the fields already there, so a repeated name or slot is found at the
    // new element and not at the original one. The closing tag is put back with its two blanks of
    // indentation, and the element stands on a line of its own at column 5.
    return M("  </FieldDefine>", "    " + element + "\n  </FieldDefine>");
}
Edit moduleField(const std::string& element) {
    // As in the main file, the new field comes last, so that cellId and cellName are met first and
    // a clash is blamed on the addition.
    return X("  </FieldDefine>", "    " + element + "\n  </FieldDefine>");
}
// An entry added to a table of the main or the module file.
Edit mainAlarmLog(const std::string& entries) {
    // The anchor relies on siteName being the last entry of tbl_alm_log in the fixture's main
    // file. Entries land behind it on the same line, so "<alarmId/>" added here is the second one
    // of the table, which is why its case searches from "<siteName/>".
    return M("<siteName/></tbl_alm_log>", "<siteName/>" + entries + "</tbl_alm_log>");
}
Edit moduleAlarmLog(const std::string& entries) {
    // Relies on cellName being the last entry of the module's tbl_alm_log. The tbl_event_log of
    // the module file ends in cellId and is left alone.
    return X("<cellName/></tbl_alm_log>", "<cellName/>" + entries + "</tbl_alm_log>");
}
// A second module file of group 3 (or as given), read in directory order with the first; it
// has both tables, empty, so that the other file's entries reach the field logs.
const char* const kSecondModule = "zz_alarm_define_ext.xml";
Edit secondModule(const std::string& fields) {
    return Edit{kSecondModule, "",
                "<?xml version=\"1.0\"?>\n<AlarmFieldDef>\n  <FieldDefine>\n    " + fields +
                    "\n  </FieldDefine>\n  <TableDef><tbl_alm_log/><tbl_event_log/></TableDef>\n"
                    "</AlarmFieldDef>\n"};
}

// Compared as text with the "file" member of the findings, so it has to be the name under which
// the fixture writes the main file.
const char* const kMainName = "dornsvc_alarm_define.xml";
// Also compared with the last name in directory order, to tell whether the base module file is the
// one read later.
const char* const kModuleName = "radio_alarm_define_ext.xml";

// Mistakes for which the library refuses the set: each case here expects accepted to be false, a
// main finding of severity "error" and so exit code 1. A mistake the library lets through belongs
// in one of the other tables.
const std::vector<LintCase>& rejectionCases() {
    // The clean main file declares one IntExt slot in group 0, used by counter. Moving counter to
    // index 1 is slot-outside-group and frees slot 0, hence the underused note. Adding a second
    // field at index 1 beside it is group-overfull, two fields for one slot. SlotTakenTwice first
    // raises the count to 2, so that two fields at index 0 collide and slot 1 stays free. Index
    // 4294967296 is 2 to the power of 32, which would become the valid slot 0 if it wrapped.
    static const std::vector<LintCase> cases = {
        {"UnknownType",
         {M(R"(<location type="String")", R"(<location type="string")")},
         false,
         "error",
         "unknown-type",
         kMainName,
         "type=\"string\"",
         "",
         "location",
         {}},
        {"UnknownTypeInModule",
         {X(R"(<cellId type="IntExt")", R"(<cellId type="Int")")},
         false,
         "error",
         "unknown-type",
         kModuleName,
         "type=\"Int\"",
         "",
         "cellId",
         {}},
        {"IntegerWidth",
         {M(R"(<alarmId type="Integer" length="4")", R"(<alarmId type="Integer" length="3")")},
         false,
         "error",
         "integer-width",
         kMainName,
         "length=\"3\"",
         "",
         "alarmId",
         {}},
        {"IndexOutsideGroup",
         {M(R"(group="0" index="0" length="4" dbName="ALM_COUNTER")",
            R"(group="0" index="1" length="4" dbName="ALM_COUNTER")")},
         false,
         "error",
         "slot-outside-group",
         kMainName,
         "index=\"1\"",
         "",
         "counter",
         {},
         {kUnderused}},
        {"IndexBeyondTheIntegerRange",
         {M(R"(group="0" index="0" length="4" dbName="ALM_COUNTER")",
            R"(group="0" index="4294967296" length="4" dbName="ALM_COUNTER")")},
         false,
         "error",
         "slot-outside-group",
         kMainName,
         "index=",
         "<counter",
         "counter",
         {"number-format"},  // held at the 32-bit maximum, never wrapped to slot 0
         {kUnderused}},
        {"GroupOutsideLayout",
         {M(R"(group="0" index="0" length="64")", R"(group="5" index="0" length="64")")},
         false,
         "error",
         "slot-outside-group",
         kMainName,
         "group=\"5\"",
         "",
         "siteName",
         {},
         {kUnderused}},
        {"SlotTakenTwice",
         {M(R"(group0="1" group1="0"/></IntExtParam>)", R"(group0="2" group1="0"/></IntExtParam>)"),
          mainField(R"(<other type="IntExt" group="0" index="0" length="4" dbName="OTHER_NUM"/>)")},
         false,
         "error",
         "slot-taken",
         kMainName,
         "index=",
         "<other",
         "other",
         {},
         {kUnderused}},
        {"GroupOverfull",
         {mainField(R"(<other type="IntExt" group="0" index="1" length="4" dbName="OTHER_NUM"/>)")},
         false,
         "error",
         "group-overfull",
         kMainName,
         "index=",
         "<other",
         "other",
         {}},
        {"NegativeGroupInMain",
         {M(R"(group="0" index="0" length="4" dbName="ALM_COUNTER")",
            R"(group="-1" index="0" length="4" dbName="ALM_COUNTER")")},
         false,
         "error",
         "negative-slot",
         kMainName,
         "group=\"-1\"",
         "",
         "counter",
         {},
         {kUnderused}},
        {"NegativeIndexInModule",
         {X(R"(index="0" length="4" dbName="CELL_ID")",
            R"(index="-1" length="4" dbName="CELL_ID")")},
         false,
         "error",
         "negative-slot",
         kModuleName,
         "index=\"-1\"",
         "",
         "cellId",
         {}},
        {"ModuleMixesGroups",
         {X(R"(<cellName type="StrExt" group="2")", R"(<cellName type="StrExt" group="3")")},
         false,
         "error",
         "module-mixed-groups",
         kModuleName,
         "group=\"3\"",
         "",
         "cellName",
         {}},
        {"FieldRepeatedInFile",
         {mainField(R"(<location type="String" length="10"/>)")},
         false,
         "error",
         "duplicate-field",
         kMainName,
         "<location type=\"String\" length=\"10\"",
         "",
         "location",
         {}},
        {"FieldRepeatedInFileWithAMisspelling",  // the repeat is the one refused, not checked
         {mainField(R"(<location type="String" length="10" titel="t"/>)")},
         false,
         "error",
         "duplicate-field",
         kMainName,
         "<location type=\"String\" length=\"10\"",
         "",
         "location",
         {}},
        {"FieldRepeatedInModuleFile",
         {moduleField(R"(<cellId type="IntExt" group="2" index="1" length="4"/>)")},
         false,
         "error",
         "duplicate-field",
         kModuleName,
         "<cellId",
         "<cellName",
         "cellId",
         {}},
        {"GroupCountMismatch",
         {M(R"(<StrExtParam GroupCount="2">)", R"(<StrExtParam GroupCount="3">)")},
         false,
         "error",
         "layout-count-mismatch",
         kMainName,
         "<GroupDefine",
         "<StrExtParam",
         "",
         {}},
        {"ModuleGroupAboveLimit",
         {X(R"(<cellId type="IntExt" group="2")", R"(<cellId type="IntExt" group="70000")")},
         false,
         "error",
         "layout-limit",
         kModuleName,
         "group=\"70000\"",
         "",
         "cellId",
         {}},
        {"MalformedXml",
         {M("</FieldDefine>", "</FieldDefin>")},
         false,
         "error",
         "xml-syntax",
         kMainName,
         "FieldDefin>",
         "",
         "",
         {},                                // the parser's position, as the library traces it
         {{"xml-syntax", Pointer::Line}}},  // and where what it was in was opened
        {"ElementWithoutItsEnd",
         {M(R"(dbName="ALM_LOCATION"/>)", R"(dbName="ALM_LOCATION">)")},
         false,
         "error",
         "xml-syntax",
         kMainName,
         "FieldDefine>",
         "dbName=\"SITE_NAME\"",
         "",
         {},
         {{"xml-syntax", Pointer::Line}}},
        {"UnknownEncoding",
         {X(R"(encoding="UTF-8")", R"(encoding="NO-SUCH-ENCODING")")},
         false,
         "error",
         "unreadable-file",
         kModuleName,
         "<?xml",
         "",
         "",
         {}},
        {"NoLayoutDeclaration",
         {M(R"(    <StrExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/></StrExtParam>
)",
            "")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<ExtParamCount>",
         "",
         "",
         {}},
        {"NoFieldDefineInModule",
         {X("<FieldDefine>", "<FieldList>"), X("</FieldDefine>", "</FieldList>")},
         false,
         "error",
         "missing-element",
         kModuleName,
         "<AlarmFieldDef>",
         "",
         "",
         {"unread-element"}},  // the element that holds the fields, at its own place
        {"MainFileMissing",
         {M("", "")},
         false,
         "error",
         "missing-element",
         kMainName,
         "",
         "",
         "",
         {}},
    };
    // The vector is built on the first call and lives to the end of the program. GoogleTest's
    // ValuesIn copies the cases, and their char pointers refer to literals or constants, so the
    // copies stay good.
    return cases;
}

// Sets the library accepts but whose database tables would go wrong. The verdict is true in each
// case, yet most findings are errors and make the command exit with 1. A bad or reserved column
// name of a field that no table lists creates no column, so it is a warning and the exit code
// stays 0.
const std::vector<LintCase>& deploymentCases() {
    // The name lengths are chosen at the limits. A column name of 63 characters breaks only the
    // Oracle rule, one of 64 the PostgreSQL rule as well. An index name wraps the table name as
    // I_name_1, four characters more: a table name of 26 gives 30, which fits Oracle, and 28 gives
    // 32, which does not. For PostgreSQL, "tbl_" and 56 letters make 60, and the index name 64.
    // The 31-character table lists location rather than alarmId, which has isDBIndex.
    static const std::vector<LintCase> cases = {
        {"ColumnNameTwiceInATable",
         {mainField(R"(<other type="String" length="10" dbName="alm_location"/>)"),
          mainAlarmLog("<other/>")},
         true,
         "error",
         "duplicate-column",
         kMainName,
         "dbName=",
         "<other",
         "other",
         {},
         {{"duplicate-column", Pointer::Position}}},  // at the first column name
        {"ColumnNameTwiceAcrossFiles",
         {moduleField(
              R"(<cellSite type="StrExt" group="2" index="1" length="8" dbName="SITE_NAME"/>)"),
          moduleAlarmLog("<cellSite/>")},
         true,
         "error",
         "duplicate-column",
         kModuleName,
         "dbName=",
         "<cellSite",
         "cellSite",
         {},
         {{"duplicate-column", Pointer::Position}}},
        {"ColumnNameTwiceInTwoTables",  // one error, not one per table
         {X(R"(dbName="CELL_ID")", R"(dbName="ALARM_ID")")},
         true,
         "error",
         "duplicate-column",
         kModuleName,
         "dbName=",
         "<cellId",
         "cellId",
         {},
         {{"duplicate-column", Pointer::Position}}},
        {"ColumnNameWithABlank",
         {M(R"(dbName="ALM_LOCATION")", R"(dbName="ALM LOCATION")")},
         true,
         "error",
         "invalid-column-name",
         kMainName,
         "dbName=\"ALM LOCATION\"",
         "",
         "location",
         {}},
        {"ColumnNameWithASemicolon",
         {X(R"(dbName="CELL_ID")", R"(dbName="CELL_ID;")")},
         true,
         "error",
         "invalid-column-name",
         kModuleName,
         "dbName=",
         "",
         "cellId",
         {}},
        {"BadColumnNameOfAnUntabledField",
         {mainField(R"(<spare type="String" length="10" dbName="1SPARE"/>)")},
         true,
         "warning",
         "invalid-column-name",
         kMainName,
         "dbName=\"1SPARE\"",
         "",
         "spare",
         {}},
        {"TableListsAnUnknownField",
         {mainAlarmLog("<nosuch/>")},
         true,
         "error",
         "table-unknown-field",
         kMainName,
         "<nosuch/>",
         "",
         "nosuch",
         {}},
        {"MisspeltDefinition",  // one error at the definition; the entries are notes
         {M("<siteName type", "<siteNme type"),
          M("<tbl_event_log><alarmId/>", "<tbl_event_log><siteName/><alarmId/>")},
         true,
         "error",
         "field-name-unlisted",
         kMainName,
         "<siteNme",
         "",
         "siteNme",
         {},
         {{"table-unknown-field", Pointer::Position}, {"table-unknown-field", Pointer::Position}}},
        {"MisspeltModuleDefinition",
         {X("<cellName type", "<cellNmae type")},
         true,
         "error",
         "field-name-unlisted",
         kModuleName,
         "<cellNmae",
         "",
         "cellNmae",
         {},
         {{"table-unknown-field", Pointer::Position}}},
        {"ModuleTableListsAnUnknownField",
         {moduleAlarmLog("<cellNmae/>")},
         true,
         "error",
         "table-unknown-field",
         kModuleName,
         "<cellNmae/>",
         "",
         "cellNmae",
         {}},
        {"TableListsAFieldTwice",
         {mainAlarmLog("<alarmId/>")},
         true,
         "error",
         "table-repeated-field",
         kMainName,
         "<alarmId/>",
         "<siteName/>",
         "alarmId",
         {}},
        {"ModuleListsAMainTableField",
         {moduleAlarmLog("<location/>")},
         true,
         "error",
         "table-repeated-field",
         kModuleName,
         "<location/>",
         "",
         "location",
         {}},
        {"ModuleTableTheMainFileLacks",
         {X("</TableDef>", "  <tbl_cur_alm><cellId/></tbl_cur_alm>\n  </TableDef>")},
         true,
         "error",
         "table-not-in-main",
         kModuleName,
         "<tbl_cur_alm>",
         "",
         "",
         {}},
        {"TableNameThatIsNoIdentifier",
         {M("  </TableDef>", "    <tbl-cur-alm><alarmId/></tbl-cur-alm>\n  </TableDef>")},
         true,
         "error",
         "invalid-table-name",
         kMainName,
         "<tbl-cur-alm>",
         "",
         "",
         {}},
        {"IntExtOfWidthEight",
         {M(R"(index="0" length="4" dbName="ALM_COUNTER")",
            R"(index="0" length="8" dbName="ALM_COUNTER")")},
         true,
         "error",
         "no-column-type",
         kMainName,
         "length=\"8\"",
         "",
         "counter",
         {}},
        {"DbTypeWordWithoutColumnType",
         {M(R"(<location type="String")", R"(<location type="String" dbType="Text")")},
         true,
         "error",
         "no-column-type",
         kMainName,
         "dbType=",
         "",
         "location",
         {}},
        {"ReservedWordAsColumnName",
         {M(R"(dbName="ALM_LOCATION")", R"(dbName="Order")")},
         true,
         "error",
         "reserved-column-name",
         kMainName,
         "dbName=\"Order\"",
         "",
         "location",
         {}},
        {"ReservedWordOfAnUntabledField",
         {mainField(R"(<spare type="String" length="10" dbName="SELECT"/>)")},
         true,
         "warning",
         "reserved-column-name",
         kMainName,
         "dbName=\"SELECT\"",
         "",
         "spare",
         {}},
        {"ColumnNameTooLongForOracle",
         {M(R"(dbName="ALM_LOCATION")", R"(dbName="ALARM_LOCATION_AS_THE_NE_REPORTS")")},
         true,
         "error",
         "column-name-too-long",
         kMainName,
         "dbName=",
         "<location",
         "location",
         {}},
        {"ColumnNameTooLongForPostgres",
         {M(R"(dbName="ALM_LOCATION")", "dbName=\"" + std::string(64, 'L') + "\"")},
         true,
         "error",
         "postgresql-name-too-long",
         kMainName,
         "dbName=",
         "<location",
         "location",
         {"column-name-too-long"}},
        {"ColumnNameOfAsMuchAsPostgresKeeps",
         {M(R"(dbName="ALM_LOCATION")", "dbName=\"" + std::string(63, 'L') + "\"")},
         true,
         "error",
         "column-name-too-long",
         kMainName,
         "dbName=",
         "<location",
         "location",
         {}},
        {"TableNameWhoseIndexNameIsTooLongForPostgres",
         {M("  </TableDef>", "    <tbl_" + std::string(56, 'x') + "><location/></tbl_" +
                                 std::string(56, 'x') + ">\n  </TableDef>")},
         true,
         "error",
         "postgresql-name-too-long",
         kMainName,
         "<tbl_xx",
         "",
         "",
         {"table-name-too-long"}},  // and on Oracle, whose names are shorter still
        {"ReservedWordAsTableName",
         {M("  </TableDef>", "    <order><alarmId/></order>\n  </TableDef>")},
         true,
         "error",
         "reserved-table-name",
         kMainName,
         "<order>",
         "",
         "",
         {}},
        {"TableNameTooLongForOracle",  // 31 characters
         {M("  </TableDef>",
            "    <tbl_alarm_history_archive_2027x><location/></tbl_alarm_history_archive_2027x>\n"
            "  </TableDef>")},
         true,
         "error",
         "table-name-too-long",
         kMainName,
         "<tbl_alarm_history_archive_2027x>",
         "",
         "",
         {}},
        {"TableNameWhoseIndexNameIsTooLongForOracle",  // I_<28>_1; I_<26>_1 has 30, which fits
         {M("  </TableDef>",
            "    <tbl_alarm_history_archive2><alarmId/></tbl_alarm_history_archive2>\n"
            "    <tbl_alarm_history_archive_27><alarmId/></tbl_alarm_history_archive_27>\n"
            "  </TableDef>")},
         true,
         "error",
         "table-name-too-long",
         kMainName,
         "<tbl_alarm_history_archive_27>",
         "",
         "",
         {}},
        {"TextLongerThanAProductStores",
         {M(R"(length="255" dbName="ALM_LOCATION")", R"(length="5000" dbName="ALM_LOCATION")")},
         true,
         "error",
         "text-length-unstorable",
         kMainName,
         "length=\"5000\"",
         "",
         "location",
         {}},
        {"TextColumnOfLengthZero",
         {M(R"(length="255" dbName="ALM_LOCATION")", R"(length="0" dbName="ALM_LOCATION")")},
         true,
         "error",
         "text-length-unstorable",
         kMainName,
         "length=\"0\"",
         "",
         "location",
         {}},
    };
    return cases;
}

// Markup that is not well-formed XML, which the parser reads anyway: a warning at its place,
// an error where content is lost.
const std::vector<LintCase>& forgivenMarkupCases() {
    // The parser reads on past each of these, so the verdict is true throughout. The
    // not-well-formed findings name no field even inside <location>, as they are about the text
    // and not the definition. WellFormedReferencesAreClean needs some main finding for the test to
    // hold on to, so it adds a field with a reserved name; any warning about the correct
    // references would then show up as one rule too many. A second root is an error only if it
    // holds fields, since those are lost.
    static const std::vector<LintCase> cases = {
        {"BareAmpersand",
         {M(R"(<location type="String")", R"(<location title="R & D" type="String")")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "& D",
         "",
         "",
         {}},
        {"BareAmpersandInText",
         {M(R"(dbName="ALM_LOCATION"/>)",
            R"(dbName="ALM_LOCATION"><description>R & D</description></location>)")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "& D",
         "",
         "",
         {}},
        {"BareLessThanInAValue",
         {M(R"(<location type="String")", R"(<location title="a<b" type="String")")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "<b\"",
         "",
         "",
         {}},
        {"UnknownEntity",
         {M(R"(<location type="String")", R"(<location title="a&nbsp;b" type="String")")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "&nbsp;",
         "",
         "",
         {}},
        {"ControlCharacterReference",
         {M(R"(<location type="String")", R"(<location title="a&#1;b" type="String")")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "&#1;",
         "",
         "",
         {}},
        {"CharacterReferenceBeyondUnicode",  // no number too long to be told
         {M(R"(<location type="String")",
            R"(<location title="&#99999999999999999999999999;" type="String")")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "&#9",
         "",
         "",
         {}},
        {"NulCharacterReference",  // the value is cut there: nothing of it left to see
         {M(R"(<location type="String")", R"(<location title="ab&#0;cd" type="String")")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "&#0;",
         "",
         "",
         {}},
        {"TextAfterTheRoot",
         {M("</AlarmFieldDef>\n", "</AlarmFieldDef>\ntrailing words\n")},
         true,
         "warning",
         "not-well-formed",
         kMainName,
         "trailing",
         "",
         "",
         {}},
        {"WellFormedReferencesAreClean",  // &amp; &lt; &#160; and CDATA say nothing
         {M(R"(<location type="String")",
            R"(<location title="R &amp; D &lt; &#160;" type="String")"),
          M(R"(dbName="ALM_LOCATION"/>)",
            R"(dbName="ALM_LOCATION"><description><![CDATA[a & b < c]]></description></location>)"),
          M("</AlarmFieldDef>\n", "</AlarmFieldDef>\n<!-- & < -->\n"),
          mainField(R"(<spare type="String" length="8" dbName="SELECT"/>)")},
         true,
         "warning",
         "reserved-column-name",  // the one finding: of the field added to have one
         kMainName,
         "dbName=\"SELECT\"",
         "",
         "spare",
         {}},
        {"SecondRootHoldingFields",
         {M("</AlarmFieldDef>\n",
            "</AlarmFieldDef>\n<more><extra type=\"String\" length=\"5\"/></more>\n")},
         true,
         "error",
         "unread-element",
         kMainName,
         "<more>",
         "",
         "",
         {}},
        {"SecondRootWithoutFields",
         {M("</AlarmFieldDef>\n", "</AlarmFieldDef>\n<more/>\n")},
         true,
         "warning",
         "unread-element",
         kMainName,
         "<more/>",
         "",
         "",
         {}},
    };
    return cases;
}

// Definitions that are read differently from how they look: misspelt attributes, numbers with
// trailing junk, defaults and slots that go unused, and fields that one file takes from another.
// The verdicts are mixed here. Where the library refuses the set as well, the case shows that its
// error stands at the real cause, and that the side effects are notes or are not reported.
const std::vector<LintCase>& surpriseCases() {
    // A misspelt "lenght" must lead to the finding on the missing length, placed at the
    // misspelling, and not to an unknown-attribute beside it. Only the field already refused for
    // its slot reports unknown-attribute, since its length is not checked. ModuleFieldWithoutGroup
    // inserts its field first in the file; its four notes are two unused groups and the two module
    // fields whose slots no longer exist. GroupSpreadOverModuleFiles is the one case that gives a
    // marker and field for either directory order.
    static const std::vector<LintCase> cases = {
        {"MisspeltAttribute",
         {M(R"(length="255" dbName="ALM_LOCATION")", R"(length="255" DBName="ALM_LOCATION")")},
         true,
         "warning",
         "unknown-attribute",
         kMainName,
         "DBName",
         "",
         "location",
         {}},
        {"FlagWrittenTrue",
         {M(R"(isDBIndex="true")", R"(isDBIndex="True")")},
         true,
         "warning",
         "flag-value",
         kMainName,
         "isDBIndex",
         "",
         "alarmId",
         {}},
        {"NumberWithJunk",
         {M(R"(length="64")", R"(length="64abc")")},
         true,
         "warning",
         "number-format",
         kMainName,
         "length=\"64abc\"",
         "",
         "siteName",
         {}},
        {"DefaultOnAStringField",
         {M(R"(<location type="String")", R"(<location type="String" defaultValue="here")")},
         true,
         "warning",
         "default-ignored",
         kMainName,
         "defaultValue",
         "",
         "location",
         {}},
        {"IntExtDefaultWithJunk",
         {M(R"(defaultValue="7")", R"(defaultValue="7x")")},
         true,
         "warning",
         "number-format",
         kMainName,
         "defaultValue",
         "",
         "counter",
         {}},
        {"StrExtWithoutLength",
         {M(R"(index="0" length="64" )", R"(index="0" )")},
         true,
         "warning",
         "text-length-zero",
         kMainName,
         "<siteName",
         "",
         "siteName",
         {"text-length-unstorable"}},  // and its column cannot be created
        {"ModuleFieldReplacesMainField",
         {moduleField(
             R"(<location type="StrExt" group="2" index="1" length="16" dbName="LOC2"/>)")},
         true,
         "warning",
         "module-replaces-main",
         kModuleName,
         "<location",
         "",
         "location",
         {}},
        {"FieldRepeatedInALaterModuleFile",
         {secondModule(R"(<cellId type="IntExt" group="3" index="0" length="4" dbName="CID"/>)")},
         true,
         "warning",
         "module-field-dropped",
         kLaterModule,
         "<cellId",
         "",
         "cellId",
         {}},
        {"GroupSpreadOverModuleFiles",
         {secondModule(
             R"(<cellKind type="IntExt" group="2" index="1" length="4" dbName="CKIND"/>)")},
         true,
         "warning",
         "module-group-shared",
         kLaterModule,
         "group=",
         "",
         "cellKind",
         {},
         {},
         "group=",
         "cellId"},
        {"ModuleFieldWithoutGroup",
         {X("<FieldDefine>\n",
            "<FieldDefine>\n    <cellFlag type=\"Integer\" length=\"1\" dbName=\"CFLAG\"/>\n")},
         false,
         "error",
         "module-field-no-group",
         kModuleName,
         "<cellFlag",
         "",
         "cellFlag",
         // The extra group shifts group 2 to the place of group 3, which has no slots: the
         // refused slots are notes pointing here.
         {},
         {kUnderused,
          kUnderused,
          {"slot-outside-group", Pointer::Position},
          {"slot-outside-group", Pointer::Position}}},
        {"ElementNestedInATable",
         {mainAlarmLog("<more><siteName/></more>")},
         true,
         "warning",
         "table-nested-element",
         kMainName,
         "<more>",
         "",
         "more",
         {}},
        {"ExtensionDbLengthDiffers",
         {M(R"(length="64" dbName="SITE_NAME")",
            R"(length="64" dbLength="80" dbName="SITE_NAME")")},
         true,
         "warning",
         "extension-length-mismatch",
         kMainName,
         "dbLength",
         "",
         "siteName",
         {}},
        {"AttributeGivenTwice",
         {M(R"(dbName="ALM_LOCATION"/>)",
            R"(dbName="ALM_LOCATION"><length>10</length></location>)")},
         true,
         "warning",
         "repeated-attribute",
         kMainName,
         "<length>",
         "",
         "location",
         {}},
        {"MisspeltLengthOfAText",  // one finding: the missing length, at the misspelling
         {M(R"(length="255" dbName="ALM_LOCATION")", R"(lenght="255" dbName="ALM_LOCATION")")},
         true,
         "error",
         "text-length-unstorable",
         kMainName,
         "lenght",
         "",
         "location",
         {}},
        {"MisspeltLengthOfAStrExt",  // the cut text and the missing column length, both there
         {M(R"(group="0" index="0" length="64")", R"(group="0" index="0" lenght="64")")},
         true,
         "error",
         "text-length-unstorable",
         kMainName,
         "lenght",
         "",
         "siteName",
         {"text-length-zero"}},
        {"MisspeltLengthOfAnInteger",  // the library's width error, at the misspelling
         {M(R"(<alarmId type="Integer" length="4")", R"(<alarmId type="Integer" lenght="4")")},
         false,
         "error",
         "integer-width",
         kMainName,
         "lenght",
         "",
         "alarmId",
         {}},
        {"MisspeltLengthOfAnIntExt",  // its missing width, at the misspelling, and only there
         {M(R"(group="0" index="0" length="4" dbName="ALM_COUNTER")",
            R"(group="0" index="0" lenght="4" dbName="ALM_COUNTER")")},
         true,
         "error",
         "no-column-type",
         kMainName,
         "lenght",
         "",
         "counter",
         {}},
        {"MisspeltLengthOfAnIntExtWithADbLength",  // the width is the length all the same
         {M(R"(group="0" index="0" length="4" dbName="ALM_COUNTER")",
            R"(group="0" index="0" dbLength="4" lenght="4" dbName="ALM_COUNTER")")},
         true,
         "error",
         "no-column-type",
         kMainName,
         "lenght",
         "",
         "counter",
         {"extension-length-mismatch"}},
        {"MisspeltLengthOfARefusedField",  // refused for its slot: the misspelling still said
         {moduleField(
             R"(<cellNote type="String" group="2" index="-1" lenght="8" dbName="CNOTE"/>)")},
         false,
         "error",
         "negative-slot",
         kModuleName,
         "index=\"-1\"",
         "",
         "cellNote",
         {"unknown-attribute"}},
        {"TextWithoutLength",
         {M(R"(<location type="String" length="255")", R"(<location type="String")")},
         true,
         "error",
         "text-length-unstorable",
         kMainName,
         "<location",
         "",
         "location",
         {}},
        {"ModuleStringFieldWithAnIndex",  // its group is the file's; only the index goes unread
         {moduleField(
             R"(<cellNote type="String" group="2" index="0" length="8" dbName="CNOTE"/>)")},
         true,
         "warning",
         "slot-ignored",
         kModuleName,
         "index=",
         "<cellNote",
         "cellNote",
         {}},
        {"ModuleStringFieldWithANegativeIndex",  // no warning that the index is ignored
         {moduleField(
             R"(<cellNote type="String" group="2" index="-1" length="8" dbName="CNOTE"/>)")},
         false,
         "error",
         "negative-slot",
         kModuleName,
         "index=\"-1\"",
         "",
         "cellNote",
         {}},
        {"DefaultOfAFieldOfAnUnknownType",  // the ignored default follows from the type: a note
         {M(R"(<counter type="IntExt")", R"(<counter type="IntEXT")")},
         false,
         "error",
         "unknown-type",
         kMainName,
         "type=\"IntEXT\"",
         "",
         "counter",
         {},
         {kUnderused, {"default-ignored", Pointer::Position}}},
        {"ChildElementWithElements",
         {M(R"(dbName="ALM_LOCATION"/>)",
            R"(dbName="ALM_LOCATION"><title><b>Where</b></title></location>)")},
         true,
         "warning",
         "ignored-element",
         kMainName,
         "<title>",
         "",
         "location",
         {}},
    };
    return cases;
}

// The same mistakes written as child elements instead of attributes.
const std::vector<LintCase>& elementFormCases() {
    // The marker is the child's opening tag, not the field's. In UnknownTypeAsElement the children
    // start on a new line: <location> stands at 9:5, so the finding on its type is expected at
    // 10:7, which tells the two apart by line as well as by column.
    static const std::vector<LintCase> cases = {
        {"UnknownTypeAsElement",
         {M(R"(<location type="String" length="255" dbName="ALM_LOCATION"/>)",
            "<location>\n      "
            "<type>string</type><length>255</length><dbName>ALM_LOCATION</dbName>\n    "
            "</location>")},
         false,
         "error",
         "unknown-type",
         kMainName,
         "<type>",
         "",
         "location",
         {}},
        {"FlagAsElement",
         {M(R"(<location type="String" length="255" dbName="ALM_LOCATION"/>)",
            "<location><type>String</type><length>255</length><dbName>ALM_LOCATION</dbName>"
            "<isDBIndex>yes</isDBIndex></location>")},
         true,
         "warning",
         "flag-value",
         kMainName,
         "<isDBIndex>",
         "",
         "location",
         {}},
        {"BadColumnNameAsElement",
         {M(R"(<location type="String" length="255" dbName="ALM_LOCATION"/>)",
            "<location><type>String</type><length>255</length><dbName>ALM;LOCATION</dbName></"
            "location>")},
         true,
         "error",
         "invalid-column-name",
         kMainName,
         "<dbName>",
         "",
         "location",
         {}},
    };
    return cases;
}

// Content the library never reads, mistakes whose consequences show elsewhere, and what the
// build changes without a word: each finding at its own cause.
const std::vector<LintCase>& unreadAndCauseCases() {
    // A broken root or section of the main file leaves the module file's two tables without a
    // counterpart, hence two table-not-in-main notes. RootWrappedInASecondRoot writes the inner
    // root with a blank before the bracket so that the marker finds it and not the outer one. In
    // GroupCountsNamedOutOfOrderRejected the counts group1="2" group0="3" give group 0 two slots
    // and group 1 three, so index 2 is outside group 0, though the names promise it three; neither
    // group is used, hence two underused notes.
    static const std::vector<LintCase> cases = {
        // A misspelt or wrapped root or section: the library's missing-element finding
        // stands at that element, naming it and what was expected; the library's other
        // findings it explains and the module files' consequences are notes pointing there.
        {"MisspeltRoot",
         {M("<AlarmFieldDef>", "<AlarmFieldDefs>"), M("</AlarmFieldDef>", "</AlarmFieldDefs>")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<AlarmFieldDefs>",
         "",
         "",
         {},
         {{"missing-element", Pointer::Position},
          {"table-not-in-main", Pointer::Position},
          {"table-not-in-main", Pointer::Position}}},
        {"MisspeltRootAtTheFilesStart",  // no declaration: the root at offset 0
         {M(R"(<?xml version="1.0" encoding="UTF-8"?>
<AlarmFieldDef>)",
            "<AlarmFieldDefs>"),
          M("</AlarmFieldDef>", "</AlarmFieldDefs>")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<AlarmFieldDefs>",
         "",
         "",
         {},
         {{"missing-element", Pointer::Position},
          {"table-not-in-main", Pointer::Position},
          {"table-not-in-main", Pointer::Position}}},
        {"MisspeltRootOfAModuleFile",
         {X("<AlarmFieldDef>", "<AlarmFieldDefs>"), X("</AlarmFieldDef>", "</AlarmFieldDefs>")},
         false,
         "error",
         "missing-element",
         kModuleName,
         "<AlarmFieldDefs>",
         "",
         "",
         {}},
        {"RootWrappedInASecondRoot",
         {M("<AlarmFieldDef>", "<AlarmFieldDef>\n<AlarmFieldDef >"),
          M("</AlarmFieldDef>", "</AlarmFieldDef>\n</AlarmFieldDef>")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<AlarmFieldDef >",
         "",
         "",
         {},
         {{"missing-element", Pointer::Position},
          {"table-not-in-main", Pointer::Position},
          {"table-not-in-main", Pointer::Position}}},
        {"MisspeltFieldDefine",
         {M("<FieldDefine>", "<FieldDefines>"), M("</FieldDefine>", "</FieldDefines>")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<FieldDefines>",
         "",
         "",
         {}},
        {"MisspeltExtParamCount",
         {M("<ExtParamCount>", "<ExtParamCounts>"), M("</ExtParamCount>", "</ExtParamCounts>")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<ExtParamCounts>",
         "",
         "",
         {}},
        {"MisspeltStrExtParam",
         {M("<StrExtParam GroupCount", "<StrExtParams GroupCount"),
          M("</StrExtParam>", "</StrExtParams>")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<StrExtParams",
         "",
         "",
         {}},
        {"MisspeltGroupDefine",
         {M(R"(<IntExtParam GroupCount="2"><GroupDefine )",
            R"(<IntExtParam GroupCount="2"><GroupDefines )")},
         false,
         "error",
         "missing-element",
         kMainName,
         "<GroupDefines",
         "",
         "",
         {}},
        {"MisspeltGroupCount",
         {M(R"(<StrExtParam GroupCount="2">)", R"(<StrExtParam Groupcount="2">)")},
         false,
         "error",
         "missing-element",
         kMainName,
         "Groupcount",
         "",
         "",
         {}},
        // GroupDefine's counts are read by position: names that say otherwise are a warning,
        // and the findings on those groups say so.
        {"GroupCountsNamedOutOfOrder",
         {M(R"(<IntExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/>)",
            R"(<IntExtParam GroupCount="2"><GroupDefine group1="1" group0="0"/>)")},
         true,
         "warning",
         "group-count-order",
         kMainName,
         "group1=",
         "<IntExtParam",
         "",
         {}},
        {"GroupCountsNamedOutOfOrderRejected",
         {M(R"(<IntExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/>)",
            R"(<IntExtParam GroupCount="2"><GroupDefine group1="2" group0="3"/>)"),
          M(R"(group="0" index="0" length="4")", R"(group="0" index="2" length="4")")},
         false,
         "error",
         "slot-outside-group",
         kMainName,
         "index=",
         "<counter",
         "counter",
         {"group-count-order"},
         {kUnderused, kUnderused}},
        {"MisspeltTableDefInTheMainFile",
         {M("<TableDef>", "<Tabledef>"), M("</TableDef>", "</Tabledef>")},
         true,
         "error",
         "unread-element",
         kMainName,
         "<Tabledef>",
         "",
         "",
         {},
         // The module's table entries are notes pointing here.
         {{"table-not-in-main", Pointer::Position}, {"table-not-in-main", Pointer::Position}}},
        {"MisspeltTableDefInAModuleFile",
         {X("<TableDef>", "<TableDefs>"), X("</TableDef>", "</TableDefs>")},
         true,
         "error",
         "unread-element",
         kModuleName,
         "<TableDefs>",
         "",
         "",
         {}},
        {"FieldAfterFieldDefine",
         {M("  </FieldDefine>\n", "  </FieldDefine>\n  <spare type=\"String\" length=\"8\"/>\n")},
         true,
         "error",
         "unread-element",
         kMainName,
         "<spare",
         "",
         "",
         {}},
        {"SecondFieldDefine",
         {M("  <TableDef>",
            "  <FieldDefine><spare type=\"String\" length=\"8\"/></FieldDefine>\n  <TableDef>"),
          mainAlarmLog("<spare/>")},  // the entry is a note pointing at the unread element
         true,
         "error",
         "unread-element",
         kMainName,
         "<FieldDefine>",
         "</FieldDefine>",
         "",
         {},
         {{"table-unknown-field", Pointer::Position}}},
        {"SecondElementOfOneTable",
         {M("  </TableDef>", "    <tbl_alm_log><location/></tbl_alm_log>\n  </TableDef>")},
         true,
         "error",
         "unread-element",
         kMainName,
         "<tbl_alm_log>",
         "</tbl_event_log>",
         "",
         {}},
        {"ExtParamCountInAModuleFile",
         {X("<AlarmFieldDef>\n", "<AlarmFieldDef>\n  <ExtParamCount/>\n")},
         true,
         "warning",
         "unread-element",
         kModuleName,
         "<ExtParamCount",
         "",
         "",
         {}},
        {"AttributeOnTheTableList",
         {M("<TableDef>", "<TableDef version=\"2\">")},
         true,
         "warning",
         "unread-attribute",
         kMainName,
         "version",
         "<TableDef",
         "",
         {}},
        {"GroupTypoInAModuleFile",
         {X(R"(<cellId type="IntExt" group="2")", R"(<cellId type="IntExt" group="g2")")},
         false,
         "error",
         "module-field-no-group",
         kModuleName,
         "group=\"g2\"",
         "",
         "cellId",
         {"number-format"},
         // The slots it shifts are notes pointing here (group 0 gets a module field, group 2
         // moves to the place of group 3).
         {kUnderused,
          kUnderused,
          {"slot-taken", Pointer::Position},
          {"slot-outside-group", Pointer::Position}}},
        {"MainFieldMovedToAModuleGroup",
         {M(R"(<counter type="IntExt" group="0")", R"(<counter type="IntExt" group="2")")},
         false,
         "error",
         "main-field-in-module-group",
         kMainName,
         "group=\"2\"",
         "",
         "counter",
         {},
         // The module field refused its slot is a note pointing here.
         {kUnderused, {"slot-taken", Pointer::Position}}},
        {"TextDefaultLongerThanItsField",
         {M(R"(group="0" index="0" length="64" dbName="SITE_NAME")",
            R"(group="0" index="0" length="8" dbName="SITE_NAME" defaultValue="Dorn Networks International")")},
         true,
         "warning",
         "default-truncated",
         kMainName,
         "defaultValue",
         "<siteName",
         "siteName",
         {}},
        {"StringFieldWithASlot",
         {mainField(R"(<spare type="String" group="1" index="0" length="8" dbName="SPARE"/>)")},
         true,
         "warning",
         "slot-ignored",
         kMainName,
         "group=\"1\"",
         "<spare",
         "spare",
         {}},
        {"TypeWordMisspelt",
         {M(R"(<siteName type="StrExt")", R"(<siteName type="StringExt")")},
         false,
         "error",
         "unknown-type",
         kMainName,
         "type=\"StringExt\"",
         "",
         "siteName",
         {},
         {kUnderused}},
    };
    return cases;
}

// Turns a note into text that holds both its rule and its kind of pointer, so that expected and
// reported notes can be kept in multisets of strings and a mismatch prints readably. It copies the
// rule, so the result outlives the Note.
std::string described(const Note& note) {
    // There is no default branch, so that a compiler can warn here when a new Pointer value is
    // added and not handled.
    switch (note.pointer) {
        case Pointer::None:
            // The bare rule, which therefore never equals the text of the same rule with a
            // pointer.
            return note.rule;
        case Pointer::Line:
            return std::string(note.rule) + " naming the cause's file and line";
        case Pointer::Position:
            return std::string(note.rule) + " naming the cause's position in message and hint";
    }
    // Reached only by a value that is none of the enumerators; it keeps the function from ending
    // without a return value.
    return note.rule;
}

// LintFixture already brings GoogleTest's Test base, as its use with TEST_F shows. Only the
// parameter interface is added here, because TestWithParam would bring in Test a second time.
class LintRulesToolTest : public LintFixture, public ::testing::WithParamInterface<LintCase> {};

// Runs one case from the edited files to the exit code. First come the verdict and the complete
// sets of rules and notes, then the place and texts of the main finding. The ASSERT lines stop the
// case where the code after them could not work; the EXPECT lines let it go on, so that one run
// shows every difference.
TEST_P(LintRulesToolTest, ReportsTheMistakeWhereItStands) {
    const LintCase& c = GetParam();
    writeSet(c.edits);
    // Neither of the two codes expected at the end, so a run that never sets it fails the last
    // check.
    int exitCode = -1;
    const nlohmann::json document = checkJson("", &exitCode);
    // Indexing by name works only on a JSON object; on another kind of value nlohmann::json throws
    // or, for null, has nothing to look up. The case therefore ends here if the output was not a
    // JSON object.
    ASSERT_TRUE(document.is_object());
    // Traces only when asked for, findings or not (the rules run beside the start-up).
    EXPECT_EQ("", alarmdef_test::readFile(errFile()));
    // The expected side is a bool and the other a JSON value, so "accepted" written as a string or
    // a number would fail too. The whole document is printed on failure, since one wrong verdict
    // usually has its explanation in the findings.
    EXPECT_EQ(c.accepted, document["accepted"]) << document.dump(2);
    // Ties the numeric result to the verdict in both directions: 33000 has to be there when the
    // set is accepted and must not be there when it is refused.
    EXPECT_EQ(c.accepted, document["result"] == 33000);

    // Kept in a constant vector for the rest of the test because main points into it; a copy made
    // in a loop would leave that pointer dangling.
    const std::vector<nlohmann::json> found = findings(document);
    // A multiset, because the number of times a rule is reported matters:
    // ColumnNameTwiceInTwoTables expects one duplicate-column error although the clash occurs in
    // two tables, and a plain set would hide the second.
    std::multiset<std::string> rules;
    for (const nlohmann::json& d : found)
        if (d["severity"] != "note") rules.insert(d["rule"].get<std::string>());
    // The main rule is added to the further ones, so a case with an empty alsoRules expects
    // exactly one finding that is not a note.
    std::multiset<std::string> expectedRules(c.alsoRules.begin(), c.alsoRules.end());
    expectedRules.insert(c.rule);
    EXPECT_EQ(expectedRules, rules) << document.dump(2);

    // The first finding of the rule that is not a note. Leaving out the notes matters because a
    // note can carry the same rule as its cause: duplicate-column is reported as an error at the
    // second column name and as a note at the first.
    const nlohmann::json* main = nullptr;
    for (const nlohmann::json& d : found)
        if (d["rule"] == c.rule && d["severity"] != "note" && main == nullptr) main = &d;
    // The pointer is dereferenced from here on, so without a main finding the case cannot go on.
    ASSERT_NE(nullptr, main) << document.dump(2);

    // The notes, each with how it names the main finding as its cause.
    const std::string cause =
        (*main)["file"].get<std::string>() + ":" + std::to_string((*main)["line"].get<int>());
    const std::string causeHint = "correct the error at " + cause + ":" +
                                  std::to_string((*main)["column"].get<int>()) +
                                  "; this follows from it";
    std::multiset<std::string> notes;
    // Each note starts as None and is raised only by what its texts say. The hint is looked at
    // only when the message names the cause, so a matching hint under a message that does not name
    // it still counts as None.
    for (const nlohmann::json& d : found) {
        if (d["severity"] != "note") continue;
        Pointer pointer = Pointer::None;
        if (d["message"].get<std::string>().find(cause + ")") != std::string::npos)
            pointer = d["hint"] == causeHint ? Pointer::Position : Pointer::Line;
        // get_ref hands out the string inside the document without a copy, so the pointer stays
        // valid while described() reads it. With get, the string would be a temporary, though one
        // that lasts until the end of this statement.
        notes.insert(described(Note{d["rule"].get_ref<const std::string&>().c_str(), pointer}));
    }
    std::multiset<std::string> expectedNotes;
    for (const Note& note : c.notes) expectedNotes.insert(described(note));
    // Exact equality: a note too many fails the case just as a missing one does, so a new note
    // rule in the linter shows up in each case it touches.
    EXPECT_EQ(expectedNotes, notes) << document.dump(2);
    // A std::string, so that it can be replaced by a real file name and so that the comparison
    // with the placeholder is one of text and not of pointers.
    std::string file = c.file;
    const char* marker = c.marker;
    const char* field = c.field;
    if (file == kLaterModule) {
        // Directory order depends on the file system and not on the names, so the later file is
        // looked up after the set has been written. The "zz" at the start of the second file's
        // name does not settle it.
        file = moduleFilesInDirectoryOrder().back();
        // The alternatives apply only if the case has them. FieldRepeatedInALaterModuleFile does
        // without, because both files define cellId and the marker "<cellId" finds the definition
        // in either.
        if (file == kModuleName && c.markerIfBaseModuleLater != nullptr) {
            marker = c.markerIfBaseModuleLater;
            field = c.fieldIfBaseModuleLater;
        }
    }
    EXPECT_EQ(c.severity, (*main)["severity"]);
    EXPECT_EQ(file, (*main)["file"]);
    EXPECT_EQ(field, (*main)["field"]);
    // Stays at the start of the file for a case without a marker, whose file may not exist and so
    // cannot be searched.
    Position expected{1, 1};
    if (*marker != '\0') expected = positionOf(file, marker, c.after);
    // Line and column are compared on their own, so a failure tells a finding on the wrong element
    // from one at the wrong attribute of the right element.
    EXPECT_EQ(expected.line, (*main)["line"]) << document.dump(2);
    EXPECT_EQ(expected.column, (*main)["column"]) << document.dump(2);
    // The wording is left free for the main finding; it only has to offer both an explanation and
    // a remedy.
    EXPECT_FALSE((*main)["message"].get<std::string>().empty());
    EXPECT_FALSE((*main)["hint"].get<std::string>().empty());

    // Looks at all findings and not just the main one, since a further error from alsoRules also
    // decides the exit code, as when a warning on a StrExt without length comes with
    // text-length-unstorable.
    bool anyError = false;
    for (const nlohmann::json& d : found) anyError = anyError || d["severity"] == "error";
    // Exit code 0 needs both an accepted set and no finding of severity "error"; warnings and
    // notes leave it at 0. An accepted set with a reserved column name in a table gives 1, the
    // same name on a field in no table gives 0.
    EXPECT_EQ(c.accepted && !anyError ? 0 : 1, exitCode);
}

// A module file without the table adds nothing to its field log, and the module files after it
// still add theirs: a fault in a later file's table list is found whichever file the directory
// lists first.
TEST_F(LintFixture, ModuleEntriesAfterAFileWithoutTheTableStillCount) {
    // The file the directory lists first goes without tbl_event_log; the later one lists a
    // field no file defines there.
    writeSet(
        {secondModule("<cellKind type=\"IntExt\" group=\"3\" index=\"0\" length=\"4\" "
                      "dbName=\"CKIND\"/>")});
    // This first set is written only to learn the order in which the directory lists the two
    // files. The files under test are written afterwards, with the missing table and the unknown
    // field placed according to that order.
    const std::string first = moduleFilesInDirectoryOrder().front();
    const std::string later = moduleFilesInDirectoryOrder().back();
    // Front and back are the same name if only one module file was written, and the test would
    // then show nothing about a later file.
    ASSERT_NE(first, later);
    // The two branches build the same situation with the roles exchanged, so that the file listed
    // first lacks tbl_event_log and the later one lists noSuchField, whatever the file system
    // does. One run goes through only one of them.
    if (first == kModuleFile) {
        // The base file comes first here and loses its whole tbl_event_log line. The second file
        // is written out in full, because secondModule can only give it empty tables and the
        // unknown field has to be listed in one.
        writeSet({X("    <tbl_event_log><cellId/></tbl_event_log>\n", ""),
                  Edit{kSecondModule, "",
                       "<?xml version=\"1.0\"?>\n<AlarmFieldDef>\n  <FieldDefine>\n"
                       "    <cellKind type=\"IntExt\" group=\"3\" index=\"0\" length=\"4\" "
                       "dbName=\"CKIND\"/>\n  </FieldDefine>\n  <TableDef>\n"
                       "    <tbl_alm_log/><tbl_event_log><cellKind/><noSuchField/>"
                       "</tbl_event_log>\n  </TableDef>\n</AlarmFieldDef>\n"}});
    } else {
        // The base file comes later here and gets the unknown entry next to cellId, while the
        // second file is written with tbl_alm_log alone. It still defines cellKind, so the two
        // files hold the same fields in both branches.
        writeSet({X("<tbl_event_log><cellId/></tbl_event_log>",
                    "<tbl_event_log><cellId/><noSuchField/></tbl_event_log>"),
                  Edit{kSecondModule, "",
                       "<?xml version=\"1.0\"?>\n<AlarmFieldDef>\n  <FieldDefine>\n"
                       "    <cellKind type=\"IntExt\" group=\"3\" index=\"0\" length=\"4\" "
                       "dbName=\"CKIND\"/>\n  </FieldDefine>\n  <TableDef>\n"
                       "    <tbl_alm_log/>\n  </TableDef>\n</AlarmFieldDef>\n"}});
    }
    // Writing the set again could change the listing order. The test stops in that case, because
    // the unknown field might then stand in the first file and the result would prove nothing.
    ASSERT_EQ(first, moduleFilesInDirectoryOrder().front());
    const std::vector<nlohmann::json> found = findings(checkJson());
    // One finding in all, notes included: the entry is found although an earlier file lacks the
    // table, and the lack of the table is not reported by itself.
    ASSERT_EQ(1u, found.size()) << nlohmann::json(found).dump(2);
    EXPECT_EQ("table-unknown-field", found[0]["rule"]);
    EXPECT_EQ("error", found[0]["severity"]);
    EXPECT_EQ(later, found[0]["file"]);
    EXPECT_EQ("noSuchField", found[0]["field"]);
    // The element occurs once in the later file, so no starting text is needed to find its place.
    const Position at = positionOf(later, "<noSuchField/>");
    EXPECT_EQ(at.line, found[0]["line"]);
    EXPECT_EQ(at.column, found[0]["column"]);
}

// Of two module files defining one name, the one the directory lists first keeps it: the column
// rules check that definition, never the one dropped. A reserved column name in either shows
// which one was checked.
TEST_F(LintFixture, OfAModuleNameDefinedTwiceTheKeptDefinitionIsChecked) {
    // Ends just after the opening quote of dbName, so that each use adds a column name and the
    // closing quote with the end of the tag. It defines the same field as the base module file,
    // but in group 3, so that the two files do not share a group as well.
    const std::string cellId = R"(<cellId type="IntExt" group="3" index="0" length="4" dbName=")";
    // Written once beforehand with harmless column names, only to see which of the two files the
    // directory lists first.
    writeSet({secondModule(cellId + "CID\"/>")});
    const std::string first = moduleFilesInDirectoryOrder().front();
    const std::string later = moduleFilesInDirectoryOrder().back();
    ASSERT_NE(first, later);
    // Two passes, with the reserved name first in the definition that is dropped and then in the
    // one that is kept. Only together do they show that the kept one is checked and the other is
    // not.
    for (const std::string& reservedIn : {later, first}) {
        // Tells which of the two files gets SELECT in this pass; the other keeps an ordinary
        // column name, so a reserved-column-name finding has a single possible source.
        const bool inBase = reservedIn == kModuleFile;
        // When the base file is to stay as it is, its name is replaced by itself. The text to find
        // is CELL_ID in both passes, so each call of writeSet has to start again from the unedited
        // files and not from the ones the last pass left.
        writeSet({X(R"(dbName="CELL_ID")", inBase ? R"(dbName="SELECT")" : R"(dbName="CELL_ID")"),
                  secondModule(cellId + (inBase ? "CID" : "SELECT") + "\"/>")});
        // The meaning of first and later was settled before the loop, so the order has to be the
        // same after each rewriting.
        ASSERT_EQ(first, moduleFilesInDirectoryOrder().front());
        std::multiset<std::string> rules;
        // Gathers the rules of all findings, notes included, so nothing else may be reported in
        // either pass. The file is checked along the way for the two rules that matter.
        for (const nlohmann::json& d : findings(checkJson())) {
            rules.insert(d["rule"].get<std::string>());
            if (d["rule"] == "module-field-dropped") {
                EXPECT_EQ(later, d["file"]);
            }
            if (d["rule"] == "reserved-column-name") {
                EXPECT_EQ(first, d["file"]);
            }
        }
        // The dropped definition is reported in both passes. The reserved name is added only when
        // it stands in the file listed first, whose definition is kept, and its absence in the
        // other pass shows that the dropped definition goes unchecked.
        std::multiset<std::string> expected = {"module-field-dropped"};
        if (reservedIn == first) expected.insert("reserved-column-name");
        EXPECT_EQ(expected, rules) << "reserved column name in " << reservedIn;
    }
}

// A syntax error says what was open where the parser stopped, with a note where it opened.
TEST_F(LintFixture, ASyntaxErrorNamesWhatWasOpenAndWhereItOpened) {
    // One broken file with the part of the error's message that names the open construct, and the
    // text at which that construct begins.
    struct Case {
        const char* name;
        Edit edit;
        const char* says;
        const char* openedAt;  // the note's place
        const char* openedAfter;
    };
    // A copy of the clean main file as a std::string, from which the shortened file is cut.
    const std::string main = kBaseMain;
    const Case cases[] = {
        {"an element without its end", M(R"(dbName="ALM_LOCATION"/>)", R"(dbName="ALM_LOCATION">)"),
         "this end tag does not close '<location>' (opened at 9:5)", "<location", ""},
        {"a file cut short", M("", main.substr(0, main.find("  <TableDef>"))),
         "'<AlarmFieldDef>' (opened at 2:1) is still open where the file ends", "<AlarmFieldDef>",
         ""},
        {"an unclosed comment", M("    <siteName type", "    <!-- later\n    <siteName type"),
         "the comment opened at 11:5 is never closed", "<!--", ""},
    };
    // Each case is written and checked by itself. The trace puts the case's name into any failure
    // below, including that of the ASSERT, which ends the whole test and not just this pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSet({c.edit});
        const std::vector<nlohmann::json> found = findings(checkJson());
        // Exactly the error and its note. A broken main file must not bring along findings about
        // the sections that could not be read.
        ASSERT_EQ(2u, found.size()) << nlohmann::json(found).dump(2);
        // The two are told apart by severity because nothing here relies on their order in the
        // document.
        const nlohmann::json& error = found[0]["severity"] == "error" ? found[0] : found[1];
        const nlohmann::json& note = found[0]["severity"] == "error" ? found[1] : found[0];
        EXPECT_EQ("xml-syntax", error["rule"]);
        EXPECT_THAT(error["message"].get<std::string>(), ::testing::HasSubstr(c.says));
        EXPECT_EQ("note", note["severity"]);
        // The note's place is looked up from the text and not taken from the message, so the
        // position the error speaks of and the one the note points to are checked by separate
        // means.
        const Position opened = positionOf(kMainFile, c.openedAt, c.openedAfter);
        EXPECT_EQ(opened.line, note["line"]);
        EXPECT_EQ(opened.column, note["column"]);
    }
    // Nothing open (a file of a declaration and a comment alone): nothing said to be.
    writeSet({M("", "<?xml version=\"1.0\"?>\n<!-- none yet -->\n")});
    // A file without any root element is still a syntax error, but there is no note, as there is
    // no place where something was opened.
    const std::vector<nlohmann::json> found = findings(checkJson());
    ASSERT_EQ(1u, found.size()) << nlohmann::json(found).dump(2);
    EXPECT_EQ("xml-syntax", found[0]["rule"]);
    // The message must not hold the word "open" anywhere, so wording such as "opened" would fail
    // here too.
    EXPECT_EQ(std::string::npos, found[0]["message"].get<std::string>().find("open"));
}

// The message and the hint of a finding on a group whose count is written under another
// group's name say that the counts are read by position, and which count it got.
TEST_F(LintFixture, AGroupCountReadByPositionIsSaidSo) {
    // The counts are 0 and 1 in the order they are written, so group 0 gets no slot although
    // group0="1" is given, and counter at group 0, index 0 has no room. Read by name, the same
    // line would equal the clean declaration.
    writeSet({M(R"(<IntExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/>)",
                R"(<IntExtParam GroupCount="2"><GroupDefine group1="0" group0="1"/>)")});
    // Points into the document declared after it, so it may be used only while that document
    // lives, which here is to the end of the test.
    const nlohmann::json* overfull = nullptr;
    const nlohmann::json document = checkJson();
    // Goes through the document's diagnostics and keeps the last finding of the rule, so the test
    // relies on there being one, or on each of them carrying the same remark.
    for (const nlohmann::json& d : document["diagnostics"])
        if (d["rule"] == "group-overfull") overfull = &d;
    ASSERT_NE(nullptr, overfull) << document.dump(2);
    // The expected text gives the count in both ways, by its place in the list and as it is
    // written in the file: group 0 takes the first count, which reads group1="0".
    EXPECT_THAT((*overfull)["message"].get<std::string>(),
                ::testing::HasSubstr("read by position, not by name: group 0's is count number "
                                     "1, written group1=\"0\""));
    EXPECT_THAT((*overfull)["hint"].get<std::string>(),
                ::testing::HasSubstr("read by position, not by name: write them in the order"));

    // Names in order say nothing of positions.
    writeSet({M(R"(<IntExtParam GroupCount="2"><GroupDefine group0="1" group1="0"/>)",
                R"(<IntExtParam GroupCount="2"><GroupDefine group0="0" group1="1"/>)")});
    // The same counts as before, 0 for the first group and 1 for the second, but with the names in
    // their natural order, so a remark on positions could only come from something other than the
    // names.
    const nlohmann::json inOrder = checkJson();  // alive while the loop reads it
    for (const nlohmann::json& d : inOrder["diagnostics"])
        EXPECT_EQ(std::string::npos, d["message"].get<std::string>().find("by position"))
            << d.dump(2);
}

// Gives test names such as
// LibraryRejections/LintRulesToolTest.ReportsTheMistakeWhereItStands/UnknownType, by which a
// single case can be run with a filter. A table without an instantiation like this one would
// compile and never be run.
INSTANTIATE_TEST_SUITE_P(LibraryRejections, LintRulesToolTest,
                         ::testing::ValuesIn(rejectionCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                             // Without the name function GoogleTest would number the cases, and
                             // inserting one in the table would rename those behind it.
                             return std::string(info.param.name);
                         });

// Case names need to differ only within one instantiation, since the prefix in front is part of
// the test's full name.
INSTANTIATE_TEST_SUITE_P(DeploymentFailures, LintRulesToolTest,
                         ::testing::ValuesIn(deploymentCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                             return std::string(info.param.name);
                         });

// The markup cases run through the same test body as the rest, so the exit code is checked here
// too: 0 for the warnings and 1 for the second root that holds fields.
INSTANTIATE_TEST_SUITE_P(ForgivenMarkup, LintRulesToolTest,
                         ::testing::ValuesIn(forgivenMarkupCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                             return std::string(info.param.name);
                         });

// This table holds both accepted and refused sets, so a failure in it is best read with the
// verdict expected by the single case.
INSTANTIATE_TEST_SUITE_P(Surprises, LintRulesToolTest, ::testing::ValuesIn(surpriseCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                             return std::string(info.param.name);
                         });

// The cases here with the most notes depend on the module file's tables and slots as much as on
// the main file, so a change to either clean file can show up here first.
INSTANTIATE_TEST_SUITE_P(UnreadAndCauses, LintRulesToolTest,
                         ::testing::ValuesIn(unreadAndCauseCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                             return std::string(info.param.name);
                         });

// Repeats a few mistakes in the other notation to check the reported position; the rules
// themselves are covered by the attribute cases.
INSTANTIATE_TEST_SUITE_P(ElementForm, LintRulesToolTest, ::testing::ValuesIn(elementFormCases()),
                         [](const ::testing::TestParamInfo<LintCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace alarmdef_lint_test
