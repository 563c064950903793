// Live reload of the definitions: which changes a reload takes and which it refuses, what its
// report says, and what readers see afterwards - the new set whole, or the old one untouched -
// with every pointer handed out before still valid and unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMDefinitionComparison.h"
#include "almrecord/AlmRecord.h"
#include "support/AlarmDefTest.h"
#include "support/DefinitionXml.h"
#include "support/PublishedState.h"
#include "trace/TraceCapture.h"

namespace {

using alarmdef_test::field;
using alarmdef_test::mainXml;
using alarmdef_test::moduleXml;
using kORTfm::AlmRecord_t;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The default module file. A case that assigns to this key of Definitions::modules replaces the
// file's content; a case that uses another key adds a second module file beside it.
const char* const kModuleFile = "m_alarm_define_ext.xml";

// The definition files of a case, as lines that the cases edit: the main file's layout, its
// fields and its tables, and the module files by name.
struct Definitions {
    // One count per declared group. IntExt group 0 holds one parameter, taken by vendor; StrExt
    // group 0 holds two, index 0 taken by site and index 1 free for a case to fill. StrExt group 2
    // is not declared here: it comes from the module field mod.
    std::vector<int> intCounts{1, 0};
    std::vector<int> strCounts{2, 0};
    // The digit that starts a key sets the place of the field in the main file, because mainText()
    // walks the map in key order. Assigning to "4site" keeps the field's place, while moving the
    // same text to "0site" puts it before alarmId.
    std::map<std::string, std::string> mainFields{
        {"1alarmId", field("alarmId", "Integer", 4)},
        {"2location", field("location", "String", 64)},
        {"3vendor", field("vendor", "IntExt", 4, 0, 0, "defaultValue=\"7\"")},
        {"4site", field("site", "StrExt", 16, 0, 0, "defaultValue=\"old site\"")},
    };
    // The names and their order are what tableFields() gives back, with the module's own entry
    // after them: alarmId, location, site, mod for the defaults. vendor is a defined field but not
    // a column of this table.
    std::string tables = "<tbl_alm_log><alarmId/><location/><site/></tbl_alm_log>";
    std::map<std::string, std::string> modules{
        {kModuleFile, moduleXml(field("mod", "StrExt", 8, 2, 0, "defaultValue=\"m\""),
                                "<tbl_alm_log><mod/></tbl_alm_log>")}};
    std::string rawMain;  // when set, written as the main file instead

    // A set rawMain wins over the fields, counts and tables, which are then ignored. That lets a
    // case write text no list of fields could produce, such as XML that breaks off.
    std::string mainText() const {
        if (!rawMain.empty()) return rawMain;
        std::string fields;
        for (const auto& entry : mainFields) fields += entry.second;
        return mainXml(intCounts, strCounts, fields, tables);
    }
};

using Published = alarmdef_test::PublishedState;

// The record is made on the spot, so it is filled with the defaults of the set live at the time of
// the call. A record made before a reload keeps the defaults of its earlier set, which is why the
// tests hold such records separately.
std::string filledStr(int group, int index) {
    AlmRecord_t record;
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    return record.getStrExtParam(group, index);
}

// A null log becomes the one-element list "<no log>", so a test fails with a readable mismatch
// instead of dereferencing null. The caller of the factory owns the log, hence the unique_ptr.
std::vector<std::string> tableFields(const std::string& table) {
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> log(factory.getConcreteAlarmFieldLog(table, false, false));
    return log ? log->m_fieldNames : std::vector<std::string>{"<no log>"};
}

// Streamed into failing assertions, one line per reason, so that a surprising refusal shows its
// cause in the test output.
std::string describe(const std::vector<QZFMReloadReason>& reasons) {
    std::string text;
    for (const QZFMReloadReason& r : reasons)
        text += r.file + ":" + std::to_string(r.line) + ": " + r.field + ": " + r.message + "\n";
    return text;
}

// Matched by position with the report's reasons, so their order counts. File and field must be
// equal, the message needs only to contain the given part, and located must agree with the
// reported line being above 0.
struct ExpectedReason {
    std::string file;
    std::string field;
    std::string message;   // a part of the message
    bool located = false;  // a line is given (the definition check's rejections)
};

// One edit of the default files and what the reload makes of it. The result 33000 means taken and
// 33002 refused; a refused case may still list added, removed and changed fields, since the report
// describes the attempt too.
struct ReloadCase {
    const char* what;
    std::function<void(Definitions&)> edit;  // null: the files stay as they are
    long result;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    // Field name to the attributes that differ. The report's list is turned into a map before the
    // comparison, so the order of the fields does not matter, but the order of the attributes of
    // one field does.
    std::map<std::string, std::vector<std::string>> changed;
    std::vector<ExpectedReason> reasons;
    // What readers see afterwards, beyond the whole published state compared.
    std::function<void()> afterwards;
};

// Writes every file of `definitions` into the definition directory `conf`.
void writeDefinitions(const std::string& conf, const Definitions& definitions) {
    // Nothing is deleted here: a module file from an earlier call stays in the directory if the
    // new definitions no longer name it. ReloadTest::write() removes such files first; a fresh
    // directory can be filled directly.
    alarmdef_test::writeFile(conf + "/dornsvc_alarm_define.xml", definitions.mainText());
    for (const auto& entry : definitions.modules)
        alarmdef_test::writeFile(conf + "/" + entry.first, entry.second);
}

// Remembers which module files it wrote, so that a test can go from one set of files to the next
// in the same directory.
class ReloadTest : public alarmdef_test::AlarmDefTest {
  protected:
    void write(const Definitions& definitions) {
        // Module files that have left the definitions must go from the disk first. Otherwise the
        // reload would still read them, and a case that removes a module file would see no change
        // at all.
        for (const auto& entry : m_written)
            if (definitions.modules.count(entry) == 0)
                std::remove((confDir() + "/" + entry).c_str());
        writeDefinitions(confDir(), definitions);
        // Names are added on each write and so may repeat. A second remove of a file already gone
        // merely fails, and its result is ignored.
        for (const auto& entry : definitions.modules) m_written.push_back(entry.first);
    }
    // Brings the process to an accepted start-up with these files. A failed ASSERT marks the test
    // as failed but returns from this helper only; the calling test goes on.
    void start(const Definitions& definitions) {
        // Many cases run in one process, so the live set, the kept sets and the slot history of
        // the case before have to go. A slot remembered from an earlier case could make a valid
        // reload look refused.
        alarmdef_test::resetProcessState();
        write(definitions);
        ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    }

    // Module file names only; the main file is overwritten by each write and needs no removal.
    std::vector<std::string> m_written;
};

// Built once, on the first call. The lambdas capture nothing and run later: an edit on a fresh
// Definitions before the reload, and afterwards when the reload and the common checks are done.
const std::vector<ReloadCase>& reloadCases() {
    static const std::vector<ReloadCase> cases = {
        {"unchanged files: accepted, nothing built, published or kept",
         nullptr,
         33000,
         {},
         {},
         {},
         {},
         [] {
             const QZFMReloadStatus status = QZFMAlarmDefineModule::reloadStatus();
             EXPECT_TRUE(status.lastUnchanged);
             EXPECT_EQ(33000, status.lastResult);
             EXPECT_EQ(0u, status.retainedSets);
             EXPECT_EQ("old site", filledStr(0, 0));
         }},
        {"an edited default is live after the reload",
         [](Definitions& d) {
             d.mainFields["4site"] = field("site", "StrExt", 16, 0, 0, "defaultValue=\"new site\"");
         },
         33000,
         {},
         {},
         {{"site", {"defaultValue"}}},
         {},
         [] { EXPECT_EQ("new site", filledStr(0, 0)); }},
        {"a main-file edit: a field in a free slot, a length, a flag, a title",
         [](Definitions& d) {
             // The length goes from 16 to 40 with no dbLength given, so the report names both
             // length and dbLength: the second follows the first. The default stays the same and
             // is therefore not listed.
             d.mainFields["4site"] =
                 field("site", "StrExt", 40, 0, 0, "defaultValue=\"old site\" title=\"Site\"");
             // Index 1 of StrExt group 0 is free, since the group is declared with two parameters.
             // The new field needs no change of the counts.
             d.mainFields["5cell"] = field("cell", "StrExt", 12, 0, 1);
             // Written by hand rather than with field(). isDBnullAllowed and isPersistent do not
             // appear here, and the report names them as changed beside the isDBIndex that is set.
             d.mainFields["2location"] =
                 "<location type=\"String\" length=\"64\" isDBIndex=\"true\"/>";
         },
         33000,
         {"cell"},
         {},
         {{"location", {"isDBIndex", "isDBnullAllowed", "isPersistent"}},
          {"site", {"length", "dbLength", "title"}}},
         {},
         [] {
             // The limits kept with the record type follow the reload: slot 0 takes the 40 of the
             // longer site, slot 1 the 12 of the new cell.
             EXPECT_EQ(40u, AlmRecord_t::strExtMetadata.maxLength(0, 0));
             EXPECT_EQ(12u, AlmRecord_t::strExtMetadata.maxLength(0, 1));
             EXPECT_EQ("Site", QZFMAlarmFieldPropManager::instance()->getProp("site")->getTitle());
         }},
        {"a removed field and a changed table list",
         [](Definitions& d) {
             d.mainFields.erase("2location");
             // Two changes at once, of which the report shows one: location is listed as removed,
             // but the new order of the table's columns appears nowhere in added, removed or
             // changed. It is seen only through the field log.
             d.tables = "<tbl_alm_log><site/><alarmId/></tbl_alm_log>";
         },
         33000,
         {},
         {"location"},
         {},
         {},
         [] {
             EXPECT_EQ(nullptr, QZFMAlarmFieldPropManager::instance()->getPropByDbName("location"));
             EXPECT_THAT(tableFields("tbl_alm_log"), ElementsAre("site", "alarmId", "mod"));
         }},
        {"a module file added: a new group",
         [](Definitions& d) {
             // The main file declares IntExt groups 0 and 1. A module field in group 3 is enough
             // to extend the layout, so the group count becomes 4, for the groups 0 to 3.
             d.modules["n_alarm_define_ext.xml"] =
                 moduleXml(field("radio", "IntExt", 4, 3, 0, "defaultValue=\"5\""));
         },
         33000,
         {"radio"},
         {},
         {},
         {},
         [] {
             AlmRecord_t record;
             kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
             EXPECT_EQ(5, record.getIntExtParam(3, 0));
             EXPECT_EQ(4u, AlmRecord_t::intExtMetadata.groupCount());
         }},
        {"a module field of a main field's name: only the record lookups find is compared",
         [](Definitions& d) {
             // The two fields named cell stand in different slots, group 0 index 1 here and group
             // 2 index 1 in the module file, so they do not compete for a slot. The report still
             // lists the name once.
             d.mainFields["5cell"] = field("cell", "StrExt", 12, 0, 1);
             d.modules[kModuleFile] =
                 moduleXml(field("mod", "StrExt", 8, 2, 0, "defaultValue=\"m\"") +
                               field("cell", "StrExt", 20, 2, 1),
                           "<tbl_alm_log><mod/></tbl_alm_log>");
         },
         33000,
         {"cell"},
         {},
         {},
         {},
         [] {
             // A lookup by name gives the module's record, in group 2, and not the main file's in
             // group 0.
             EXPECT_EQ(2, QZFMAlarmFieldPropManager::instance()->getProp("cell")->getGroup());
             // The same files again: the shadowed record is not taken for the field on
             // either side, so nothing changes.
             QZFMReloadReport again;
             // This reload runs inside the case's own check and changes the process's counters and
             // status. It can do so because afterwards is the last thing called for a case.
             EXPECT_EQ(33000, QZFMAlarmDefineModule::reload(&again)) << describe(again.reasons);
             EXPECT_THAT(again.added, ::testing::IsEmpty());
             EXPECT_THAT(again.removed, ::testing::IsEmpty());
             EXPECT_THAT(again.changed, ::testing::IsEmpty());
         }},
        {"a module file removed: its group keeps its size, its slot stays reserved",
         [](Definitions& d) { d.modules.clear(); },
         33000,
         {},
         {"mod"},
         {},
         {},
         [] {
             // Records made while mod was live still have a place for it, so group 2 stays with
             // one parameter although no field defines it. Three groups remain: 0 and 1 from the
             // main file, and the retired 2.
             EXPECT_EQ(3u, AlmRecord_t::strExtMetadata.groupCount());
             EXPECT_EQ(1u, AlmRecord_t::strExtMetadata.paramCount(2));
             QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
             EXPECT_EQ(3, manager->strExtGroupCount());
             // The 2 and 0 are the declared counts; the 1 at the end is the reserved slot of mod.
             // The manager agrees here with the record layout checked above.
             EXPECT_THAT(manager->strExtSubGroupCountList(), ElementsAre(2, 0, 1));
             EXPECT_EQ(nullptr, manager->findProp("mod"));
             EXPECT_EQ("", filledStr(2, 0));  // no field, no default
             EXPECT_THAT(tableFields("tbl_alm_log"), ElementsAre("alarmId", "location", "site"));
         }},
        {"a declared group shrinks",
         [](Definitions& d) {
             // No field stands at index 1, and site at index 0 would still fit in a group of one.
             // The lower count alone is the ground for the refusal.
             d.strCounts = {1, 0};
         },
         33002,
         {},
         {},
         {},
         {{"dornsvc_alarm_define.xml", "", "StrExt group 0 shrinks from 2 to 1 parameters"}},
         nullptr},
        {"type, slot and column name of staying fields change",
         [](Definitions& d) {
             // Each of these fields keeps its name but gets something a staying field may not
             // change. A field gives one reason however many attributes differ: mod changes in
             // five and is refused for its type. The main file's reasons come first, in the order
             // of its fields, and then the module's.
             d.mainFields["1alarmId"] = field("alarmId", "String", 4);
             // Index 1 is free, and the move is refused all the same. The default is left out here
             // as well, which is why defaultValue is reported beside index.
             d.mainFields["4site"] = field("site", "StrExt", 16, 0, 1);
             d.mainFields["2location"] = field("location", "String", 64, 0, 0, "dbName=\"LOC\"");
             d.modules[kModuleFile] = moduleXml(field("mod", "IntExt", 4, 2, 0));
         },
         33002,
         {},
         {},
         {{"alarmId", {"type", "dbType"}},
          {"location", {"dbName"}},
          {"site", {"index", "defaultValue"}},
          {"mod", {"type", "dbType", "length", "dbLength", "defaultValue"}}},
         {{"dornsvc_alarm_define.xml", "alarmId", "type changes from Integer to String"},
          {"dornsvc_alarm_define.xml", "location", "dbName changes from location to LOC"},
          {"dornsvc_alarm_define.xml", "site", "index changes from 0 to 1"},
          {kModuleFile, "mod", "type changes from StrExt to IntExt"}},
         nullptr},
        {"a staying field moves to another group",
         [](Definitions& d) {
             // Group 0 keeps its count and group 1 gains a parameter, so that vendor fits at its
             // new place and no group shrinks. The change of group is then the single reason.
             d.intCounts = {1, 1};
             d.mainFields["3vendor"] = field("vendor", "IntExt", 4, 1, 0, "defaultValue=\"7\"");
         },
         33002,
         {},
         {},
         {{"vendor", {"group"}}},
         {{"dornsvc_alarm_define.xml", "vendor", "group changes from 0 to 1"}},
         nullptr},
        {"a removed field's slot given to another field",
         [](Definitions& d) {
             // The map key stays "4site" but the field is now called place, with the type, group
             // and index that site had. The table list is cut down as well, because site is no
             // longer defined.
             d.mainFields["4site"] = field("place", "StrExt", 16, 0, 0);
             d.tables = "<tbl_alm_log><alarmId/></tbl_alm_log>";
         },
         33002,
         {"place"},
         {"site"},
         {},
         {{"dornsvc_alarm_define.xml", "place",
           "StrExt slot group 0 index 0 was held by the field site"}},
         nullptr},
        {"an invalid main file",
         [](Definitions& d) { d.mainFields["5bad"] = field("bad", "Integer", 3); },
         33002,
         {},
         {},
         {},
         {{"dornsvc_alarm_define.xml", "bad", "[integer-width]", true}},
         nullptr},
        {"an unreadable main file",
         [](Definitions& d) { d.rawMain = "<AlarmFieldDef><broken"; },
         33002,
         {},
         {},
         {},
         {{"dornsvc_alarm_define.xml", "", "[xml-syntax]", true}},
         nullptr},
        {"an unreadable module file",
         [](Definitions& d) { d.modules[kModuleFile] = "<AlarmFieldDef><FieldDefine>"; },
         33002,
         {},
         {},
         {},
         {{kModuleFile, "", "[xml-syntax]", true}},
         nullptr},
    };
    return cases;
}

// Each case starts afresh from the default files, takes pointers and a snapshot, reloads the
// edited files, and then checks three things: the report, what was handed out before, and what
// readers see now.
TEST_F(ReloadTest, EachCaseIsTakenWholeOrRefusedWithItsReasons) {
    for (const ReloadCase& c : reloadCases()) {
        SCOPED_TRACE(c.what);
        Definitions definitions;
        start(definitions);
        // A record made before, and the manager and a field record handed out before.
        AlmRecord_t before;
        QZFMAlarmFieldPropManager* oldManager = QZFMAlarmFieldPropManager::instance();
        const QZFMAlarmFieldProp* oldSite = oldManager->getProp("site");
        // Taken after the start-up and before the reload, as the state that an unchanged or a
        // refused reload must leave exactly as it was.
        const Published published = Published::now();

        if (c.edit) c.edit(definitions);
        // Also done when there is no edit: the files are rewritten with the same bytes, and the
        // reload must still call them unchanged.
        write(definitions);
        // Created after start(), so the traces of the start-up are not among those counted below.
        kORTcommon::TraceCapture capture(5);
        QZFMReloadReport report;
        EXPECT_EQ(c.result, QZFMAlarmDefineModule::reload(&report));
        EXPECT_EQ(c.result, report.result);
        EXPECT_THAT(report.added, ElementsAreArray(c.added));
        EXPECT_THAT(report.removed, ElementsAreArray(c.removed));
        std::map<std::string, std::vector<std::string>> changed;
        for (const QZFMReloadFieldChange& change : report.changed)
            changed[change.field] = change.what;
        EXPECT_EQ(c.changed, changed);
        // An ASSERT, because the loop below indexes both lists with the same i and must not run
        // past the shorter one. When it fails the whole test ends, and the cases after this one
        // are not run.
        ASSERT_EQ(c.reasons.size(), report.reasons.size()) << describe(report.reasons);
        for (size_t i = 0; i < c.reasons.size(); ++i) {
            EXPECT_EQ(c.reasons[i].file, report.reasons[i].file) << i;
            EXPECT_EQ(c.reasons[i].field, report.reasons[i].field) << i;
            EXPECT_THAT(report.reasons[i].message, HasSubstr(c.reasons[i].message)) << i;
            EXPECT_EQ(c.reasons[i].located, report.reasons[i].line > 0) << i;
        }

        // The handed-out pointers read what they read before, whatever the result.
        EXPECT_EQ(published.fields, oldManager->getPropCount());
        EXPECT_EQ("site", oldSite->getName());
        // Still 16 in the case that lengthens site to 40. A changed field gets a record of its
        // own, and the one handed out before is not written to.
        EXPECT_EQ(16, oldSite->getLength());
        // Filled after the reload but made before it. In the case of the edited default, this
        // record still receives "old site", while a record made afterwards receives "new site".
        kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(before);
        EXPECT_EQ("old site", before.getStrExtParam(0, 0));  // its own set's default
        EXPECT_EQ(7, before.getIntExtParam(0, 0));

        EXPECT_EQ(!c.edit, report.unchanged);
        if (!c.edit) {
            // Unchanged: readers see exactly what they saw; nothing more is kept.
            EXPECT_TRUE(Published::now() == published);
            EXPECT_EQ(oldManager, QZFMAlarmFieldPropManager::instance());
            EXPECT_EQ(0u, report.retainedSets);
            EXPECT_EQ(0u, report.retainedBytes);
        } else if (c.result == 33000) {
            EXPECT_TRUE(report.reasons.empty());
            EXPECT_NE(oldManager, QZFMAlarmFieldPropManager::instance());
            // The one kept set is the start-up's, which the accepted reload replaced. It must stay
            // alive because oldManager and oldSite point into it.
            EXPECT_EQ(1u, report.retainedSets);
            EXPECT_GT(report.retainedBytes, 0u);
        } else {
            // Refused: readers see exactly what they saw, and every reason is traced once.
            EXPECT_TRUE(Published::now() == published);
            // A refused reload replaces no set, so there is none to keep.
            EXPECT_EQ(0u, report.retainedSets);
            for (const QZFMReloadReason& reason : report.reasons) {
                // Put together from the report's own values, so the trace and the report must
                // agree on file, line, field and message. A count of 1 rules out a missing line as
                // well as a doubled one.
                const std::string traced =
                    "QZFMAlarmDefineModule::reload, refused, file:" + reason.file +
                    ", line:" + std::to_string(reason.line) + ", field:" + reason.field + ", " +
                    reason.message;
                EXPECT_EQ(1u, capture.count(traced)) << traced;
            }
        }
        // Must come last: a case's own check may reload again, which would upset the counts and
        // pointers compared above.
        if (c.afterwards) c.afterwards();
    }
}

// Reloads one after another, each step also compared beforehand as `alarmdef diff` compares
// the deployed files with the new ones: with the running process's slot history (--live) the
// verdict is always the reload's; without it, the two directories alone may say otherwise.
struct ReloadStep {
    const char* what;
    // Applied to a copy of the files last accepted, not to the defaults. Unlike the edit of a
    // ReloadCase it must not be null; a step without changes uses an empty function.
    std::function<void(Definitions&)> edit;
    long result;
    // Empty for an accepted step, and never null, since its first character is read to tell the
    // two apart.
    const char* reason;  // a part of the one reason of a refusal
    // Differs from result where a slot was given up in an earlier step. The deployed files no
    // longer show its former field, so the two directories alone give 33000 where the process,
    // which remembers it, gives 33002.
    long withoutLive;    // the verdict of the two directories alone
    std::function<void()> afterwards;
};

struct ReloadSequence {
    const char* what;
    std::function<void(Definitions&)> start;  // the start-up's files, from the defaults
    // Run in order in one process, each building on the accepted steps before it. Moving or
    // dropping a step changes what the later ones start from.
    std::vector<ReloadStep> steps;
};

// The table list names mod, so the fields passed in should include a field of that name.
std::string moduleWith(const std::string& fields) {
    return moduleXml(fields, "<tbl_alm_log><mod/></tbl_alm_log>");
}

const std::vector<ReloadSequence>& reloadSequences() {
    static const std::vector<ReloadSequence> sequences = {
        {"a module file retired, then the reloads after it",
         nullptr,
         {{"the module file removed", [](Definitions& d) { d.modules.clear(); }, 33000, "", 33000,
           [] { EXPECT_EQ(1u, AlmRecord_t::strExtMetadata.paramCount(2)); }},
          {"the same files again", [](Definitions&) {}, 33000, "", 33000,
           [] { EXPECT_EQ(3u, AlmRecord_t::strExtMetadata.groupCount()); }},
          {"another module file wants the retired field's slot",
           [](Definitions& d) {
               // Group 2 index 0 belonged to mod, which was removed two steps before. Neither
               // directory mentions mod any more, so the refusal can come only from the slot
               // history.
               d.modules["n_alarm_define_ext.xml"] = moduleXml(field("radio", "StrExt", 8, 2, 0));
           },
           33002, "StrExt slot group 2 index 0 was held by the field mod", 33000, nullptr},
          {"a module file with a new group beyond the retired one",
           [](Definitions& d) {
               // The step before was refused, so its radio is not in the files this step starts
               // from. The field now asks for IntExt group 3, a place no field has held.
               d.modules.clear();
               d.modules["n_alarm_define_ext.xml"] =
                   moduleXml(field("radio", "IntExt", 4, 3, 0, "defaultValue=\"5\""));
           },
           33000, "", 33000,
           [] {
               EXPECT_EQ(4u, AlmRecord_t::intExtMetadata.groupCount());
               EXPECT_EQ(1u, AlmRecord_t::strExtMetadata.paramCount(2));  // still reserved
           }},
          {"the module file back: its field takes its slot again",
           [](Definitions& d) {
               // Accepted although the slot is reserved, because it is reserved for this very
               // field: same name, type, group and index. The default may differ, and new records
               // get "back".
               d.modules[kModuleFile] =
                   moduleWith(field("mod", "StrExt", 8, 2, 0, "defaultValue=\"back\""));
           },
           33000, "", 33000, [] { EXPECT_EQ("back", filledStr(2, 0)); }}}},
        {"a module group's highest-index field removed",
         [](Definitions& d) {
             d.modules[kModuleFile] =
                 moduleWith(field("mod", "StrExt", 8, 2, 0) + field("modTail", "StrExt", 8, 2, 1));
         },
         {{"the field removed",
           [](Definitions& d) {
               // One field is left in the file, yet the group keeps two parameters: index 1 stays
               // reserved for modTail, as the next step shows.
               d.modules[kModuleFile] = moduleWith(field("mod", "StrExt", 8, 2, 0));
           },
           33000, "", 33000, [] { EXPECT_EQ(2u, AlmRecord_t::strExtMetadata.paramCount(2)); }},
          {"another field in its slot",
           [](Definitions& d) {
               d.modules[kModuleFile] =
                   moduleWith(field("mod", "StrExt", 8, 2, 0) + field("other", "StrExt", 8, 2, 1));
           },
           33002, "StrExt slot group 2 index 1 was held by the field modTail", 33000, nullptr}}},
        {"a main-file slot refilled after its field was removed",
         nullptr,
         {{"the field removed",
           [](Definitions& d) {
               d.mainFields.erase("4site");
               d.tables = "<tbl_alm_log><alarmId/></tbl_alm_log>";
           },
           33000, "", 33000, nullptr},
          {"a new field in its slot",
           [](Definitions& d) { d.mainFields["4place"] = field("place", "StrExt", 16, 0, 0); },
           33002, "StrExt slot group 0 index 0 was held by the field site", 33000, nullptr},
          {"the removed field back with another column name",
           [](Definitions& d) {
               // The refused place never became part of the accepted files, so this erase finds
               // nothing to remove. The field site returns to its own slot but with the column
               // SITE2, and is refused: the process remembers a removed field's column name as
               // well as its slot.
               d.mainFields.erase("4place");
               d.mainFields["4site"] = field("site", "StrExt", 16, 0, 0, "dbName=\"SITE2\"");
           },
           33002, "dbName changes from site to SITE2", 33000, nullptr}}},
        {"a field moved to another group is refused, with or without the history",
         nullptr,
         {{"the IntExt field moved from group 0 to group 1",
           [](Definitions& d) {
               // The field is in both the old and the new files, so the two directories are enough
               // to see the move. Both verdicts are 33002.
               d.intCounts = {1, 1};
               d.mainFields["3vendor"] = field("vendor", "IntExt", 4, 1, 0);
           },
           33002, "group changes from 0 to 1", 33002, nullptr}}},
        {"a declared group lowered is refused, with or without the history",
         nullptr,
         {{"the StrExt group 0 declared with one parameter",
           [](Definitions& d) {
               // With site removed, no field is left in StrExt group 0 at all. Lowering its
               // declared count from 2 to 1 is refused even then.
               d.mainFields.erase("4site");
               d.tables = "<tbl_alm_log><alarmId/></tbl_alm_log>";
               d.strCounts = {1, 0};
           },
           33002, "StrExt group 0 shrinks from 2 to 1 parameters", 33002, nullptr}}},
    };
    return sequences;
}

// The line number is left out, so comparing two of these lists covers file, field and message in
// their order.
std::vector<std::string> reasonTexts(const QZFMReloadReport& report) {
    std::vector<std::string> texts;
    for (const QZFMReloadReason& r : report.reasons)
        texts.push_back(r.file + ": " + r.field + ": " + r.message);
    return texts;
}

TEST_F(ReloadTest, ReloadSequencesAndTheDiffWithTheLiveHistory) {
    for (const ReloadSequence& sequence : reloadSequences()) {
        SCOPED_TRACE(sequence.what);
        // The files of the set that is live in the process. They move on only when a step is
        // accepted.
        Definitions live;
        if (sequence.start) sequence.start(live);
        start(live);
        for (const ReloadStep& step : sequence.steps) {
            SCOPED_TRACE(step.what);
            Definitions next = live;
            step.edit(next);
            write(next);
            // A new directory for each step, so no module file of an earlier step can be left in
            // it. It plays the deployed side and holds the accepted files, while the fixture's own
            // root already holds the new ones.
            alarmdef_test::TempDir deployed;
            writeDefinitions(deployed.path() + "/common/alarm/conf", live);

            QZFMReloadReport plain, withLive, reloaded;
            uint64_t fromHash = 0;
            const long plainResult =
                QZFMDefinitionComparison::compare(deployed.path(), m_root.path(), plain, fromHash);
            // Has to run before the reload: the history must be the one the reload itself will
            // judge by, and an accepted reload adds to it.
            const long liveResult = QZFMDefinitionComparison::compare(
                deployed.path(), m_root.path(), QZFMAlarmDefineModule::liveSlotHistory(), withLive,
                fromHash);
            const long result = QZFMAlarmDefineModule::reload(&reloaded);

            EXPECT_EQ(step.result, result) << describe(reloaded.reasons);
            EXPECT_EQ(step.withoutLive, plainResult) << describe(plain.reasons);
            // Compared with what the reload really returned and not with the step's expectation,
            // so the two must agree even when the expectation is wrong.
            EXPECT_EQ(result, liveResult) << describe(withLive.reasons);
            EXPECT_EQ(reasonTexts(reloaded), reasonTexts(withLive));
            EXPECT_EQ(reloaded.added, withLive.added);
            EXPECT_EQ(reloaded.removed, withLive.removed);
            if (*step.reason == '\0') {
                EXPECT_TRUE(reloaded.reasons.empty()) << describe(reloaded.reasons);
            } else {
                ASSERT_EQ(1u, reloaded.reasons.size()) << describe(reloaded.reasons);
                EXPECT_THAT(reloaded.reasons[0].message, HasSubstr(step.reason));
            }
            // After a refusal the process still runs with the earlier files, so the next step must
            // be edited from those.
            if (result == 33000) live = next;
            if (step.afterwards) step.afterwards();
        }
    }
}

TEST_F(ReloadTest, ASlotStaysItsFieldsAcrossReloads) {
    // The field goes in one reload and its slot is wanted by another in the next: refused,
    // because records made while the first was live still hold its values there.
    Definitions definitions;
    start(definitions);
    definitions.mainFields.erase("4site");
    definitions.tables = "<tbl_alm_log><alarmId/></tbl_alm_log>";
    write(definitions);
    QZFMReloadReport report;
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&report));
    EXPECT_THAT(report.removed, ElementsAre("site"));

    definitions.mainFields["4place"] = field("place", "StrExt", 16, 0, 0);
    write(definitions);
    // The same report object is passed to each reload, and the lists read after a call are those
    // of that call alone: the refused place does not show up in the added list checked further
    // down.
    EXPECT_EQ(33002, QZFMAlarmDefineModule::reload(&report));
    ASSERT_EQ(1u, report.reasons.size());
    EXPECT_THAT(report.reasons[0].message, HasSubstr("was held by the field site"));

    // The field itself may come back to its slot.
    definitions.mainFields.erase("4place");
    definitions.mainFields["4site"] = field("site", "StrExt", 16, 0, 0);
    write(definitions);
    EXPECT_EQ(33000, QZFMAlarmDefineModule::reload(&report));
    EXPECT_THAT(report.added, ElementsAre("site"));
    // Two accepted reloads have each replaced a set. The refused one between them adds nothing.
    EXPECT_EQ(2u, report.retainedSets);

    // After a clean-up the process starts afresh: nothing is remembered, nothing kept.
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    EXPECT_EQ(0u, QZFMAlarmDefineModule::reloadStatus().retainedSets);
}

TEST_F(ReloadTest, UnchangedRecordsAreSharedAndEverySetsPointersStayTheirs) {
    Definitions definitions;
    start(definitions);
    QZFMAlarmFieldPropManager* first = QZFMAlarmFieldPropManager::instance();
    const QZFMAlarmFieldProp* alarmId = first->getProp("alarmId");
    const QZFMAlarmFieldProp* site = first->getProp("site");
    // Made while the first set is live and left unfilled until after the last reload, to show that
    // a record is bound to its set when it is made and not when it is filled.
    AlmRecord_t madeFirst;

    // Only a default changes: every record, and the manager's table with them, is shared.
    definitions.mainFields["4site"] = field("site", "StrExt", 16, 0, 0, "defaultValue=\"two\"");
    write(definitions);
    QZFMReloadReport report;
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&report)) << describe(report.reasons);
    QZFMAlarmFieldPropManager* second = QZFMAlarmFieldPropManager::instance();
    // The manager is a new object even though its records are shared, because the defaults differ
    // between the two sets.
    ASSERT_NE(first, second);
    EXPECT_EQ(alarmId, second->getProp("alarmId"));
    EXPECT_EQ(site, second->getProp("site"));
    EXPECT_EQ(site, second->getProp(QZFMAlarmFieldProp::TYPE_STR_EXT, 0, 0));
    // Compares the address of the first listed record, so the ordered list must share its records
    // just as the lookups by name and by slot do.
    EXPECT_EQ(&*first->begin()[0], &*second->begin()[0]);
    EXPECT_LT(report.retainedBytes, 4096u);  // the manager replaced, not its set

    // A title changes: that record is the new set's own, the others are still shared, and
    // each manager answers with its own set.
    definitions.mainFields["4site"] =
        field("site", "StrExt", 16, 0, 0, "defaultValue=\"two\" title=\"Site\"");
    write(definitions);
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&report)) << describe(report.reasons);
    QZFMAlarmFieldPropManager* third = QZFMAlarmFieldPropManager::instance();
    EXPECT_EQ(alarmId, third->getProp("alarmId"));
    EXPECT_EQ(alarmId, third->getPropByDbName("alarmId"));
    const QZFMAlarmFieldProp* newSite = third->getProp("site");
    ASSERT_NE(nullptr, newSite);
    // Here the record itself differs, since the title is part of it. The default is not, which is
    // why the reload before this one could share the record of site.
    EXPECT_NE(site, newSite);
    EXPECT_EQ("Site", newSite->getTitle());
    EXPECT_EQ(newSite, third->getProp(QZFMAlarmFieldProp::TYPE_STR_EXT, 0, 0));
    EXPECT_EQ(site, second->getProp("site"));
    EXPECT_EQ("", site->getTitle());
    QZFMAlarmFieldPropManager::PropMap modules;
    third->popMsgPropMap(modules);
    ASSERT_EQ(1u, modules.count("mod"));
    EXPECT_EQ(third->getProp("mod"), modules["mod"]);
    EXPECT_EQ(first->getProp("mod"), modules["mod"]);  // unchanged: the first set's record

    // Many reloads back and forth later, a record made by the first set is still filled with
    // the first set's defaults, and the last set's with its own.
    for (int i = 0; i < 40; ++i) {
        definitions.mainFields["4site"] =
            field("site", "StrExt", 16, 0, 0,
                  i % 2 == 0 ? "defaultValue=\"even\"" : "defaultValue=\"odd\"");
        write(definitions);
        ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&report)) << describe(report.reasons);
    }
    kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(madeFirst);
    EXPECT_EQ("old site", madeFirst.getStrExtParam(0, 0));
    // The loop ends with i at 39, an odd number, so "odd" is the default of the live set.
    EXPECT_EQ("odd", filledStr(0, 0));
    EXPECT_EQ(site, first->getProp("site"));
    EXPECT_EQ(16, site->getLength());
}

// A reload takes a record the process holds only for a field every attribute of which reads as
// that record: each attribute edited alone gives the field a record of its own with the new
// value, the report names what changed, and the fields around it keep their records.
TEST_F(ReloadTest, EachAttributeEditedAloneGivesTheFieldANewRecord) {
    // The flags and the default are written out, so that each edit below changes one value against
    // a known one and does not depend on what a missing attribute means.
    const std::map<std::string, std::string> base{{"type", "StrExt"},
                                                  {"length", "16"},
                                                  {"group", "0"},
                                                  {"index", "0"},
                                                  {"isDBIndex", "false"},
                                                  {"isDBUnique", "false"},
                                                  {"isDBnullAllowed", "true"},
                                                  {"isPersistent", "true"},
                                                  {"defaultValue", "old site"}};
    // Replaces an attribute of the base or adds one it lacks, such as title or dbType, and leaves
    // the others as they are.
    const auto siteWith = [&base](const std::string& attribute, const std::string& value) {
        std::map<std::string, std::string> attributes = base;
        attributes[attribute] = value;
        std::string xml = "<site";
        for (const auto& entry : attributes) xml += " " + entry.first + "=\"" + entry.second + "\"";
        return xml + "/>";
    };
    // A null reads stands for an edit that gives no new record, either because the reload is
    // refused or because the record does not hold the attribute edited.
    struct Edit {
        const char* attribute;
        const char* value;
        long result;
        std::vector<std::string> changed;
        std::function<bool(const QZFMAlarmFieldProp&)> reads;  // the new record, when accepted
    };
    const std::vector<Edit> edits = {
        // A default belongs to an extension column: a String column has none.
        {"dbType",
         "String",
         33000,
         {"dbType", "defaultValue"},
         [](const QZFMAlarmFieldProp& p) { return p.dbType == QZFMAlarmFieldProp::TYPE_STRING; }},
        {"length",
         "20",
         33000,
         {"length", "dbLength"},
         [](const QZFMAlarmFieldProp& p) { return p.length == 20 && p.dbLength == 20; }},
        {"dbLength",
         "24",
         33000,
         {"dbLength"},
         [](const QZFMAlarmFieldProp& p) { return p.length == 16 && p.dbLength == 24; }},
        {"title",
         "Site",
         33000,
         {"title"},
         [](const QZFMAlarmFieldProp& p) { return p.title == "Site"; }},
        {"description",
         "where",
         33000,
         {"description"},
         [](const QZFMAlarmFieldProp& p) { return p.description == "where"; }},
        {"idmap",
         "place",
         33000,
         {"idmap"},
         [](const QZFMAlarmFieldProp& p) { return p.idMap == "place"; }},
        {"isDBIndex",
         "true",
         33000,
         {"isDBIndex"},
         [](const QZFMAlarmFieldProp& p) { return p.isDbIndex; }},
        {"isDBUnique",
         "true",
         33000,
         {"isDBUnique"},
         [](const QZFMAlarmFieldProp& p) { return p.isDBUnique; }},
        {"isDBnullAllowed",
         "false",
         33000,
         {"isDBnullAllowed"},
         [](const QZFMAlarmFieldProp& p) { return !p.isDBnullAllowed; }},
        {"isPersistent",
         "false",
         33000,
         {"isPersistent"},
         [](const QZFMAlarmFieldProp& p) { return !p.isPersistent; }},
        {"defaultValue", "new site", 33000, {"defaultValue"}, nullptr},  // the record is shared
        {"index", "1", 33002, {"index"}, nullptr},
        {"dbName", "SITE", 33002, {"dbName"}, nullptr},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.attribute);
        Definitions definitions;
        // The base already has group 0, so this gives the base unchanged.
        definitions.mainFields["4site"] = siteWith("group", "0");
        start(definitions);
        const QZFMAlarmFieldPropManager* before = QZFMAlarmFieldPropManager::instance();
        const QZFMAlarmFieldProp* site = before->getProp("site");
        const QZFMAlarmFieldProp* vendor = before->getProp("vendor");

        definitions.mainFields["4site"] = siteWith(edit.attribute, edit.value);
        write(definitions);
        QZFMReloadReport report;
        EXPECT_EQ(edit.result, QZFMAlarmDefineModule::reload(&report)) << describe(report.reasons);
        // Checked before the result is looked at: a refused edit is reported as a change in the
        // same way as an accepted one.
        ASSERT_EQ(1u, report.changed.size());
        EXPECT_EQ("site", report.changed[0].field);
        EXPECT_EQ(edit.changed, report.changed[0].what);
        const QZFMAlarmFieldPropManager* after = QZFMAlarmFieldPropManager::instance();
        // The neighbouring field keeps its very record in both outcomes. After a refusal this is
        // plain, because the manager is still the same one.
        EXPECT_EQ(vendor, after->getProp("vendor"));
        EXPECT_EQ(16, site->length);  // the earlier record as it was
        if (edit.result != 33000) continue;
        const QZFMAlarmFieldProp* now = after->getProp("site");
        ASSERT_NE(nullptr, now);
        // The lookup by slot must give the new record too, and not the earlier one that the lookup
        // by name has left behind.
        EXPECT_EQ(now, after->getProp(QZFMAlarmFieldProp::TYPE_STR_EXT, 0, 0));
        if (edit.reads) {
            EXPECT_NE(site, now);
            EXPECT_TRUE(edit.reads(*now));
        } else {
            // Reached for the defaultValue edit: the default is kept outside the field's record,
            // so the record is shared while the report still names the change.
            EXPECT_EQ(site, now);
        }
    }
}

// A field whose definition reads as its live record is that record wherever it now stands: a
// module field moved into another module file, main-file fields in another order. The report
// sees no change, and every lookup finds the records.
TEST_F(ReloadTest, AnUnchangedFieldKeepsItsRecordWhereverItMoves) {
    Definitions definitions;
    start(definitions);
    const QZFMAlarmFieldPropManager* before = QZFMAlarmFieldPropManager::instance();
    const QZFMAlarmFieldProp* mod = before->getProp("mod");
    const QZFMAlarmFieldProp* site = before->getProp("site");
    const QZFMAlarmFieldProp* alarmId = before->getProp("alarmId");

    definitions.modules.clear();
    // The same definition of mod as in the default module file, under another file name. Nothing
    // but the place has changed.
    definitions.modules["z_alarm_define_ext.xml"] = moduleXml(
        field("mod", "StrExt", 8, 2, 0, "defaultValue=\"m\""), "<tbl_alm_log><mod/></tbl_alm_log>");
    // The key "0site" sorts before "1alarmId", so site becomes the first field of the main file.
    definitions.mainFields["0site"] = definitions.mainFields["4site"];
    definitions.mainFields.erase("4site");
    write(definitions);
    QZFMReloadReport report;
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&report)) << describe(report.reasons);
    EXPECT_THAT(report.added, ::testing::IsEmpty());
    EXPECT_THAT(report.removed, ::testing::IsEmpty());
    EXPECT_THAT(report.changed, ::testing::IsEmpty());
    const QZFMAlarmFieldPropManager* after = QZFMAlarmFieldPropManager::instance();
    EXPECT_EQ(site, after->begin()[0]);  // the new order
    EXPECT_EQ(site, after->getProp(QZFMAlarmFieldProp::TYPE_STR_EXT, 0, 0));
    EXPECT_EQ(alarmId, after->getPropByDbName("alarmId"));
    EXPECT_EQ(mod, after->getProp("mod"));
    EXPECT_EQ(mod, after->getProp(QZFMAlarmFieldProp::TYPE_STR_EXT, 2, 0));
    QZFMAlarmFieldPropManager::PropMap modules;
    after->popMsgPropMap(modules);
    EXPECT_EQ(mod, modules["mod"]);
    std::vector<std::string> files;
    after->getMsgAllMduNames(files);
    // The list of module files does follow the move, although the record of mod is the one from
    // the earlier file.
    EXPECT_THAT(files, ElementsAre("z_alarm_define_ext.xml"));
    EXPECT_EQ(site, before->getProp("site"));  // the set before answers as it did
    EXPECT_EQ(alarmId, before->begin()[0]);
}

// A manager a caller installed, and keeps, stays the caller's with its records: the sets that
// replace it share none of them, so that the caller may delete it once it is replaced.
TEST_F(ReloadTest, AManagerTheCallerInstalledLendsNoRecordToTheSetsAfterIt) {
    // start() is not used here, because the caller's manager must be installed before the start-up
    // runs, so that initialize() fills that one.
    alarmdef_test::resetProcessState();
    Definitions definitions;
    write(definitions);
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldPropManager> own(factory.getQZFMAlarmFieldPropManager());
    ASSERT_TRUE(own);
    // Installing a manager returns the one it replaces. After the reset there is none, hence null.
    EXPECT_EQ(nullptr, QZFMAlarmFieldPropManager::instance(own.get(), false));
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    definitions.mainFields["4site"] = field("site", "StrExt", 16, 0, 0, "defaultValue=\"two\"");
    write(definitions);
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload());
    const QZFMAlarmFieldPropManager* live = QZFMAlarmFieldPropManager::instance();
    ASSERT_NE(own.get(), live);
    // alarmId is not edited, and between two sets of the process it would be the same record. Here
    // it must be a separate one, since its owner is the caller.
    EXPECT_NE(own->getProp("alarmId"), live->getProp("alarmId"));
    // Deleted before the live set is read. A record still shared with it would be read after its
    // memory was freed.
    own.reset();
    EXPECT_EQ("alarmId", live->getProp("alarmId")->getName());
    EXPECT_EQ(16, live->getProp("site")->getLength());
}

TEST_F(ReloadTest, TheStartUpsManagerHandedBackToACallerMayBeDeleted) {
    // A caller who installs a manager of its own gets the start-up's back, and may delete it;
    // what the process remembers of the fields it listed stays (records were made with them).
    Definitions definitions;
    start(definitions);
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldPropManager> mine(factory.getQZFMAlarmFieldPropManager());
    ASSERT_TRUE(mine);
    // The start-up's manager comes back as the return value, and with it the duty to delete it.
    std::unique_ptr<QZFMAlarmFieldPropManager> handedBack(
        QZFMAlarmFieldPropManager::instance(mine.get(), false));
    ASSERT_TRUE(handedBack);
    ASSERT_NE(mine.get(), handedBack.get());
    // Deleted before the next reload, so the refusal below cannot come from this manager and must
    // rest on a history kept apart from it.
    handedBack.reset();

    definitions.mainFields.erase("4site");
    definitions.mainFields["4place"] = field("place", "StrExt", 16, 0, 0);
    write(definitions);
    QZFMReloadReport report;
    EXPECT_EQ(33002, QZFMAlarmDefineModule::reload(&report));
    ASSERT_EQ(1u, report.reasons.size()) << describe(report.reasons);
    EXPECT_THAT(report.reasons[0].message, HasSubstr("was held by the field site"));
    EXPECT_THAT(QZFMAlarmDefineModule::liveSlotHistory(), HasSubstr("\"site\""));

    // The files the start-up read, again: the live set is the caller's, so they are built.
    write(Definitions());
    // Same bytes as at the start-up, yet not reported as unchanged: the set read from them is no
    // longer live, so answering "unchanged" would leave the caller's manager in place.
    EXPECT_EQ(33000, QZFMAlarmDefineModule::reload(&report)) << describe(report.reasons);
    EXPECT_FALSE(report.unchanged);
    EXPECT_NE(mine.get(), QZFMAlarmFieldPropManager::instance());
    EXPECT_EQ(16, QZFMAlarmFieldPropManager::instance()->getProp("site")->getLength());
}

TEST_F(ReloadTest, ReloadsBackAndForthKeepEachVersionOnce) {
    // Two versions that differ in a title take turns: from the second turn on, each reload
    // finds the version's records and field table in a set kept before.
    Definitions definitions;
    start(definitions);
    const QZFMAlarmFieldPropManager* first = QZFMAlarmFieldPropManager::instance();
    const QZFMAlarmFieldProp* firstSite = first->getProp("site");
    // Makes one of the two versions live and returns the bytes then kept for replaced sets, so
    // that the growth from one turn to the next can be measured.
    const auto version = [&](bool titled) {
        definitions.mainFields["4site"] = field(
            "site", "StrExt", 16, 0, 0,
            titled ? "defaultValue=\"old site\" title=\"Site\"" : "defaultValue=\"old site\"");
        write(definitions);
        QZFMReloadReport report;
        EXPECT_EQ(33000, QZFMAlarmDefineModule::reload(&report)) << describe(report.reasons);
        return report.retainedBytes;
    };
    version(true);
    const QZFMAlarmFieldProp* titledSite = QZFMAlarmFieldPropManager::instance()->getProp("site");
    // By now both versions have been live and replaced once, so the turns after this point find
    // their records in a kept set.
    const size_t afterBoth = version(false);
    EXPECT_EQ(firstSite, QZFMAlarmFieldPropManager::instance()->getProp("site"));
    size_t last = afterBoth;
    for (int i = 0; i < 20; ++i) {
        const size_t now = version(i % 2 == 0);
        // The difference is unsigned: if the kept bytes ever went down it would wrap to a huge
        // number and fail this check as well.
        EXPECT_LT(now - last, 1024u) << i;  // a manager's own part, no field table
        last = now;
        const QZFMAlarmFieldPropManager* live = QZFMAlarmFieldPropManager::instance();
        // Turn 0 makes the titled version live, turn 1 the plain one, and so on. Each must come
        // back with the very record it had the first time.
        EXPECT_EQ(i % 2 == 0 ? titledSite : firstSite, live->getProp("site")) << i;
        EXPECT_EQ(&*first->begin()[0], &*live->begin()[0]);
    }
    EXPECT_EQ("", firstSite->getTitle());
    EXPECT_EQ("Site", titledSite->getTitle());
}

TEST_F(ReloadTest, ReloadNeedsAStartUp) {
    Definitions definitions;
    write(definitions);
    QZFMReloadReport report;
    EXPECT_EQ(33002, QZFMAlarmDefineModule::reload(&report));
    ASSERT_EQ(1u, report.reasons.size());
    EXPECT_THAT(report.reasons[0].message, HasSubstr("reload follows an accepted initialize"));
    // Without a start-up there is still a manager to ask, one with no fields, and the refused
    // reload leaves it that way.
    EXPECT_EQ(0, QZFMAlarmFieldPropManager::instance()->getPropCount());
}

TEST_F(ReloadTest, TheMainFileIsReadAnewWhileTheStartUpKeepsItsCopy) {
    Definitions definitions;
    start(definitions);
    definitions.tables = "<tbl_alm_log><site/></tbl_alm_log>";
    write(definitions);
    // A second start-up still reads the main file it opened first (until CleanCfg) ...
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    EXPECT_THAT(tableFields("tbl_alm_log"), ElementsAre("alarmId", "location", "site", "mod"));
    // ... a reload reads it from disk, and the field logs after it use what it read.
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload());
    // Only site is named in the new list; mod still follows because the module file has its own
    // entry for the table.
    EXPECT_THAT(tableFields("tbl_alm_log"), ElementsAre("site", "mod"));
}

TEST_F(ReloadTest, TheBuildTracesAsAStartUp) {
    Definitions definitions;
    write(definitions);
    kORTcommon::TraceCapture startUp(2);
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    // Copied before the reload, since this capture is still active then and would take in the
    // reload's traces too.
    std::vector<std::string> expected = startUp.bodies();
    // The files must differ, or the reload would find them unchanged and build nothing. A new
    // table list does this without an added, removed or changed field, so the last trace has three
    // zeros.
    definitions.tables = "<tbl_alm_log><site/></tbl_alm_log>";  // traced nowhere in a build
    write(definitions);
    kORTcommon::TraceCapture reload(2);
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload());
    expected.push_back("QZFMAlarmDefineModule::reload, live, added:0, removed:0, changed:0");
    EXPECT_EQ(expected, reload.bodies());
}

TEST_F(ReloadTest, TheStatusAndTheContentHash) {
    Definitions definitions;
    start(definitions);
    const QZFMReloadStatus started = QZFMAlarmDefineModule::reloadStatus();
    ASSERT_NE(0u, started.liveContentHash);

    QZFMReloadReport same;
    kORTcommon::TraceCapture unchangedTrace(3);
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&same));
    EXPECT_EQ(started.liveContentHash, same.contentHash);  // the same files
    EXPECT_TRUE(same.unchanged);
    // The hash is written as 16 hexadecimal digits with leading zeros. The whole text takes 63
    // characters, well within the buffer.
    char traced[96];
    std::snprintf(traced, sizeof traced, "QZFMAlarmDefineModule::reload, unchanged, hash:%016llx",
                  static_cast<unsigned long long>(same.contentHash));
    EXPECT_EQ(1u, unchangedTrace.count(traced));

    // One byte more in one file: another hash, refused or not.
    definitions.mainFields["4site"] =
        field("site", "StrExt", 16, 0, 0, "defaultValue=\"old sitE\"");
    // The new default differs from the old in the case of one letter, so the file keeps its length
    // and the hash has to come from the content.
    write(definitions);
    QZFMReloadReport edited;
    ASSERT_EQ(33000, QZFMAlarmDefineModule::reload(&edited));
    EXPECT_FALSE(edited.unchanged);
    EXPECT_NE(same.contentHash, edited.contentHash);
    definitions.strCounts = {1, 0};
    write(definitions);
    QZFMReloadReport refused;
    ASSERT_EQ(33002, QZFMAlarmDefineModule::reload(&refused));
    // A refused reload still reports the hash of the files it read, although that set never goes
    // live.
    EXPECT_NE(edited.contentHash, refused.contentHash);

    const QZFMReloadStatus status = QZFMAlarmDefineModule::reloadStatus();
    // Three reloads since the start-up: one unchanged, one accepted, one refused. The counts are
    // compared with those taken at the start, because they belong to the process.
    EXPECT_EQ(started.reloads + 3, status.reloads);
    EXPECT_EQ(started.refused + 1, status.refused);
    EXPECT_EQ(started.unchanged + 1, status.unchanged);
    EXPECT_EQ(33002, status.lastResult);
    EXPECT_FALSE(status.lastUnchanged);
    EXPECT_EQ(refused.microseconds, status.lastMicroseconds);
    // A lower bound that a time in seconds would miss by a factor of about a thousand, so this
    // also checks the unit.
    EXPECT_GT(status.lastFinishedUnixMs, 1700000000000LL);
    EXPECT_EQ(edited.contentHash, status.liveContentHash);  // the live set is the edited one
    // The set kept is the start-up's, replaced by the edited one. The refused reload kept nothing
    // either.
    EXPECT_EQ(1u, status.retainedSets);                     // the unchanged reload kept nothing

    // The hash is of the contents, not of where they lie: another root with the same files
    // gives the same one.
    alarmdef_test::TempDir copy;
    // The comparison takes root directories, so the copy has to repeat the path below the root.
    const std::string conf = copy.path() + "/common/alarm/conf/";
    alarmdef_test::writeFile(conf + kMainFile,
                             alarmdef_test::readFile(confDir() + "/" + kMainFile));
    alarmdef_test::writeFile(conf + kModuleFile,
                             alarmdef_test::readFile(confDir() + "/" + kModuleFile));
    QZFMReloadReport compared;
    uint64_t fromHash = 0;
    // The verdict is of no interest here, only the two hashes. Both roots hold the files of the
    // refused reload, so both must equal its hash.
    QZFMDefinitionComparison::compare(m_root.path(), copy.path(), compared, fromHash);
    EXPECT_EQ(refused.contentHash, fromHash);
    EXPECT_EQ(refused.contentHash, compared.contentHash);
}

}  // namespace
