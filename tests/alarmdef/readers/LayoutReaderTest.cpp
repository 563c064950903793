// read_extend_field_count and read_concrete_table through real definition files.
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

// Builds the complete trace line expected for an empty count. The label is inserted unchanged, so
// a trailing blank in it adds to the blank before "failed".
std::string trimFailed(const std::string& what) {
    return failure("QZFMAlarmFieldCfgReader::read_extend_field_count,Trim " + what + " failed");
}

// An "ExtParamCount" node: `intSide` and `strSide` are the inner XML of IntExtParam and
// StrExtParam.
std::string layout(const std::string& intSide, const std::string& strSide) {
    // Both side nodes are always written; a test leaves out GroupCount or GroupDefine by omitting
    // it from the inner XML.
    return "<ExtParamCount><IntExtParam>" + intSide + "</IntExtParam><StrExtParam>" + strSide +
           "</StrExtParam></ExtParamCount>";
}

// Tests open a definition, call readLayout and then look at the four outputs and the messages. The
// outputs are checked after failures too, because they show how far the reader got.
class LayoutReaderTest : public alarmdef_test::ReaderTest {
  protected:
    long readLayout() {
        return QZFMAlarmFieldCfgReader::read_extend_field_count(
            &m_adapter, m_intGroups, m_strGroups, m_intCounts, m_strCounts);
    }

    // No definition here yields -7, so a count still holding it was never written by the reader.
    long m_intGroups = -7;
    long m_strGroups = -7;
    std::vector<long> m_intCounts;
    std::vector<long> m_strCounts;
};

// The entries of GroupDefine may be attributes or child elements, and their names play no part;
// only their number must equal GroupCount. Sizes are converted like other numbers: "10x" gives 10,
// and "x" gives 0 without a message.
TEST_F(LayoutReaderTest, ReadsGroupCountsAndEachGroupsSize) {
    open(layout("<GroupCount> 3\t</GroupCount><GroupDefine g0=\"10x\" g1=\"x\" g2=\" 4 \"/>",
                "<GroupCount>1</GroupCount><GroupDefine><any>5</any></GroupDefine>"));
    EXPECT_EQ(0, readLayout());
    EXPECT_EQ(3, m_intGroups);
    EXPECT_EQ(1, m_strGroups);
    EXPECT_THAT(m_intCounts, ElementsAre(10, 0, 4));
    EXPECT_THAT(m_strCounts, ElementsAre(5));
    EXPECT_THAT(traced(), IsEmpty());
}

// A count of 0 matches a GroupDefine without entries, so this is a success and not a mismatch.
TEST_F(LayoutReaderTest, NoGroupsAtAllIsALayout) {
    open(layout("<GroupCount>0</GroupCount><GroupDefine/>",
                "<GroupCount>0</GroupCount><GroupDefine/>"));
    EXPECT_EQ(0, readLayout());
    EXPECT_EQ(0, m_intGroups);
    EXPECT_EQ(0, m_strGroups);
    EXPECT_THAT(m_intCounts, IsEmpty());
    EXPECT_THAT(m_strCounts, IsEmpty());
}

// An empty GroupCount is read as 0 after its message, and the call still succeeds because 0
// matches the empty GroupDefine.
TEST_F(LayoutReaderTest, EmptyCountsAreReportedAndCountAsZero) {
    open(layout("<GroupCount></GroupCount><GroupDefine/>", "<GroupCount/><GroupDefine/>"));
    EXPECT_EQ(0, readLayout());
    EXPECT_EQ(0, m_intGroups);
    EXPECT_EQ(0, m_strGroups);
    EXPECT_THAT(traced(), ElementsAre(trimFailed("int_ext_group_count "),  // two blanks
                                      trimFailed("str_ext_group_count")));

    m_capture.clear();
    m_intCounts.clear();
    open(layout("<GroupCount>2</GroupCount><GroupDefine a=\"\" b=\"3\"/>",
                "<GroupCount>1</GroupCount><GroupDefine a=\"\"/>"));
    // An entry with an empty value still counts as a group, of size 0. That is why a="" and b="3"
    // satisfy a GroupCount of 2.
    EXPECT_EQ(0, readLayout());
    EXPECT_THAT(m_intCounts, ElementsAre(0, 3));
    EXPECT_THAT(m_strCounts, ElementsAre(0));
    EXPECT_THAT(traced(), ElementsAre(trimFailed("int_list"), trimFailed("str_list")));
}

// Only the number of groups is checked, not their sizes, so a size clamped to the negative limit
// is passed on to the caller.
TEST_F(LayoutReaderTest, CountsAreClampedTo32Bits) {
    open(layout("<GroupCount>2</GroupCount><GroupDefine a=\"2147483648\" b=\"-99999999999\"/>",
                "<GroupCount>0</GroupCount><GroupDefine/>"));
    EXPECT_EQ(0, readLayout());
    EXPECT_THAT(m_intCounts, ElementsAre(INT32_MAX, INT32_MIN));
}

TEST_F(LayoutReaderTest, IntMismatchFailsBeforeAnyGroupIsAppended) {
    // A huge or negative group count can never match the number of groups written.
    const struct {
        const char* text;
        long count;
    } cases[] = {{"2", 2}, {"-1", -1}, {"4294967299", INT32_MAX}};
    // 4294967299 is 2^32 + 3. Cut to its low 32 bits it would become 3 and wrongly match the three
    // groups; clamped to INT32_MAX it does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_capture.clear();
        open(layout(std::string("<GroupCount>") + c.text +
                        "</GroupCount><GroupDefine a=\"1\" b=\"1\" c=\"1\"/>",
                    "<GroupCount>0</GroupCount><GroupDefine/>"));
        EXPECT_EQ(-1, readLayout());
        EXPECT_EQ(c.count, m_intGroups);
        // The text count has already changed from -7 to 0, so both counts are stored before the
        // integer groups are compared.
        EXPECT_EQ(0, m_strGroups);
        EXPECT_THAT(m_intCounts, IsEmpty());
        EXPECT_THAT(traced(), ElementsAre(failure("group count dismatch!")));
    }
}

// The integer side is compared and filled before the text side is compared. After a -1 the lists
// may therefore be half filled and must not be used as a layout.
TEST_F(LayoutReaderTest, StrMismatchFailsAfterTheIntSideIsFilled) {
    open(layout("<GroupCount>2</GroupCount><GroupDefine a=\"1\" b=\"2\"/>",
                "<GroupCount>1</GroupCount><GroupDefine/>"));
    EXPECT_EQ(-1, readLayout());
    EXPECT_EQ(2, m_intGroups);
    EXPECT_EQ(1, m_strGroups);
    EXPECT_THAT(m_intCounts, ElementsAre(1, 2));
    EXPECT_THAT(m_strCounts, IsEmpty());
    EXPECT_THAT(traced(), ElementsAre(failure("group count dismatch!")));
}

// Both counts keep their -7 whichever node is missing, even on the text side, so the reader finds
// all four nodes before it writes any output. The message does not say which side lacked the node.
TEST_F(LayoutReaderTest, MissingPartsOfTheLayoutFailWithoutOutput) {
    const std::string intOk = "<GroupCount>1</GroupCount><GroupDefine a=\"1\"/>";
    const struct {
        std::string body;
        const char* message;
    } cases[] = {
        {layout("<GroupDefine a=\"1\"/>", intOk), "read xml, get para GroupCount failed!"},
        {layout(intOk, "<GroupDefine a=\"1\"/>"), "read xml, get para GroupCount failed!"},
        {layout("<GroupCount>1</GroupCount>", intOk), "read xml, get para GroupDefine failed!"},
        {layout(intOk, "<GroupCount>1</GroupCount>"), "read xml, get para GroupDefine failed!"},
        {"", "read xml, get para GroupCount failed!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        open(c.body);
        EXPECT_EQ(-1, readLayout());
        EXPECT_EQ(-7, m_intGroups);
        EXPECT_EQ(-7, m_strGroups);
        EXPECT_THAT(m_intCounts, IsEmpty());
        EXPECT_THAT(m_strCounts, IsEmpty());
        EXPECT_THAT(traced(), ElementsAre(failure(c.message)));
    }
}

// m_names starts with one entry so that appending can be told from replacing.
class TableReaderTest : public alarmdef_test::ReaderTest {
  protected:
    long readTable(const std::string& table) {
        return QZFMAlarmFieldCfgReader::read_concrete_table(&m_adapter, "AlarmFieldDef/TableDef",
                                                            table, m_names);
    }
    std::vector<std::string> m_names{"kept"};
};

// Attributes come before child elements, and a repeated name is kept: logId appears twice because
// it is written in both forms.
TEST_F(TableReaderTest, AppendsParameterNamesInOrderWhateverTheirValues) {
    open(
        "<TableDef><tbl_alm_log logId=\"x\" moDn=\"\"><logId>any text</logId><severity/>"
        "</tbl_alm_log></TableDef>");
    EXPECT_EQ(0, readTable("tbl_alm_log"));
    EXPECT_THAT(m_names, ElementsAre("kept", "logId", "moDn", "logId", "severity"));
    EXPECT_THAT(traced(), IsEmpty());
}

// An empty table returns 0 and a missing one -1, with the names untouched either way, so callers
// must check the return value.
TEST_F(TableReaderTest, EmptyTableAddsNothingAndAMissingOneFailsByName) {
    open("<TableDef><tbl_event_log/></TableDef>");
    EXPECT_EQ(0, readTable("tbl_event_log"));
    EXPECT_THAT(m_names, ElementsAre("kept"));

    EXPECT_EQ(-1, readTable("tbl_alm_log"));
    EXPECT_THAT(m_names, ElementsAre("kept"));
    EXPECT_THAT(traced(), ElementsAre(failure("read table tbl_alm_log failed!")));
}

}  // namespace
