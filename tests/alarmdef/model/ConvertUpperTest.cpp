// QZFMAlarmDefineUtil::ConvertUpper: only a to z change, whatever the bytes around them; the
// output may be the input itself.
#include <gtest/gtest.h>

#include <string>

#include "QZFMAlarmDefineUtil.h"

namespace {

TEST(ConvertUpperTest, UpperCasesOnlyAsciiLetters) {
    struct UpperCase {
        std::string in, out;
    };
    const UpperCase cases[] = {
        {"tbl_alm_log", "TBL_ALM_LOG"},
        {"", ""},
        {"alarmId09_", "ALARMID09_"},
        {"azAZ@[`{", "AZAZ@[`{"},                            // the neighbours of the letter ranges
        {"\xe4\xb8\xad\xc3\xa9x", "\xe4\xb8\xad\xc3\xa9X"},  // UTF-8 and Latin-1 bytes unchanged
        {"\x80\xff\xe0\xfe", "\x80\xff\xe0\xfe"},
        {std::string("a\0b", 3), std::string("A\0B", 3)},  // an embedded NUL is a byte like any
    };
    for (const UpperCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        std::string out = "something longer than the input";
        QZFMAlarmDefineUtil::ConvertUpper(c.in, out);
        EXPECT_EQ(c.out, out);
    }
}

TEST(ConvertUpperTest, WorksInPlace) {
    std::string text = "neDn_str";
    QZFMAlarmDefineUtil::ConvertUpper(text, text);
    EXPECT_EQ("NEDN_STR", text);
}

}  // namespace
