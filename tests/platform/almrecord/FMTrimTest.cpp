// kORTfm::FMTrim: trims the given characters from both ends only.
#include <gtest/gtest.h>

#include <string>

#include "almrecord/FMTrim.h"

namespace {

TEST(FMTrimTest, TrimsTheGivenCharactersFromBothEnds) {
    struct TrimCase {
        const char* text;
        const char* chars;
        const char* trimmed;
    };
    const TrimCase cases[] = {
        {"  1;2;3  ", " ", "1;2;3"},
        {"1; 2 ;3", " ", "1; 2 ;3"},  // inner characters stay
        {"", " ", ""},
        {"   ", " ", ""},
        {"\t key \t", " ", "\t key \t"},  // only what is given
        {"\t;key\n ", " \t\n;", "key"},
        {"key", "", "key"},
        {"abcba", "ab", "c"},
        {"x", "x", ""},
    };
    for (const TrimCase& c : cases) {
        std::string text = c.text;
        kORTfm::FMTrim(text, c.chars);
        EXPECT_EQ(c.trimmed, text) << "'" << c.text << "' by '" << c.chars << "'";
    }
}

}  // namespace
