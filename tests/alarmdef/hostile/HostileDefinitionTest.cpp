// The hostile-input catalogue of the definition directory: broken, huge, deep, oddly encoded
// or oddly linked definition files and absurd numbers in them. Every case must end in a clean
// failure of the module start (see HostileTest) with the messages that say why.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "support/DefinitionXml.h"
#include "support/HostileTest.h"

namespace alarmdef_test {
namespace {

// Each catalogue case puts files, links or directories in place and then expects the module start
// to fail with the listed messages. The cases fall into two families: files that cannot be read or
// parsed, which report the reason and then the failed read, and files that parse but hold values
// the checks refuse. In the messages {conf} takes the place of the definition directory, and a
// closing * leaves the rest of the text open. Two further tests stand outside the catalogue: a
// module file without read permission, which also stops the start, and directory entries that are
// passed over so that the start succeeds.
const char* const kReadMainFailed = "read config file {conf}/dornsvc_alarm_define.xml fail!";
const char* const kCannotParseMain =
    "ConfigAdapter::init, cannot parse file {conf}/dornsvc_alarm_define.xml: *";
const char* const kMergeFailed =
    "QZFMAlarmFieldPropManagerFactory getQZFMAlarmFieldPropManagerMsg failed!";
const char* const kModuleName = "bad_alarm_define_ext.xml";

// Declared ahead to break a circle: Case holds an Arrange, Arrange takes the fixture, and the
// fixture's base is a template over Case.
class DefinitionCatalogueTest;
// A plain function pointer, so only lambdas that capture nothing convert to it. What a case needs
// must come through the fixture or the functions of this file.
typedef void (*Arrange)(DefinitionCatalogueTest&);

struct Case {
    // Becomes the suffix of the test name, so it must be unique and consist of letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    Arrange arrange;
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The helpers are public because the case lambdas call them from outside the class. An ASSERT that
// fails in one leaves only that helper; the test itself still goes on to expectCleanFailure.
class DefinitionCatalogueTest : public HostileTest, public ::testing::WithParamInterface<Case> {
  public:
    void mainFile(const std::string& bytes) { writeMainFile(bytes); }
    void moduleFile(const std::string& bytes) { writeConf(kModuleName, bytes); }
    // The target is stored as given. A relative one is resolved from the directory of the link, so
    // "loop.xml" means the entry beside it.
    void link(const std::string& name, const std::string& target) const {
        ASSERT_EQ(0, ::symlink(target.c_str(), (confDir() + "/" + name).c_str()));
    }
    // Extending an empty file with ftruncate gives it the wanted size without writing the bytes;
    // the gap reads as zeros.
    void sparseMain(off_t size) const {
        const int fd = ::open(mainPath().c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_LE(0, fd);
        // An EXPECT rather than an ASSERT, so that the descriptor is closed even when the call
        // fails.
        EXPECT_EQ(0, ::ftruncate(fd, size));
        ::close(fd);
    }
    void confIsFile() {
        // The directory has to go first, since a file cannot be created under its name. The file
        // gets sound XML so that only its kind can be the cause of the failure.
        removeConfDir();
        writeFile(confDir(), soundMainXml());
    }
    void confIsLinkLoop() {
        removeConfDir();
        // The parent directory: everything before the last slash.
        const std::string alarm = confDir().substr(0, confDir().rfind('/'));
        // conf points to conf2 and conf2 back to conf. Both targets are relative, so the loop
        // closes only while the last part of confDir() is "conf".
        ASSERT_EQ(0, ::symlink("conf2", confDir().c_str()));
        ASSERT_EQ(0, ::symlink("conf", (alarm + "/conf2").c_str()));
    }
};

// A main file with a sound layout of one group of each kind and the given fields.
std::string mainWith(const std::string& fields) { return mainXml({1}, {1}, fields); }

std::string millionAttributes() {
    // Length 3 is refused for an Integer, and the case expects exactly that message. It can only
    // appear once the whole element has been parsed, so it proves that the million attributes were
    // read.
    std::string xml = "<f type=\"Integer\" length=\"3\"";
    // The names a0 to a999999 all differ because XML forbids repeated attributes in one element.
    // The text comes to about 12 MB, well under the 64 MiB limit, so the size check does not step
    // in first.
    for (int i = 0; i < 1000000; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
    return mainWith(xml + "/>");
}

// The outer element has no type attribute, so the expected "unknown type" shows that the nesting
// was parsed and the field checks were reached. A million pairs of tags take about 7 MB, again
// below the size limit.
std::string millionDeep() {
    std::string open, close;
    for (int i = 0; i < 1000000; ++i) {
        open += "<d>";
        close += "</d>";
    }
    return mainWith("<f>" + open + close + "</f>");
}

// Only the IntExt side varies; the StrExt side is empty and the one field is valid, which leaves
// the integer layout as the cause of any failure. The count is text so that numbers beyond any
// integer type can be written.
std::string layoutWithGroupCount(const std::string& groupCount, const std::string& groupDefine) {
    return "<AlarmFieldDef><ExtParamCount><IntExtParam GroupCount=\"" + groupCount + "\">" +
           groupDefine +
           "</IntExtParam><StrExtParam GroupCount=\"0\"><GroupDefine/>"
           "</StrExtParam></ExtParamCount><FieldDefine>" +
           field("a", "Integer", 4) + "</FieldDefine></AlarmFieldDef>";
}

// Declares as many groups as it lists, each with 0 parameters. The count check therefore passes
// and the limit on the number of groups is what refuses the file.
std::string manyGroups(int count) {
    std::string define = "<GroupDefine";
    for (int g = 0; g < count; ++g) define += " g" + std::to_string(g) + "=\"0\"";
    return layoutWithGroupCount(std::to_string(count), define + "/>");
}

// Group and index are passed as text so that the limits of the 32-bit range can be written as they
// stand in a file.
std::string intExtField(const std::string& group, const std::string& index) {
    return mainWith("<f type=\"IntExt\" length=\"4\" group=\"" + group + "\" index=\"" + index +
                    "\"/>");
}

const Case kCases[] = {
    {"MalformedXml",
     [](DefinitionCatalogueTest& t) {
         // FieldDefine is closed while the element a is still open.
         t.mainFile(
             "<AlarmFieldDef><FieldDefine><a type=\"Integer\"></FieldDefine></AlarmFieldDef>");
     },
     {"ConfigAdapter::init, cannot parse file {conf}/dornsvc_alarm_define.xml: Start-end tags "
      "mismatch*",
      kReadMainFailed}},
    {"TruncatedXml",
     [](DefinitionCatalogueTest& t) {
         // Where the cut falls depends on the sound text, so the expected parse message leaves its
         // reason open.
         const std::string sound = soundMainXml();
         t.mainFile(sound.substr(0, sound.size() / 2));
     },
     {kCannotParseMain, kReadMainFailed}},
    {"EmptyFile",
     [](DefinitionCatalogueTest& t) { t.mainFile(""); },
     {"ConfigAdapter::init, cannot parse file {conf}/dornsvc_alarm_define.xml: No document "
      "element found*",
      kReadMainFailed}},
    {"UnknownEncoding",
     [](DefinitionCatalogueTest& t) {
         // Apart from the declared encoding the document is sound.
         t.mainFile("<?xml version=\"1.0\" encoding=\"X-NO-SUCH-CHARSET\"?>" + soundMainXml());
     },
     {"ConfigAdapter::init, file {conf}/dornsvc_alarm_define.xml: encoding X-NO-SUCH-CHARSET is "
      "not supported",
      kReadMainFailed}},
    {"OverSixtyFourMiB",
     [](DefinitionCatalogueTest& t) { t.sparseMain(64 * 1024 * 1024 + 1); },
     {"ConfigAdapter::init, file {conf}/dornsvc_alarm_define.xml is larger than 64 MiB",
      kReadMainFailed}},
    {"MillionAttributes",
     [](DefinitionCatalogueTest& t) { t.mainFile(millionAttributes()); },
     {"XML Verify Error, type error, fieldname:f, length=3"}},
    {"NestingMillionDeep",
     [](DefinitionCatalogueTest& t) { t.mainFile(millionDeep()); },
     {"XML Verify Error, unknown type"}},
    {"NulByte",
     [](DefinitionCatalogueTest& t) {
         // The NUL is added as a one-character string because a literal holding it would end there
         // when turned into a std::string.
         t.mainFile(mainWith("<f type=\"Integer\" length=\"4\" title=\"a" + std::string(1, '\0') +
                             "b\"/>"));
     },
     {"ConfigAdapter::init, cannot parse file {conf}/dornsvc_alarm_define.xml: NUL character*",
      kReadMainFailed}},
    {"InvalidUtf8InName",
     [](DefinitionCatalogueTest& t) {
         // The bytes ff and fe occur nowhere in valid UTF-8. The space after \xfe also ends the
         // hex escape.
         t.mainFile(mainWith("<f\xff\xfe type=\"Integer\" length=\"4\"/>"));
     },
     {"ConfigAdapter::init, file {conf}/dornsvc_alarm_define.xml is not valid UTF-8*",
      kReadMainFailed}},
    {"MainFileIsSymlinkLoop",
     [](DefinitionCatalogueTest& t) {
         // The two links point at each other, so opening the main file never arrives at a real
         // file.
         t.link("dornsvc_alarm_define.xml", "loop.xml");
         t.link("loop.xml", "dornsvc_alarm_define.xml");
     },
     {"ConfigAdapter::init, cannot open file {conf}/dornsvc_alarm_define.xml: Too many levels of "
      "symbolic links",
      kReadMainFailed}},
    {"MainFileIsDanglingLink",
     [](DefinitionCatalogueTest& t) { t.link("dornsvc_alarm_define.xml", "gone.xml"); },
     {"ConfigAdapter::init, cannot open file {conf}/dornsvc_alarm_define.xml: No such file or "
      "directory",
      kReadMainFailed}},
    {"DefinitionDirectoryIsFile",
     [](DefinitionCatalogueTest& t) { t.confIsFile(); },
     {"QZFMAlarmFieldPropManagerFactory::getFilesInDir, not a directory: [{conf}]",
      "getQZFMAlarmFieldPropManagerMsg getFilesInDir failed!", kReadMainFailed}},
    {"DefinitionDirectoryIsSymlinkLoop",
     [](DefinitionCatalogueTest& t) { t.confIsLinkLoop(); },
     {"QZFMAlarmFieldPropManagerFactory::getFilesInDir, fail to execute stat, file: [{conf}]",
      kReadMainFailed}},
    {"MalformedModuleFile",
     [](DefinitionCatalogueTest& t) {
         // The main file has to be sound, or the start would fail before the module file could be
         // blamed.
         t.mainFile(soundMainXml());
         t.moduleFile("<AlarmFieldDef><FieldDefine>");
     },
     {"getQZFMAlarmFieldPropManagerMsg, read config file {conf}/bad_alarm_define_ext.xml fail!",
      kMergeFailed}},
    {"GroupCountAt32BitLimit",
     [](DefinitionCatalogueTest& t) {
         // The declared count is held against the groups listed, here just g0, and the difference
         // is what gets reported.
         t.mainFile(layoutWithGroupCount("2147483647", "<GroupDefine g0=\"1\"/>"));
     },
     {"group count dismatch!", "QZFMAlarmFieldPropManagerFactory read_extend_field_count failed!"}},
    {"GroupCountBeyond32Bits",
     [](DefinitionCatalogueTest& t) {
         // Twenty nines exceed even 64 bits; the outcome must be the same mismatch as for a number
         // that fits.
         t.mainFile(layoutWithGroupCount("99999999999999999999", "<GroupDefine g0=\"1\"/>"));
     },
     {"group count dismatch!"}},
    {"GroupOfTwoBillionParameters",
     [](DefinitionCatalogueTest& t) {
         // Count and list agree on one group, so this gets past the mismatch check and fails on
         // the limit of 4194304 parameters.
         t.mainFile(layoutWithGroupCount("1", "<GroupDefine g0=\"2147483647\"/>"));
     },
     {"XML Verify Error, IntExt layout too large, groups=1, parameters=2147483647, "
      "limits=65536/4194304"}},
    {"HundredThousandGroups",
     [](DefinitionCatalogueTest& t) { t.mainFile(manyGroups(100000)); },
     {"XML Verify Error, IntExt layout too large, groups=100000, parameters=0, "
      "limits=65536/4194304"}},
    {"IntegerLengthBeyond32Bits",
     [](DefinitionCatalogueTest& t) {
         // A length out of range is taken as the nearest 32-bit limit, so 2147483648 is reported
         // as 2147483647. Wrapping round would have shown -2147483648.
         t.mainFile(mainWith("<f type=\"Integer\" length=\"2147483648\"/>"));
     },
     {"XML Verify Error, type error, fieldname:f, length=2147483647"}},
    {"IntegerLengthBelow32Bits",
     [](DefinitionCatalogueTest& t) {
         t.mainFile(mainWith("<f type=\"Integer\" length=\"-2147483649\"/>"));
     },
     {"XML Verify Error, type error, fieldname:f, length=-2147483648"}},
    {"IntExtGroupAt32BitLimit",
     [](DefinitionCatalogueTest& t) { t.mainFile(intExtField("2147483647", "0")); },
     {"XML Verify Error, IntExt group=2147483647"}},
    {"IntExtIndexAtNegativeLimit",
     [](DefinitionCatalogueTest& t) { t.mainFile(intExtField("0", "-2147483648")); },
     {"XML Verify Error, IntExt group=0, index=-2147483648"}},
    {"ModuleGroupAt32BitLimit",
     [](DefinitionCatalogueTest& t) {
         t.mainFile(soundMainXml());
         // Group numbers in module files end at 65535, because every group from 2 up to the
         // highest is created.
         t.moduleFile(moduleXml(field("m", "IntExt", 4, 2147483647, 0)));
     },
     {"getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group=2147483647 above 65535, "
      "fieldname:m",
      kMergeFailed}},
    // The group's count stretches to the index and stops at the 32-bit limit (the definitions
    // fuzz target found it overflowing).
    {"ModuleIntIndexAt32BitLimit",
     [](DefinitionCatalogueTest& t) {
         t.mainFile(soundMainXml());
         // Two fields are needed, since the first field of a group counts one whatever its index.
         // The second stretches the count to 2147483647, and the 1 from the rest of the layout
         // makes the reported 2147483648, a sum that no longer fits in 32 bits.
         t.moduleFile(
             moduleXml(field("m0", "IntExt", 4, 2, 0) + field("m1", "IntExt", 4, 2, 2147483647)));
     },
     {"XML Verify Error, IntExt layout too large, groups=2, parameters=2147483648, "
      "limits=65536/4194304"}},
    {"ModuleStrIndexAt32BitLimit",
     [](DefinitionCatalogueTest& t) {
         t.mainFile(soundMainXml());
         // The third field arrives when the count already stands at the limit; counting it must
         // not push the number any further.
         t.moduleFile(moduleXml(field("m0", "StrExt", 4, 2, 0) +
                                field("m1", "StrExt", 4, 2, 2147483647) +
                                field("m2", "StrExt", 4, 2, 1)));
     },
     {"XML Verify Error, StrExt layout too large, groups=2, parameters=2147483648, "
      "limits=65536/4194304"}},
};

TEST_P(DefinitionCatalogueTest, FailsCleanly) {
    GetParam().arrange(*this);
    expectCleanFailure(GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DefinitionCatalogueTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Without this function the cases would be numbered, and a failure
                             // would not name its case.
                             return std::string(info.param.name);
                         });

// A module file the service cannot read stops the start; root reads every file, so the case
// can only be shown by another user.
TEST_F(HostileTest, UnreadableModuleFileFailsCleanly) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    writeMainFile(soundMainXml());
    writeConf(kModuleName, moduleXml(field("m", "IntExt", 4, 2, 0)));
    // The mode is taken away last, after the content has been written. The content is valid, so
    // the missing permission is the only thing left to stop the start.
    ASSERT_EQ(0, ::chmod((confDir() + "/" + kModuleName).c_str(), 0));
    expectCleanFailure({"ConfigAdapter::init, cannot open file {conf}/bad_alarm_define_ext.xml: *",
                        "getQZFMAlarmFieldPropManagerMsg, read config file "
                        "{conf}/bad_alarm_define_ext.xml fail!",
                        kMergeFailed});
}

// Entries that carry a module file name but are no readable file are not module files: the
// scan passes over them and the start goes ahead on the main file alone.
class IgnoredEntryTest : public HostileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IgnoredEntryTest, IsNoModuleFile) {
    writeMainFile(soundMainXml());
    const std::string entry = confDir() + "/" + kModuleName;
    const std::string kind = GetParam();
    if (kind == "DanglingLink") {
        ASSERT_EQ(0, ::symlink("gone.xml", entry.c_str()));
    } else if (kind == "SymlinkLoop") {
        // Both names end like a module file, so the scan meets two entries of the loop and has to
        // pass over each of them.
        ASSERT_EQ(0, ::symlink("other_alarm_define_ext.xml", entry.c_str()));
        ASSERT_EQ(0, ::symlink(kModuleName, (confDir() + "/other_alarm_define_ext.xml").c_str()));
    } else {
        // Any value other than the two link kinds ends up here, so a new kind needs its own branch
        // above.
        ASSERT_EQ(0, ::mkdir(entry.c_str(), 0755));
    }
    // A second start drops the manager of the first without deleting it (callers may still
    // hold its records); release it first, as the service does before starting again.
    QZFMAlarmDefineModule::cleanup();
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    // The entry put in beforehand must be gone afterwards, which shows that the call replaces the
    // list instead of adding to it.
    std::vector<std::string> modules{"stale"};
    QZFMAlarmFieldPropManager::instance()->getMsgAllMduNames(modules);
    EXPECT_TRUE(modules.empty());
    // Three fields come from the sound main file; a higher number would mean that the entry had
    // been read after all.
    EXPECT_EQ(3, QZFMAlarmFieldPropManager::instance()->getPropCount());
    EXPECT_TRUE(noLeaks());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, IgnoredEntryTest,
                         ::testing::Values("DanglingLink", "SymlinkLoop", "Directory"));

}  // namespace
}  // namespace alarmdef_test
