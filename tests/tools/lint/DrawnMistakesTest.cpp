// The start-up and the linter over drawn definition sets: each set (a main file with one to
// three groups of each kind, up to two module files, two tables) carries one to four mistakes
// at once, among them odd values in every numeric attribute and count (negative, signed, with
// trailing text, blank, beyond 32 bits) and GroupDefine counts out of order. For every set
// the linter's verdict is the start-up's, a rejected set has an error, and every error stands
// at a place of a file of the set: a line of the file, a column of the line, and, for an error
// about a field, a line that names the field.
//
// In CI: seed 28, at most 2,000 sets or 20 seconds. scripts/fuzz runs it with a random seed for
// as long as the fuzz targets run. A failure names its seed and set number; the environment
// replays it:
//   ALARMDEF_DRAW_SEED=S ALARMDEF_DRAW_ONLY=N test_tools_lint --gtest_filter='DrawnMistakes*'
// (ALARMDEF_DRAW_SETS and ALARMDEF_DRAW_SECONDS set the bounds).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "lint/DefinitionLinter.h"
#include "support/AlarmDefTest.h"
#include "trace/TraceCapture.h"

namespace {

// Random definition sets are drawn as plain models, damaged, written to disk and then given to
// both the library's start-up and the linter, whose verdicts must match. SetDraw builds a clean
// set and then changes the same models one mistake at a time; render turns each model into XML,
// and the fixture writes the files and keeps their texts. The test holds every error's line and
// column against those texts, which are in the same order as the models. All draws for a set come
// from one random engine, so their order is part of what a seed means: an added or moved draw
// changes the sets that a seed and number reproduce.
struct Attr {
    std::string name;
    std::string value;
};

// Attributes are a list, so they are written in the order given, and their values are text, so
// that entries such as "2abc" or " 3 " can be held. SetDraw::set keeps each name to one entry.
struct FieldModel {
    std::string name;
    std::vector<Attr> attrs;
};

// The stated count and the list are independent, so a mistake can make them disagree.
struct LayoutModel {
    std::string groupCount;
    std::vector<Attr> groups;  // GroupDefine's parameters
};

struct TableModel {
    std::string name;
    std::vector<std::string> entries;
};

// The two layouts reach the XML only in the main file, and only while hasExtParamCount is true; in
// a module file they stay empty and unused.
struct FileModel {
    std::string name;
    bool isMain = false;
    bool hasExtParamCount = true;
    bool hasFieldDefine = true;
    LayoutModel ints;
    LayoutModel strs;
    std::vector<FieldModel> fields;
    std::vector<TableModel> tables;
};

// The linter is given only a directory and the library only a root, so the main file has to be
// found by this name.
const char* const kMain = "dornsvc_alarm_define.xml";

// Every field and table entry gets a line of its own; the test relies on this when it looks for an
// error's field in the line the error names. Values are written without escaping, so a drawn value
// must not contain a quote, '<' or '&'.
std::string render(const FileModel& file) {
    auto attrs = [](const std::vector<Attr>& list) {
        std::string text;
        // For example {"group0", "2"} becomes ' group0="2"'; an empty list leaves an element
        // without attributes.
        for (const Attr& a : list) text += " " + a.name + "=\"" + a.value + "\"";
        return text;
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmFieldDef>\n";
    if (file.isMain && file.hasExtParamCount) {
        xml += "  <ExtParamCount>\n";
        xml += "    <IntExtParam GroupCount=\"" + file.ints.groupCount + "\">\n";
        xml += "      <GroupDefine" + attrs(file.ints.groups) + "/>\n    </IntExtParam>\n";
        xml += "    <StrExtParam GroupCount=\"" + file.strs.groupCount + "\">\n";
        xml += "      <GroupDefine" + attrs(file.strs.groups) + "/>\n    </StrExtParam>\n";
        xml += "  </ExtParamCount>\n";
    }
    if (file.hasFieldDefine) {
        xml += "  <FieldDefine>\n";
        for (const FieldModel& f : file.fields) xml += "    <" + f.name + attrs(f.attrs) + "/>\n";
        xml += "  </FieldDefine>\n";
    }
    xml += "  <TableDef>\n";
    for (const TableModel& t : file.tables) {
        xml += "    <" + t.name + ">\n";
        for (const std::string& e : t.entries) xml += "      <" + e + "/>\n";
        xml += "    </" + t.name + ">\n";
    }
    xml += "  </TableDef>\n</AlarmFieldDef>\n";
    return xml;
}

// Draws a clean set (accepted, as the start-up reads it), then its mistakes.
class SetDraw {
  public:
    // The engine is held by reference: draws go on from where the caller's stopped, and the engine
    // must outlive this object.
    explicit SetDraw(std::mt19937& random) : m_random(random) {}

    std::vector<FileModel> cleanSet() {
        std::vector<FileModel> files(1);
        // Refers into the vector, so it must not be used once the module files are added below:
        // push_back may move the elements.
        FileModel& main = files[0];
        main.name = kMain;
        main.isMain = true;
        const int groups = number(1, 3);
        // Integer and string groups share one count but draw their sizes separately.
        main.ints.groupCount = main.strs.groupCount = std::to_string(groups);
        TableModel log{"tbl_alm_log", {}};
        TableModel events{"tbl_event_log", {}};
        main.fields.push_back({"alarmId", {{"type", "Integer"}, {"length", "4"}}});
        main.fields.push_back({"location", {{"type", "String"}, {"length", "255"}}});
        for (int g = 0; g < groups; ++g) {
            const int ints = number(1, 3);
            const int strs = number(1, 3);
            // The count declared is exactly the number of fields written for the group: with g = 1
            // and ints = 2, group1="2" goes with the fields i1_0 and i1_1.
            main.ints.groups.push_back({"group" + std::to_string(g), std::to_string(ints)});
            main.strs.groups.push_back({"group" + std::to_string(g), std::to_string(strs)});
            for (int i = 0; i < ints; ++i)
                main.fields.push_back(extField("i", g, i, "IntExt", "4"));
            for (int i = 0; i < strs; ++i)
                main.fields.push_back(extField("s", g, i, "StrExt", "16"));
        }
        for (const FieldModel& f : main.fields) log.entries.push_back(f.name);
        events.entries = {"alarmId", "location"};
        main.tables = {log, events};
        const int modules = number(0, 2);
        for (int m = 0; m < modules; ++m) {
            FileModel module;
            module.name = "mod" + std::to_string(m) + "_alarm_define_ext.xml";
            TableModel added{"tbl_alm_log", {}};
            // The bound n is drawn once, in the loop's initialiser; a draw in the condition would
            // be repeated on every pass.
            for (int i = 0, n = number(1, 3); i < n; ++i) {
                // Module groups start after those of the main file, and each module has its own:
                // with 2 main groups, module 0 uses group 2 and its first field is m0_2_0. The
                // index counts on over both types, so no two clean fields share a slot.
                module.fields.push_back(extField("m" + std::to_string(m) + "_", groups + m, i,
                                                 i % 2 == 0 ? "IntExt" : "StrExt", "8"));
                added.entries.push_back(module.fields.back().name);
            }
            module.tables = {added};
            files.push_back(module);
        }
        return files;
    }

    // One mistake somewhere in `files`; returns what it did.
    std::string mistake(std::vector<FileModel>& files) {
        // Among the values are the largest 32-bit integer, one below the smallest (-2147483649),
        // and 4294967297, which cut to 32 bits would be 1. The raw tab in "\t1" reaches an XML
        // reader as a blank, since attribute values are normalised.
        static const char* const kOddNumbers[] = {
            "-1",          "+2",  "2abc",         "",    " ",   "99999999999",
            "-2147483649", "0x4", "4294967297",   " 3 ", "1 2", "-0",
            "2147483647",  "abc", "-99999999999", "\t1", "+",   "007"};
        // The file is drawn before the kind of mistake, so a kind that does not fit it changes
        // nothing and returns an empty text. Later mistakes work on what earlier ones left.
        FileModel& file = files[index(files.size())];
        // Three of the ten numbers lead to the numeric attributes, which weights the draw towards
        // them.
        switch (number(0, 9)) {
            case 0:
            case 1:
            case 2: {  // an odd value in a numeric attribute of a field
                if (file.fields.empty()) break;
                FieldModel& field = file.fields[index(file.fields.size())];
                // A clean field has no dbLength, and alarmId and location have no group or index
                // either; for those, set() adds the attribute.
                static const char* const kNumeric[] = {"group", "index", "length", "dbLength"};
                const std::string name = kNumeric[index(4)];
                // The bound comes from the array, 18 entries now. The index(4) above and the
                // index(5) for the type words are written out and have to change with their lists.
                const std::string value =
                    kOddNumbers[index(sizeof kOddNumbers / sizeof *kOddNumbers)];
                set(field, name, value);
                return file.name + ": " + field.name + " " + name + "=\"" + value + "\"";
            }
            case 3: {  // an odd GroupCount, or an odd count in GroupDefine
                if (!file.isMain) break;
                LayoutModel& layout = number(0, 1) == 0 ? file.ints : file.strs;
                const std::string value =
                    kOddNumbers[index(sizeof kOddNumbers / sizeof *kOddNumbers)];
                // A changed GroupCount leaves the list of groups as it was, so the two may
                // disagree. The coin is drawn first, whether or not the list is empty.
                if (number(0, 1) == 0 || layout.groups.empty()) {
                    layout.groupCount = value;
                    return file.name + ": GroupCount=\"" + value + "\"";
                }
                Attr& count = layout.groups[index(layout.groups.size())];
                count.value = value;
                return file.name + ": GroupDefine " + count.name + "=\"" + value + "\"";
            }
            case 4: {  // GroupDefine's names out of order (counts are read by position)
                if (!file.isMain) break;
                LayoutModel& layout = number(0, 1) == 0 ? file.ints : file.strs;
                // Name and count move together: group0="3" group1="1" becomes group1="1"
                // group0="3", so the first position now gives 1. With a single group the reversal
                // changes nothing.
                std::vector<Attr> reversed(layout.groups.rbegin(), layout.groups.rend());
                layout.groups = reversed;
                if (number(0, 1) == 0) layout.groups.push_back({"groupX", "1"});
                return file.name + ": GroupDefine reordered";
            }
            case 5: {  // an unknown type word, or a type or length left out
                if (file.fields.empty()) break;
                FieldModel& field = file.fields[index(file.fields.size())];
                // Words in the wrong letter case and an empty one stand beside valid words, which
                // may still be wrong for the field drawn.
                static const char* const kWords[] = {"Intext", "string", "", "Integer", "StrExt"};
                const std::string word = kWords[index(5)];
                set(field, number(0, 1) == 0 ? "type" : "dbType", word);
                if (number(0, 2) == 0) erase(field, "length");
                return file.name + ": " + field.name + " type word " + word;
            }
            case 6: {  // a field written twice, or two fields in one slot
                if (file.fields.size() < 2) break;
                const size_t a = index(file.fields.size());
                if (number(0, 1) == 0) {
                    file.fields.insert(
                        file.fields.begin() + static_cast<long>(index(file.fields.size())),
                        file.fields[a]);
                    return file.name + ": " + file.fields[a].name + " twice";
                }
                FieldModel& b = file.fields[index(file.fields.size())];
                // Type, group and index are copied along, which puts both extension fields in one
                // slot. If both draws hit the same field, nothing changes.
                b.attrs = file.fields[a].attrs;
                return file.name + ": " + b.name + " given the attributes of " +
                       file.fields[a].name;
            }
            case 7: {  // a table entry no file defines, or a table of a module only
                TableModel& table = file.tables[index(file.tables.size())];
                if (number(0, 1) == 0) {
                    // The + 1 allows a place after the last entry. No drawn field has a name that
                    // begins with ghost.
                    table.entries.insert(
                        table.entries.begin() + static_cast<long>(index(table.entries.size() + 1)),
                        "ghost" + std::to_string(number(0, 9)));
                    return file.name + ": an unknown table entry";
                }
                file.tables.push_back(
                    {"tbl_other", {file.fields.empty() ? "alarmId" : file.fields[0].name}});
                return file.name + ": another table";
            }
            case 8: {  // an element the library needs left out
                if (file.isMain && number(0, 1) == 0) {
                    file.hasExtParamCount = false;
                    return file.name + ": no ExtParamCount";
                }
                // The flag only keeps the element out of the rendered text. The fields stay in the
                // model, so a later mistake may change a field that is not written.
                file.hasFieldDefine = false;
                return file.name + ": no FieldDefine";
            }
            default: {  // a module field without a group, or in another group
                if (file.isMain || file.fields.empty()) break;
                FieldModel& field = file.fields[index(file.fields.size())];
                // Group 0 is one the clean main file declares, so the field may meet the main
                // file's slots there; the other numbers mostly lie beyond its one to three groups.
                const std::string group =
                    number(0, 1) == 0 ? "0" : std::to_string(number(1, 70000));
                set(field, "group", group);
                return file.name + ": " + field.name + " group " + group;
            }
        }
        return "";  // nothing fitted the file drawn
    }

  private:
    int number(int low, int high) {
        // Both ends are included. The distribution is made anew for each draw, so no state lives
        // outside the engine. Its results may differ between standard libraries, so a seed gives
        // the same sets only with the same one.
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // The size must be at least 1: for 0 the range would be 0 to -1, which the distribution does
    // not allow.
    size_t index(size_t size) { return static_cast<size_t>(number(0, static_cast<int>(size) - 1)); }

    static FieldModel extField(const std::string& prefix, int group, int index, const char* type,
                               const char* length) {
        return {prefix + std::to_string(group) + "_" + std::to_string(index),
                {{"type", type},
                 {"group", std::to_string(group)},
                 {"index", std::to_string(index)},
                 {"length", length}}};
    }
    // Replaces the value or appends the attribute, so a name stays unique in its field; XML does
    // not allow an attribute twice in one element.
    static void set(FieldModel& field, const std::string& name, const std::string& value) {
        for (Attr& a : field.attrs)
            if (a.name == name) {
                a.value = value;
                return;
            }
        field.attrs.push_back({name, value});
    }
    // After an erase the next attribute moves to place i and is passed over; as names are unique
    // in a field, there is no second match to miss.
    static void erase(FieldModel& field, const std::string& name) {
        for (size_t i = 0; i < field.attrs.size(); ++i)
            if (field.attrs[i].name == name)
                field.attrs.erase(field.attrs.begin() + static_cast<long>(i));
    }

    std::mt19937& m_random;
};

// A variable that is unset or empty gives the fallback. Text that does not start with a number
// gives 0, which for ALARMDEF_DRAW_ONLY means no replay.
unsigned long setting(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // Only a last line without a line break is added here: "a\nb\n" gives two lines, not an empty
    // third. So line n of a file is entry n - 1.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class DrawnMistakes : public ::testing::Test {
  protected:
    // The linter gets this path directly, while the start-up reaches it through KORT_ROOT, so both
    // read the same files.
    std::string confDir() const { return m_tmp.path() + "/common/alarm/conf"; }

    void write(const std::vector<FileModel>& files, std::vector<std::string>& texts) {
        // The previous set is removed first; a module file left over from it would be read as part
        // of this one.
        std::filesystem::remove_all(m_tmp.path() + "/common");
        texts.clear();
        for (const FileModel& file : files) {
            texts.push_back(render(file));
            alarmdef_test::writeFile(confDir() + "/" + file.name, texts.back());
        }
    }

    bool startUpAccepts() {
        ::setenv("KORT_ROOT", m_tmp.path().c_str(), 1);
        // Lives until the function returns, so the clean-up calls are covered too.
        kORTcommon::TraceCapture quiet(9);
        const long result = QZFMAlarmDefineModule::initialize();
        // The three clean-up calls run after a refused start as well, with the result already
        // kept, so that no state reaches the next set.
        QZFMAlarmDefineModule::cleanup();
        QZFMAlarmFieldPropManagerFactory::CleanCfg();
        kORTfm::CExtParaHolder::destroy();
        return result == 33000;
    }

    alarmdef_test::TempDir m_tmp;
};

TEST_F(DrawnMistakes, TheLinterAgreesWithTheStartUpOnSetsWithSeveralMistakes) {
    const unsigned long seed = setting("ALARMDEF_DRAW_SEED", 28);
    const unsigned long only = setting("ALARMDEF_DRAW_ONLY", 0);
    // In a replay the loop starts and ends at the number asked for, so it makes one pass.
    const unsigned long sets = only > 0 ? only : setting("ALARMDEF_DRAW_SETS", 2000);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(setting("ALARMDEF_DRAW_SECONDS", 20));
    std::printf("drawn mistakes: seed %lu\n", seed);
    size_t drawn = 0;
    size_t rejected = 0;
    for (unsigned long n = only > 0 ? only : 1; n <= sets; ++n) {
        // The time is looked at only between sets, so a set once begun is finished; a replay
        // ignores it.
        if (only == 0 && std::chrono::steady_clock::now() > deadline) break;
        // Each set gets an engine seeded from the seed and its own number, so set 1500 can be
        // replayed without drawing the 1499 before it.
        std::seed_seq seeds{seed, n};
        std::mt19937 random(seeds);
        SetDraw draw(random);
        std::vector<FileModel> files = draw.cleanSet();
        std::string mistakes;
        // This draw comes from the same engine, after the clean set and before the mistakes; the
        // replay depends on that order.
        for (int k = std::uniform_int_distribution<int>(1, 4)(random); k > 0; --k)
            mistakes += "\n  " + draw.mistake(files);
        std::vector<std::string> texts;
        write(files, texts);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", set " + std::to_string(n) +
                     " (ALARMDEF_DRAW_SEED=" + std::to_string(seed) +
                     " ALARMDEF_DRAW_ONLY=" + std::to_string(n) + "); mistakes:" + mistakes);
        ++drawn;

        const bool accepted = startUpAccepts();
        rejected += accepted ? 0 : 1;
        alarmdef_lint::DefinitionLinter linter(confDir());
        linter.run();
        // EXPECT lets the places of the errors be checked even when the verdicts differ.
        EXPECT_EQ(accepted, linter.accepted());
        size_t errors = 0;
        const alarmdef_lint::DiagnosticList diagnostics = linter.takeDiagnostics();
        for (const alarmdef_lint::Diagnostic& d : diagnostics.items()) {
            if (d.severity != alarmdef_lint::Severity::Error) continue;
            ++errors;
            const std::string where = std::string(QZFMDefinitionRuleId(d.rule)) + " at " + d.file +
                                      ":" + std::to_string(d.line) + ":" +
                                      std::to_string(d.column) + " (" + d.field + "): " + d.message;
            size_t file = 0;
            while (file < files.size() && files[file].name != d.file) ++file;
            // An index equal to files.size() means the file is not of this set. The ASSERTs here
            // and below leave the test because the next steps use the file and line as indexes.
            ASSERT_LT(file, files.size()) << where;
            const std::vector<std::string> lines = linesOf(texts[file]);
            ASSERT_GE(d.line, 1) << where;
            ASSERT_LE(static_cast<size_t>(d.line), lines.size()) << where;
            const std::string& line = lines[static_cast<size_t>(d.line) - 1];
            EXPECT_GE(d.column, 1) << where;
            // One past the last character is allowed, for an error at the end of a line. The
            // rendered text is ASCII, so characters and bytes give the same column.
            EXPECT_LE(static_cast<size_t>(d.column), line.size() + 1) << where;
            if (!d.field.empty()) {
                EXPECT_NE(std::string::npos, line.find(d.field)) << where << "\n  line: " << line;
            }
        }
        // Only this direction is required: a set may have an error and still be accepted.
        if (!accepted) {
            EXPECT_GT(errors, 0u);
        }
        // HasFailure covers the whole test so far, and since the loop stops at the first failing
        // set, the files printed are those of that set.
        if (::testing::Test::HasFailure()) {
            for (size_t i = 0; i < files.size(); ++i)
                std::printf("== %s\n%s", files[i].name.c_str(), texts[i].c_str());
            break;  // one set's files at a time
        }
    }
    std::printf("drawn mistakes: %zu sets, %zu rejected\n", drawn, rejected);
    // The shares mean nothing for a single replayed set, so they are checked only for a full run.
    if (only == 0) {
        EXPECT_GT(drawn, 50u);           // the bound leaves room for a useful number of sets
        // Multiplied rather than divided, so no remainder is lost: of 2000 sets, at least 501 must
        // be rejected.
        EXPECT_GT(rejected * 4, drawn);  // the mistakes are ones the library rejects
        EXPECT_LT(rejected, drawn);      // and ones it accepts
    }
}

}  // namespace
