// read_all_node and read_field_attr through real definition files: the attribute fallbacks,
// trimming, flags, type words, number conversion and the exact messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/ReaderTest.h"

namespace {

using alarmdef_test::failure;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Path of the node whose children are the field definitions. read_all_node lists the names under
// it, and the failure message for a missing field shows this path with the field's name appended.
const char* const FIELD_DEFINE = "AlarmFieldDef/FieldDefine";

// Builds the complete trace line expected for one label. The line carries the name
// read_extend_field_count even when read_field_attr was called, and the labels are matched letter
// for letter: "group_" ends in an underscore, "dbType" does not.
std::string trimFailed(const std::string& what) {
    return failure("QZFMAlarmFieldCfgReader::read_extend_field_count,Trim " + what + " failed");
}

// Each test passes a snippet of XML and a field name to readField, which fills m_prop, then
// compares the record and the lines that traced() returns. ElementsAre checks both number and
// order, so one extra or moved message fails a test.
class FieldAttrReaderTest : public alarmdef_test::ReaderTest {};

// Without dbName, dbType and dbLength the column takes over the field's own values: the name
// "alarmId", the type Integer and the length 4.
TEST_F(FieldAttrReaderTest, MinimalFieldTakesFallbacksAndReportsEachMissingAttribute) {
    m_prop.setTitle("stale");  // every attribute but the default value is always written
    ASSERT_EQ(0, readField("<alarmId type=\"Integer\" length=\"4\"/>", "alarmId"));

    EXPECT_EQ("alarmId", m_prop.getName());
    EXPECT_EQ("alarmId", m_prop.getDbName());
    EXPECT_EQ(0, m_prop.getGroup());
    EXPECT_EQ(0, m_prop.getIndex());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_INTEGER, m_prop.getType());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_INTEGER, m_prop.getDbType());
    EXPECT_EQ(4, m_prop.getLength());
    EXPECT_EQ(4, m_prop.getDbLength());
    EXPECT_EQ("", m_prop.getTitle());
    EXPECT_EQ("", m_prop.getDescription());
    EXPECT_EQ("", m_prop.getIdMap());
    // A new record starts with nullability and persistence on; an absent flag still means false.
    EXPECT_FALSE(m_prop.getIsDbIndex());
    EXPECT_FALSE(m_prop.getIsDBUnique());
    EXPECT_FALSE(m_prop.getIsDBnullAllowed());
    EXPECT_FALSE(m_prop.getIsPersistent());

    // The four flags, the group and the index each report their absence, in this order. The absent
    // title, description, idmap and column attributes stay silent.
    EXPECT_THAT(traced(), ElementsAre(trimFailed("group_"), trimFailed("index_"),
                                      trimFailed("isDBIndex_"), trimFailed("isDBUnique_"),
                                      trimFailed("isDBnullAllowed_"), trimFailed("isPersistent_")));
}

// The fallback depends on an attribute being absent, not on it being empty. Here dbLength="" gives
// 0 although length is 8, and dbType="" gives the unknown type although type is String.
TEST_F(FieldAttrReaderTest, EmptyColumnAttributesDoNotFallBack) {
    ASSERT_EQ(0, readField("<f type=\"String\" length=\"8\" group=\"1\" index=\"2\" dbName=\"\" "
                           "dbType=\"\" dbLength=\"\" isDBIndex=\"true\" isDBUnique=\"true\" "
                           "isDBnullAllowed=\"true\" isPersistent=\"true\"/>",
                           "f"));
    EXPECT_EQ("", m_prop.getDbName());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_STRING, m_prop.getType());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_UNKNOWN, m_prop.getDbType());
    EXPECT_EQ(8, m_prop.getLength());
    EXPECT_EQ(0, m_prop.getDbLength());
    // An empty dbName is kept as it is and raises no message, so only the type and the length of
    // the column are reported.
    EXPECT_THAT(traced(), ElementsAre(trimFailed("dbType"), trimFailed("dbLength")));
}

// One missing attribute gives two messages: type is reported first, then dbType, whose fallback is
// that same empty type.
TEST_F(FieldAttrReaderTest, AbsentTypeReportsBothTypeMessages) {
    ASSERT_EQ(0,
              readField("<f group=\"0\" index=\"0\" length=\"1\" isDBIndex=\"false\" "
                        "isDBUnique=\"false\" isDBnullAllowed=\"false\" isPersistent=\"false\"/>",
                        "f"));
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_UNKNOWN, m_prop.getType());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_UNKNOWN, m_prop.getDbType());
    EXPECT_THAT(traced(), ElementsAre(trimFailed("type_"), trimFailed("dbType")));
}

TEST_F(FieldAttrReaderTest, ColumnNameKeepsBlanksWhileTextsAreTrimmedSilently) {
    // Element form keeps tabs and line feeds in the values, which attributes would normalise.
    ASSERT_EQ(0, readField("<f type=\" IntExt \" length=\"4\" isDBIndex=\"x\" isDBUnique=\"x\" "
                           "isDBnullAllowed=\"x\" isPersistent=\"x\">"
                           "<dbName>  col\t</dbName><title>\n\tTitle  </title>"
                           "<description> some text \r\n</description><idmap> map1 </idmap>"
                           "<group> \t </group><index>\n3\n</index></f>",
                           "f"));
    EXPECT_EQ("  col\t", m_prop.getDbName());
    EXPECT_EQ("Title", m_prop.getTitle());
    EXPECT_EQ("some text", m_prop.getDescription());
    EXPECT_EQ("map1", m_prop.getIdMap());
    // The trimmed type also reaches the column type, because dbType is absent and falls back to
    // it.
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_INT_EXT, m_prop.getType());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_INT_EXT, m_prop.getDbType());
    EXPECT_EQ(0, m_prop.getGroup());  // only blanks: empty, and without a message
    EXPECT_EQ(3, m_prop.getIndex());
    EXPECT_THAT(traced(), IsEmpty());
}

// The comparison is made after trimming and respects case, so " true\t" sets a flag while "True",
// "1" and "truex" clear it.
TEST_F(FieldAttrReaderTest, OnlyTheExactWordTrueSetsAFlag) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"true", true}, {" true\t", true}, {"True", false},  {"TRUE", false},
        {"1", false},   {"yes", false},    {"false", false}, {"truex", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string v = c.text;
        // Child elements carry the text because an XML parser turns a tab inside an attribute into
        // a blank, and the " true\t" case would then no longer test a tab.
        ASSERT_EQ(0, readField("<f type=\"Integer\"><isDBIndex>" + v + "</isDBIndex><isDBUnique>" +
                                   v + "</isDBUnique><isDBnullAllowed>" + v +
                                   "</isDBnullAllowed><isPersistent>" + v + "</isPersistent></f>",
                               "f"));
        EXPECT_EQ(c.expected, m_prop.getIsDbIndex());
        EXPECT_EQ(c.expected, m_prop.getIsDBUnique());
        EXPECT_EQ(c.expected, m_prop.getIsDBnullAllowed());
        EXPECT_EQ(c.expected, m_prop.getIsPersistent());
    }
}

// Giving all four flags the same text cannot reveal a mix-up between them. If isDBUnique were read
// from isDBIndex, that would go unnoticed there but fails here, where the two differ.
TEST_F(FieldAttrReaderTest, EachFlagReadsItsOwnAttribute) {
    ASSERT_EQ(0, readField("<f type=\"Integer\" isDBIndex=\"true\" isDBUnique=\"no\" "
                           "isDBnullAllowed=\"no\" isPersistent=\"true\"/>",
                           "f"));
    EXPECT_TRUE(m_prop.getIsDbIndex());
    EXPECT_FALSE(m_prop.getIsDBUnique());
    EXPECT_FALSE(m_prop.getIsDBnullAllowed());
    EXPECT_TRUE(m_prop.getIsPersistent());

    // Every flag is now the opposite of the first read, into the same m_prop, so a flag that
    // merely kept its earlier value would fail.
    ASSERT_EQ(0, readField("<f type=\"Integer\" isDBIndex=\"no\" isDBUnique=\"true\" "
                           "isDBnullAllowed=\"true\" isPersistent=\"no\"/>",
                           "f"));
    EXPECT_FALSE(m_prop.getIsDbIndex());
    EXPECT_TRUE(m_prop.getIsDBUnique());
    EXPECT_TRUE(m_prop.getIsDBnullAllowed());
    EXPECT_FALSE(m_prop.getIsPersistent());
}

// The codes are spelled out as numbers instead of the TYPE_ constants, so renumbering a constant
// fails here. All other words give 9, including the empty one and "In teger", since trimming does
// not remove a blank inside a word.
TEST_F(FieldAttrReaderTest, TypeWordsMapExactlyAndCaseSensitively) {
    const struct {
        const char* word;
        long code;
    } cases[] = {
        {"Integer", 1}, {"String", 2},   {"IntExt", 6}, {"StrExt", 7},
        {"integer", 9}, {"INTEGER", 9},  {"string", 9}, {"Intext", 9},
        {"", 9},        {"In teger", 9}, {"Float", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(0, readField(std::string("<f type=\"") + c.word + "\"/>", "f"));
        EXPECT_EQ(c.code, m_prop.getType());
    }
}

// Trimming does not relax the case rule: "  integer " becomes "integer", which is still unknown.
// The column type comes from dbType here, so an unknown type does not affect it.
TEST_F(FieldAttrReaderTest, TypeAndDbTypeAreTrimmedBeforeMapping) {
    ASSERT_EQ(0, readField("<f type=\"  integer \" dbType=\" StrExt  \"/>", "f"));
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_UNKNOWN, m_prop.getType());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_STR_EXT, m_prop.getDbType());
}

// Numbers are decimal, leading digits only, and clamped to the 32-bit range.
TEST_F(FieldAttrReaderTest, NumbersTakeLeadingDigitsAndClampTo32Bits) {
    // After trimming, a sign counts only if a digit follows directly, so "- 5" gives 0 while "-3"
    // gives -3. Reading stops at the first other character: "0x10" gives 0 and "3.9" gives 3. At
    // the upper limit 2147483647 fits, and 2147483648 is clamped to that same value instead of
    // wrapping to a negative one.
    const struct {
        const char* text;
        long value;
    } cases[] = {
        {"12abc", 12},
        {"x", 0},
        {" 42 ", 42},
        {"+7", 7},
        {"-3", -3},
        {"- 5", 0},
        {"3.9", 3},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string v = c.text;
        // The one text feeds group, index and length. dbLength is left out, so it must show the
        // converted length through the fallback.
        ASSERT_EQ(0, readField("<f type=\"Integer\" group=\"" + v + "\" index=\"" + v +
                                   "\" length=\"" + v + "\"/>",
                               "f"));
        EXPECT_EQ(c.value, m_prop.getGroup());
        EXPECT_EQ(c.value, m_prop.getIndex());
        EXPECT_EQ(c.value, m_prop.getLength());
        EXPECT_EQ(c.value, m_prop.getDbLength());
    }
}

// Type and DBNAME do not match type and dbName, so the type is unknown and the column name falls
// back to "f". Where a name occurs both as attribute and as child element, the attribute comes
// first: dbType is String, not IntExt, and length is 3, not 5. Of the two title elements the first
// one counts.
TEST_F(FieldAttrReaderTest, AttributeNamesAreExactAndTheFirstOfARepeatedNameCounts) {
    ASSERT_EQ(0, readField("<f Type=\"Integer\" DBNAME=\"col\" dbType=\"String\" length=\"3\">"
                           "<dbType>IntExt</dbType><length>5</length><title>a</title>"
                           "<title>b</title></f>",
                           "f"));
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_UNKNOWN, m_prop.getType());
    EXPECT_EQ("f", m_prop.getDbName());
    EXPECT_EQ(QZFMAlarmFieldProp::TYPE_STRING, m_prop.getDbType());
    EXPECT_EQ(3, m_prop.getLength());
    EXPECT_EQ("a", m_prop.getTitle());
}

// A caller can tell failure only by the -1 and the message, since the name and length set
// beforehand are still there afterwards.
TEST_F(FieldAttrReaderTest, MissingFieldNodeFailsAndLeavesTheRecordAlone) {
    m_prop.setName("keep");
    m_prop.setLength(77);
    EXPECT_EQ(-1, readField("<other type=\"Integer\"/>", "absent"));
    EXPECT_EQ("keep", m_prop.getName());
    EXPECT_EQ(77, m_prop.getLength());
    EXPECT_THAT(traced(), ElementsAre(failure("QZFMAlarmFieldCfgReader::read_field_attr, read "
                                              "path AlarmFieldDef/FieldDefine/absent attr group "
                                              "failed!")));
}

// Names are added behind what the list already holds, so a caller that wants only this node's
// fields must pass an empty list. The document order matters to callers that read the fields one
// by one, because the first default registered for a slot wins.
TEST_F(FieldAttrReaderTest, ReadAllNodeAppendsTheChildNamesInOrder) {
    open("<FieldDefine><severity/><moDn type=\"String\"/><alarmId/></FieldDefine>");
    std::vector<std::string> names{"already"};
    EXPECT_EQ(0, QZFMAlarmFieldCfgReader::read_all_node(&m_adapter, FIELD_DEFINE, names));
    EXPECT_THAT(names, ElementsAre("already", "severity", "moDn", "alarmId"));
    EXPECT_THAT(traced(), IsEmpty());
}

// A node without children is a success that adds nothing, whereas a missing node returns -1 with a
// message. The list is unchanged in both cases, so only the return value separates them.
TEST_F(FieldAttrReaderTest, ReadAllNodeOnEmptyAndMissingNodes) {
    open("<FieldDefine/>");
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(0, QZFMAlarmFieldCfgReader::read_all_node(&m_adapter, FIELD_DEFINE, names));
    EXPECT_THAT(names, ElementsAre("kept"));

    EXPECT_EQ(-1,
              QZFMAlarmFieldCfgReader::read_all_node(&m_adapter, "AlarmFieldDef/Nothing", names));
    EXPECT_THAT(names, ElementsAre("kept"));
    EXPECT_THAT(traced(), ElementsAre(failure("getAllSysParam failed!")));
}

}  // namespace
