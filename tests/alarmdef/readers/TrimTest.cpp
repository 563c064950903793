// Trim: which characters count as blanks, and what an empty text reports.
#include <gtest/gtest.h>

#include <string>

#include "QZFMAlarmFieldCfgReader.h"

namespace {

struct TrimCase {
    const char* input;
    long result;
    const char* trimmed;
};

TEST(TrimTest, StripsExactlyTheFourBlanksFromBothEnds) {
    const TrimCase cases[] = {
        {"", -1, ""},
        {" \t\r\n", 0, ""},             // only blanks: empty, yet success
        {"\vA\v", 0, "\vA\v"},          // vertical tab is not a blank
        {"\fA", 0, "\fA"},              // nor is form feed
        {"\r\n\t a b \t\n", 0, "a b"},  // inner blanks stay
        {"abc", 0, "abc"},
        {" x", 0, "x"},
        {"x ", 0, "x"},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
        std::string text = c.input;
        EXPECT_EQ(c.result, Trim(text));
        EXPECT_EQ(c.trimmed, text);
    }
}

}  // namespace
