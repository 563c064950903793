// The configuration adapter: how a definition file maps onto nodes and parameters, how its
// encoding is read, and how a file that cannot be used is refused.
#include "config/ConfigAdapter.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/AlarmDefTest.h"
#include "trace/TraceCapture.h"

namespace {

using kORTcommon::ConfigAdapter;
using kORTcommon::NODEVIEW;
using kORTcommon::PARAMPAIR;
using kORTcommon::PARAMVIEW;
using kORTcommon::TraceCapture;
using kORTcommon::TraceRecord;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

typedef std::vector<PARAMPAIR> Params;
typedef std::vector<std::string> Names;

// UTF-8 text re-encoded with the C library's iconv, independently of the adapter's own path.
std::string encodeAs(const std::string& utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("iconv failed");
    out.resize(out.size() - dstLeft);
    return out;
}

// "level module body" for each record, so that a mismatch prints readably.
std::vector<std::string> traced(const TraceCapture& capture) {
    std::vector<std::string> lines;
    for (const TraceRecord& r : capture.records())
        lines.push_back(std::to_string(r.level) + " " + std::to_string(r.module) + " " + r.body);
    return lines;
}

class ConfigAdapterTest : public ::testing::Test {
  protected:
    std::string pathOf(const std::string& name) const { return m_dir.path() + "/" + name; }

    std::string write(const std::string& content, const std::string& name = "def.xml") const {
        alarmdef_test::writeFile(pathOf(name), content);
        return pathOf(name);
    }

    // Writes the content and reads it; the test fails unless init succeeds.
    void load(const std::string& content) { ASSERT_EQ(0, m_adapter.init(write(content))); }

    // The parameters, checked to be the same when asked for as views.
    Params params(const std::string& path) {
        Params out;
        EXPECT_EQ(0, m_adapter.getAllSysParam(path, out)) << path;
        EXPECT_EQ(out, copied(views(path))) << path;
        return out;
    }
    std::vector<PARAMVIEW> views(const std::string& path) {
        std::vector<PARAMVIEW> out{{"stale", "x"}};
        EXPECT_EQ(0, m_adapter.getAllSysParamViews(path, out)) << path;
        return out;
    }
    static Params copied(const std::vector<PARAMVIEW>& views) {
        Params out;
        for (const PARAMVIEW& view : views) out.emplace_back(view.first, view.second);
        return out;
    }
    // The names of the children, checked to be those of the node views, each of which reads
    // as its own element: the first of a name as its path does, a later one as that element.
    Names children(const std::string& path) {
        Names out;
        EXPECT_EQ(0, m_adapter.getSysParamGroups(path, out)) << path;
        std::vector<NODEVIEW> nodes{{"stale", nullptr}};
        EXPECT_EQ(0, m_adapter.getChildNodeViews(path, nodes)) << path;
        Names viewed;
        std::set<std::string> seen;
        for (const NODEVIEW& node : nodes) {
            viewed.emplace_back(node.name);
            std::vector<PARAMVIEW> byNode{{"stale", "x"}};
            EXPECT_EQ(0, m_adapter.getAllSysParamViews(node, byNode)) << path;
            const std::string childPath = path + "/" + std::string(node.name);
            if (seen.insert(std::string(node.name)).second) {
                EXPECT_EQ(copied(views(childPath)), copied(byNode)) << childPath;
            }
        }
        EXPECT_EQ(out, viewed) << path;
        return out;
    }
    // The parameters of each child element in document order, read through its node view.
    std::vector<Params> childParams(const std::string& path) {
        std::vector<NODEVIEW> nodes;
        EXPECT_EQ(0, m_adapter.getChildNodeViews(path, nodes)) << path;
        std::vector<Params> out;
        std::vector<PARAMVIEW> byNode;
        for (const NODEVIEW& node : nodes) {
            EXPECT_EQ(0, m_adapter.getAllSysParamViews(node, byNode)) << path;
            out.push_back(copied(byNode));
        }
        return out;
    }
    std::string param(const std::string& path, const std::string& name) {
        std::string value = "<unset>";
        EXPECT_EQ(0, m_adapter.getSysParam(path, name, value)) << path << " " << name;
        return value;
    }

    // Every query fails and leaves its output as it was.
    void expectNothingAt(const std::string& path) {
        Params p{{"keep", "me"}};
        Names n{"keep"};
        std::string v = "keep";
        std::vector<PARAMVIEW> views{{"keep", "me"}};
        const std::vector<NODEVIEW> keptNodes{{"keep", nullptr}};
        std::vector<NODEVIEW> nodes = keptNodes;
        EXPECT_NE(0, m_adapter.getChildNodeViews(path, nodes)) << path;
        ASSERT_EQ(1u, nodes.size());
        EXPECT_EQ("keep", nodes[0].name);
        EXPECT_NE(0, m_adapter.getAllSysParam(path, p)) << path;
        EXPECT_NE(0, m_adapter.getAllSysParamViews(path, views)) << path;
        EXPECT_EQ(Params({{"keep", "me"}}), copied(views));
        EXPECT_NE(0, m_adapter.getSysParamGroups(path, n)) << path;
        EXPECT_NE(0, m_adapter.getSysParam(path, "a", v)) << path;
        EXPECT_EQ(Params({{"keep", "me"}}), p);
        EXPECT_EQ(Names{"keep"}, n);
        EXPECT_EQ("keep", v);
    }

    alarmdef_test::TempDir m_dir;
    ConfigAdapter m_adapter;
};

// --- Mapping of elements onto nodes and parameters ---

TEST_F(ConfigAdapterTest, ParametersAreAttributesThenLeafChildrenInDocumentOrder) {
    load(
        "<AlarmFieldDef><FieldDefine>"
        "<f b='2' a='1'><z>3</z><grp><x/></grp><y>4</y></f>"
        "</FieldDefine></AlarmFieldDef>");
    EXPECT_EQ(Params({{"b", "2"}, {"a", "1"}, {"z", "3"}, {"y", "4"}}),
              params("AlarmFieldDef/FieldDefine/f"));
    // Children are every child element, leaf or not.
    EXPECT_THAT(children("AlarmFieldDef/FieldDefine/f"), ElementsAre("z", "grp", "y"));
    EXPECT_THAT(children("AlarmFieldDef/FieldDefine"), ElementsAre("f"));
}

TEST_F(ConfigAdapterTest, BothFormsOfAFieldGiveTheSameParameters) {
    load(
        "<AlarmFieldDef><FieldDefine>"
        "<alarmId type=\"Integer\" length=\"4\"/>"
        "<other><type>Integer</type><length>4</length></other>"
        "</FieldDefine></AlarmFieldDef>");
    const Params expected{{"type", "Integer"}, {"length", "4"}};
    EXPECT_EQ(expected, params("AlarmFieldDef/FieldDefine/alarmId"));
    EXPECT_EQ(expected, params("AlarmFieldDef/FieldDefine/other"));
    EXPECT_EQ("4", param("AlarmFieldDef/FieldDefine/other", "length"));
}

TEST_F(ConfigAdapterTest, RepeatedNamesAreListedAsOftenAsTheyOccur) {
    load(
        "<AlarmFieldDef><TableDef><tbl_alm_log><a/><b/><a/></tbl_alm_log></TableDef>"
        "</AlarmFieldDef>");
    EXPECT_EQ(Params({{"a", ""}, {"b", ""}, {"a", ""}}),
              params("AlarmFieldDef/TableDef/tbl_alm_log"));
    EXPECT_THAT(children("AlarmFieldDef/TableDef/tbl_alm_log"), ElementsAre("a", "b", "a"));
}

// Walked through their node views, children of one name are each their own element, where
// a path reaches only the first.
TEST_F(ConfigAdapterTest, NodeViewsReadEveryChildWhereAPathReadsTheFirstOfItsName) {
    load("<R><N id='1'><k>one</k></N><M/><N id='2'/><N><id>3</id></N></R>");
    EXPECT_EQ(std::vector<Params>({{{"id", "1"}, {"k", "one"}}, {}, {{"id", "2"}}, {{"id", "3"}}}),
              childParams("R"));
    EXPECT_EQ(Params({{"id", "1"}, {"k", "one"}}), params("R/N"));
    EXPECT_THAT(children("R"), ElementsAre("N", "M", "N", "N"));
    // Once an init has failed, no node view is read, not even one of the document before.
    std::vector<NODEVIEW> before;
    ASSERT_EQ(0, m_adapter.getChildNodeViews("R", before));
    ASSERT_NE(0, m_adapter.init(pathOf("missing.xml")));
    std::vector<PARAMVIEW> none{{"keep", "me"}};
    EXPECT_NE(0, m_adapter.getAllSysParamViews(before.front(), none));
    EXPECT_EQ(Params({{"keep", "me"}}), copied(none));
}

TEST_F(ConfigAdapterTest, EachPathStepSelectsTheFirstChildOfThatName) {
    load("<R><N id='1'><k v='first'/></N><M/><N id='2'><k v='second'/><only/></N></R>");
    EXPECT_EQ("1", param("R/N", "id"));
    EXPECT_EQ("first", param("R/N/k", "v"));
    // Only the first N is searched: the second N's children are out of reach.
    expectNothingAt("R/N/only");
    EXPECT_THAT(children("R"), ElementsAre("N", "M", "N"));
}

TEST_F(ConfigAdapterTest, SameNameUnderDifferentParentsIsTheRightNode) {
    // Lookups alternate between parents, through failures, so an answer can only come from
    // the parent the path names.
    load("<R><A><x v='a'/><y v='ay'/></A><B><x v='b'/><A><x v='ba'/></A></B></R>");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ("a", param("R/A/x", "v"));
        EXPECT_EQ("b", param("R/B/x", "v"));
        expectNothingAt("R/B/y");
        EXPECT_EQ("ba", param("R/B/A/x", "v"));
        expectNothingAt("R/C/x");
        EXPECT_EQ("ay", param("R/A/y", "v"));
        EXPECT_THAT(children("R/B"), ElementsAre("x", "A"));
    }
}

TEST_F(ConfigAdapterTest, PathsThatSelectNothingFail) {
    load("<R><N><k v='1'/></N></R>");
    for (const char* path :
         {"R/missing", "Other/N", "N", "", "/R", "R/", "R//N", "R/N/k/deeper", "r/N"}) {
        SCOPED_TRACE(path);
        expectNothingAt(path);
    }
    EXPECT_EQ("1", param("R/N/k", "v"));  // the same document answers a good path
}

TEST_F(ConfigAdapterTest, EmptyNodeGivesSuccessAndEmptyLists) {
    load("<R><GroupDefine/><Spaced>\n  </Spaced></R>");
    for (const char* path : {"R/GroupDefine", "R/Spaced"}) {
        SCOPED_TRACE(path);
        Params p{{"stale", "x"}};
        Names n{"stale"};
        EXPECT_EQ(0, m_adapter.getAllSysParam(path, p));
        EXPECT_EQ(0, m_adapter.getSysParamGroups(path, n));
        EXPECT_THAT(views(path), IsEmpty());
        EXPECT_THAT(children(path), IsEmpty());
        EXPECT_THAT(p, IsEmpty());
        EXPECT_THAT(n, IsEmpty());
    }
}

TEST_F(ConfigAdapterTest, TextContentJoinsCharacterDataAndCdataUntrimmed) {
    load(
        "<R><N>"
        "<v> a <![CDATA[<b>&]]> c </v>"
        "<blank>  </blank>"
        "<refs>&lt;&amp;&#x4E2D;&#25991;</refs>"
        "<split>1<!-- note -->2</split>"
        "<empty></empty>"
        "</N></R>");
    EXPECT_EQ(Params({{"v", " a <b>& c "},
                      {"blank", "  "},
                      {"refs", "<&\xE4\xB8\xAD\xE6\x96\x87"},
                      {"split", "12"},
                      {"empty", ""}}),
              params("R/N"));
}

TEST_F(ConfigAdapterTest, GetSysParamGivesTheFirstParameterOfThatName) {
    load("<R><N k='attr'><k>child</k><j><deep/></j><j>leaf</j><j>later</j></N></R>");
    EXPECT_EQ("attr", param("R/N", "k"));  // attributes come first
    EXPECT_EQ("leaf", param("R/N", "j"));  // a j with children is no parameter
    std::string value = "kept";
    EXPECT_NE(0, m_adapter.getSysParam("R/N", "deep", value));
    EXPECT_NE(0, m_adapter.getSysParam("R/N", "K", value));  // names match exactly
    EXPECT_EQ("kept", value);
}

TEST_F(ConfigAdapterTest, DoctypeDefinesNoEntities) {
    load(
        "<!DOCTYPE R [\n"
        "  <!ENTITY x \"boom\">\n"
        "  <!ENTITY ext SYSTEM \"file:///etc/hostname\">\n"
        "  <!ENTITY tag \"<injected/>\">\n"
        "]>\n"
        "<R><N a='&x;'><b>&ext;</b><c>&tag;</c></N></R>");
    EXPECT_EQ(Params({{"a", "&x;"}, {"b", "&ext;"}, {"c", "&tag;"}}), params("R/N"));
    EXPECT_THAT(children("R/N"), ElementsAre("b", "c"));
}

TEST_F(ConfigAdapterTest, ManyChildrenAreFoundByNameWithFirstOccurrenceWinning) {
    const int kFields = 50000;
    std::string xml = "<AlarmFieldDef><FieldDefine>";
    for (int i = 0; i < kFields; ++i)
        xml += "<f" + std::to_string(i) + " index='" + std::to_string(i) + "'/>";
    // Repeats of early and late names must not replace the first definitions.
    xml += "<f0 index='dup'/><f49999 index='dup'/><f123 index='dup'/>";
    xml += "</FieldDefine></AlarmFieldDef>";
    load(xml);

    const Names names = children("AlarmFieldDef/FieldDefine");
    ASSERT_EQ(static_cast<size_t>(kFields + 3), names.size());
    EXPECT_EQ("f123", names.back());
    for (int i = 0; i < kFields; ++i) {
        std::string value;
        ASSERT_EQ(0, m_adapter.getSysParam("AlarmFieldDef/FieldDefine/f" + std::to_string(i),
                                           "index", value));
        ASSERT_EQ(std::to_string(i), value);
    }
    expectNothingAt("AlarmFieldDef/FieldDefine/f50000");
}

// The readers ask for a node's children one after another in document order, and the adapter
// tries the next child first; asked in any other order, or under a node whose names repeat, it
// still gives the first child of the name asked for.
TEST_F(ConfigAdapterTest, ChildrenAskedInAnyOrderGiveTheFirstOfEachName) {
    struct OrderCase {
        const char* children;
        std::vector<std::string> asked;
        std::vector<std::string> values;
    };
    const OrderCase cases[] = {
        {"<a v='1'/><b v='2'/><c v='3'/>",
         {"a", "b", "c", "b", "a", "c"},
         {"1", "2", "3", "2", "1", "3"}},
        {"<a v='1'/><b v='2'/><b v='3'/><c v='4'/>",
         {"a", "b", "b", "c", "a", "b"},
         {"1", "2", "2", "4", "1", "2"}},
        {"<a v='1'/><b v='2'/><a v='3'/>", {"a", "b", "a", "b"}, {"1", "2", "1", "2"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.children);
        load(std::string("<R>") + c.children + "</R>");
        std::vector<std::string> values;
        for (const std::string& name : c.asked) values.push_back(param("R/" + name, "v"));
        EXPECT_EQ(c.values, values);
    }
}

// One list passed for node after node holds exactly the last node's parameters each time.
TEST_F(ConfigAdapterTest, ReusedParameterListHoldsOnlyTheLastNode) {
    load(
        "<R><long a='a long value that needs its own buffer' b='2' c='3'><d>4</d></long>"
        "<short x='1'/><none/></R>");
    Params list;
    ASSERT_EQ(0, m_adapter.getAllSysParam("R/long", list));
    EXPECT_EQ(4u, list.size());
    ASSERT_EQ(0, m_adapter.getAllSysParam("R/short", list));
    EXPECT_EQ(Params({{"x", "1"}}), list);
    ASSERT_EQ(0, m_adapter.getAllSysParam("R/none", list));
    EXPECT_THAT(list, IsEmpty());
    ASSERT_EQ(0, m_adapter.getAllSysParam("R/long", list));
    EXPECT_EQ(
        Params(
            {{"a", "a long value that needs its own buffer"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}),
        list);
}

TEST_F(ConfigAdapterTest, ParameterViewsStayValidWhileTheDocumentLives) {
    load(
        "<R><N a='1'><v> a <![CDATA[<b>&]]> c </v><split>1<!-- note -->2</split></N>"
        "<M b='2'><w>x<![CDATA[y]]></w></M></R>");
    const std::vector<PARAMVIEW> first = views("R/N");
    // Other nodes' views, joined texts among them, and the same node again leave them intact.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Params({{"b", "2"}, {"w", "xy"}}), copied(views("R/M")));
        EXPECT_EQ(copied(first), copied(views("R/N")));
    }
    EXPECT_EQ(Params({{"a", "1"}, {"v", " a <b>& c "}, {"split", "12"}}), copied(first));
}

// --- Life cycle ---

TEST_F(ConfigAdapterTest, QueriesBeforeInitFail) { expectNothingAt("R"); }

TEST_F(ConfigAdapterTest, SecondInitReplacesTheDocument) {
    load("<R><N a='old'/></R>");
    ASSERT_EQ(0, m_adapter.init(write("<S><N a='new'/></S>", "second.xml")));
    EXPECT_EQ("new", param("S/N", "a"));
    expectNothingAt("R/N");
}

TEST_F(ConfigAdapterTest, FailedSecondInitLeavesTheAdapterEmpty) {
    load("<R><N a='old'/></R>");
    EXPECT_NE(0, m_adapter.init(pathOf("missing.xml")));
    expectNothingAt("R/N");
}

// --- Encodings ---

struct EncodingCase {
    const char* name;
    const char* iconvName;  // how the test writes the body
    std::string prefix;     // byte order mark written before the body
    const char* declared;   // encoding named in the declaration, or null for none
};

class ConfigAdapterEncodingTest : public ConfigAdapterTest,
                                  public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(ConfigAdapterEncodingTest, TextArrivesAsUtf8) {
    const EncodingCase& c = GetParam();
    // Chinese title, accented description: every case can carry the characters it uses.
    const bool latin = std::string(c.iconvName).find("8859") != std::string::npos ||
                       std::string(c.iconvName).find("1252") != std::string::npos;
    const std::string title = latin ? "S\xC3\xA9v\xC3\xA9rit\xC3\xA9" : "\xE5\x91\x8A\xE8\xAD\xA6";
    std::string body;
    if (c.declared != nullptr)
        body = std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?>\n";
    body += "<AlarmFieldDef><FieldDefine><severity title='" + title + "'><description>" + title +
            "</description></severity></FieldDefine></AlarmFieldDef>";
    const std::string bytes = c.prefix + encodeAs(body, c.iconvName);
    ASSERT_EQ(0, m_adapter.init(write(bytes)));
    EXPECT_EQ(Params({{"title", title}, {"description", title}}),
              params("AlarmFieldDef/FieldDefine/severity"));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ConfigAdapterEncodingTest,
    ::testing::Values(
        EncodingCase{"utf8", "UTF-8", "", nullptr},
        EncodingCase{"utf8_bom", "UTF-8", "\xEF\xBB\xBF", "UTF-8"},
        EncodingCase{"utf16le_bom", "UTF-16LE", "\xFF\xFE", "UTF-16"},
        EncodingCase{"utf16be_bom", "UTF-16BE", "\xFE\xFF", "UTF-16"},
        EncodingCase{"utf32le_bom", "UTF-32LE", std::string("\xFF\xFE\0\0", 4), nullptr},
        EncodingCase{"utf32be_bom", "UTF-32BE", std::string("\0\0\xFE\xFF", 4), nullptr},
        EncodingCase{"gb18030", "GB18030", "", "GB18030"},
        EncodingCase{"gbk_lower_case_name", "GBK", "", "gbk"},
        EncodingCase{"gb2312", "GB2312", "", "GB2312"},
        EncodingCase{"latin1", "ISO-8859-1", "", "ISO-8859-1"},
        EncodingCase{"windows1252", "WINDOWS-1252", "", "windows-1252"},
        // a UTF-8 file still labelled as UTF-16 by an earlier conversion
        EncodingCase{"utf8_labelled_utf16", "UTF-8", "", "UTF-16"}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

TEST_F(ConfigAdapterTest, GbkBytesBecomeTheRightUtf8) {
    // "中文" is D6 D0 CE C4 in GBK and E4 B8 AD E6 96 87 in UTF-8.
    load("<?xml version='1.0' encoding='GBK'?><R><N t='\xD6\xD0\xCE\xC4'/></R>");
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87", param("R/N", "t"));
}

// --- Files that cannot be used ---

struct FailureCase {
    const char* name;
    std::string content;
    std::string trace;  // "%s" stands for the file's path
};

class ConfigAdapterFailureTest : public ConfigAdapterTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConfigAdapterFailureTest, InitFailsAndTracesWhy) {
    const FailureCase& c = GetParam();
    const std::string path = write(c.content);
    std::string expected = c.trace;
    expected.replace(expected.find("%s"), 2, path);

    TraceCapture capture;
    EXPECT_NE(0, m_adapter.init(path));
    EXPECT_THAT(traced(capture), ElementsAre("5 16 " + expected));
    expectNothingAt("R");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ConfigAdapterFailureTest,
    ::testing::Values(
        FailureCase{"mismatched_tags", "<R>\n  <a>\n</R>\n",
                    "ConfigAdapter::init, cannot parse file %s: Start-end tags mismatch at line 3, "
                    "column 3"},
        FailureCase{"column_counts_characters", "<R t='\xE4\xB8\xAD\xE6\x96\x87'><</R>",
                    "ConfigAdapter::init, cannot parse file %s: Could not determine tag type at "
                    "line 1, column 12"},
        FailureCase{"empty_file", "",
                    "ConfigAdapter::init, cannot parse file %s: No document element found at "
                    "line 1, column 1"},
        FailureCase{"nul_character", std::string("<R/>\n<!-- \0 -->", 15),
                    "ConfigAdapter::init, cannot parse file %s: NUL character at line 2, "
                    "column 6"},
        FailureCase{"unknown_encoding", "<?xml version='1.0' encoding='KLINGON-8'?><R/>",
                    "ConfigAdapter::init, file %s: encoding KLINGON-8 is not supported"},
        FailureCase{"encoding_with_iconv_options",
                    "<?xml version='1.0' encoding='GBK//IGNORE'?><R/>",
                    "ConfigAdapter::init, file %s has a malformed XML declaration"},
        FailureCase{"unquoted_encoding", "<?xml version='1.0' encoding=GBK?><R/>",
                    "ConfigAdapter::init, file %s has a malformed XML declaration"},
        FailureCase{"invalid_gbk", "<?xml version='1.0' encoding='GBK'?><R t='\x81\x20'/>",
                    "ConfigAdapter::init, file %s is not valid GBK: invalid byte sequence at "
                    "byte 42 (line 1, column 43)"},
        FailureCase{"invalid_utf8", "<R t='\xC3\x28'/>",
                    "ConfigAdapter::init, file %s is not valid UTF-8: invalid byte sequence at "
                    "byte 6 (line 1, column 7)"},
        // Overlong forms and surrogates look like UTF-8 to a loose check; they are refused.
        FailureCase{"overlong_utf8", "<R t='\xE0\x80\xAF'/>",
                    "ConfigAdapter::init, file %s is not valid UTF-8: invalid byte sequence at "
                    "byte 6 (line 1, column 7)"},
        FailureCase{"invalid_utf8_after_long_ascii", "<R t='abcdefghijklmnop\xC3\x28'/>",
                    "ConfigAdapter::init, file %s is not valid UTF-8: invalid byte sequence at "
                    "byte 22 (line 1, column 23)"},
        // Inside a run of ASCII longer than the blocks the check skips at once.
        FailureCase{"invalid_utf8_inside_a_long_ascii_run",
                    "<R t='abcdefghijklmnopqrstuvwxyzabcdefghijklm\xC3\x28nopqrstuvwxyzabcdefgh'/>",
                    "ConfigAdapter::init, file %s is not valid UTF-8: invalid byte sequence at "
                    "byte 45 (line 1, column 46)"},
        FailureCase{"surrogate_utf8", "<R t='\xED\xA0\x80'/>",
                    "ConfigAdapter::init, file %s is not valid UTF-8: invalid byte sequence at "
                    "byte 6 (line 1, column 7)"},
        FailureCase{"invalid_utf8_on_a_later_line", "<R>\n  <a t='\xC3\x28'/>\n</R>\n",
                    "ConfigAdapter::init, file %s is not valid UTF-8: invalid byte sequence at "
                    "byte 12 (line 2, column 9)"},
        FailureCase{"utf16_cut_short", std::string("\xFF\xFE<\0R\0/\0>", 9),
                    "ConfigAdapter::init, file %s is not valid UTF-16LE: incomplete byte "
                    "sequence at byte 8 (line 1, column 4)"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

class ConfigAdapterFileTest : public ConfigAdapterTest {
  protected:
    void expectInitFails(const std::string& path, const std::string& trace) {
        TraceCapture capture;
        EXPECT_NE(0, m_adapter.init(path));
        EXPECT_THAT(traced(capture), ElementsAre("5 16 " + trace));
        expectNothingAt("R");
    }
};

TEST_F(ConfigAdapterFileTest, MissingFile) {
    const std::string path = pathOf("missing.xml");
    expectInitFails(
        path, "ConfigAdapter::init, cannot open file " + path + ": No such file or directory");
}

TEST_F(ConfigAdapterFileTest, Directory) {
    expectInitFails(m_dir.path(),
                    "ConfigAdapter::init, " + m_dir.path() + " is not a regular file");
}

TEST_F(ConfigAdapterFileTest, FifoIsRefusedWithoutWaitingForAWriter) {
    const std::string path = pathOf("fifo");
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    expectInitFails(path, "ConfigAdapter::init, " + path + " is not a regular file");
}

TEST_F(ConfigAdapterFileTest, UnreadableFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const std::string path = write("<R/>");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0));
    expectInitFails(path, "ConfigAdapter::init, cannot open file " + path + ": Permission denied");
}

// A file of exactly the limit is read; one byte more is refused before anything is read.
TEST_F(ConfigAdapterFileTest, SizeLimitIs64MiB) {
    const off_t kLimit = off_t{64} * 1024 * 1024;
    const std::string path = write("<R a='1'/>");
    ASSERT_EQ(0, ::truncate(path.c_str(), kLimit + 1));  // sparse: no data written
    expectInitFails(path, "ConfigAdapter::init, file " + path + " is larger than 64 MiB");

    // Trailing blanks after the root element are allowed, so a full-size file is valid XML.
    std::string content = "<R a='1'/>";
    content.resize(static_cast<size_t>(kLimit), ' ');
    ASSERT_EQ(0, m_adapter.init(write(content, "full.xml")));
    EXPECT_EQ("1", param("R", "a"));
}

}  // namespace
