// kORTUtils::split: every piece between separators, empty ones included, appended in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/KortUtils.h"

namespace {

// Runs split over a table of texts and separators and compares the resulting lists, then checks
// that a list already holding text is added to, not replaced.
TEST(KortUtilsSplitTest, KeepsEveryPieceInOrder) {
    struct SplitCase {
        const char* text;
        const char* separator;
        std::vector<std::string> parts;
    };
    // A text with n separators gives n + 1 pieces, so "a::b::" gives a, b and an empty one; an
    // empty separator cuts nothing and yields the text whole.
    const SplitCase cases[] = {
        {"a;;b", ";", {"a", "", "b"}},
        {"a;", ";", {"a", ""}},
        {";a", ";", {"", "a"}},
        {";", ";", {"", ""}},
        {"", ";", {""}},
        {"abc", ";", {"abc"}},
        {"1;moDn=a,b;NE=1", ";", {"1", "moDn=a,b", "NE=1"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"a:b", "::", {"a:b"}},
        {"a;b", "", {"a;b"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> parts;
        kORTUtils::split(c.text, c.separator, parts);
        EXPECT_EQ(c.parts, parts) << "'" << c.text << "' at '" << c.separator << "'";
    }
}

TEST(KortUtilsSplitTest, AppendsToWhatTheListHolds) {
    std::vector<std::string> parts{"kept"};
    kORTUtils::split("x;y", ";", parts);
    EXPECT_EQ((std::vector<std::string>{"kept", "x", "y"}), parts);
}

}  // namespace
