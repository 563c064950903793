// kORTfm::ExtParaIndex: construction and the comparisons that order the holder's defaults
// (group first, then index, both signed).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ExtParaIndex.h"

namespace kORTfm {
namespace {

// A default index equals (0,0), which is also a real slot, so it cannot serve as a marker for "no
// slot".
TEST(ExtParaIndexTest, ConstructionAndAssignment) {
    const ExtParaIndex none;
    EXPECT_EQ(0, none.group);
    EXPECT_EQ(0, none.index);
    ExtParaIndex slot(4, 9);  // (group, index), in this order
    EXPECT_EQ(4, slot.group);
    EXPECT_EQ(9, slot.index);
    ExtParaIndex other;
    other = slot;
    EXPECT_TRUE(other == slot);
    const ExtParaIndex& same = other;  // self-assignment, without the compiler's warning
    other = same;
    EXPECT_TRUE(other == ExtParaIndex(4, 9));
}

// The group decides before the index: (1,5) is less than (2,0) although 5 is greater than 0. Pairs
// given in both directions and the equal pair check that the order is strict, which std::map and
// std::sort require of a key's operator<.
TEST(ExtParaIndexTest, Comparisons) {
    struct CompareCase {
        ExtParaIndex left, right;
        bool equal, less;
    };
    const CompareCase cases[] = {
        {{1, 5}, {2, 0}, false, true},  {{2, 0}, {1, 5}, false, false},
        {{1, 5}, {1, 5}, true, false},  {{1, 4}, {1, 5}, false, true},
        {{1, 5}, {1, 4}, false, false}, {{-1, 9}, {0, 0}, false, true},
        {{0, -1}, {0, 0}, false, true}, {{0, 0}, {-1, 0}, false, false},
        {{3, 1}, {1, 3}, false, false},  // not the index first
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.left.group << "," << c.left.index << ") vs ("
                                          << c.right.group << "," << c.right.index << ")");
        EXPECT_EQ(c.equal, c.left == c.right);
        EXPECT_EQ(!c.equal, c.left != c.right);
        EXPECT_EQ(c.less, c.left < c.right);
    }
}

// Both parts must compare as signed numbers: (-1,-2) comes first and (0,-1) precedes (0,2). An
// unsigned comparison would move the negative values to the end.
TEST(ExtParaIndexTest, SortsByGroupThenIndexNegativesFirst) {
    std::vector<ExtParaIndex> slots{{1, 0}, {0, 5}, {-1, 3}, {0, 2}, {-1, -2}, {0, -1}};
    std::sort(slots.begin(), slots.end());
    const std::vector<ExtParaIndex> expected{{-1, -2}, {-1, 3}, {0, -1}, {0, 2}, {0, 5}, {1, 0}};
    EXPECT_TRUE(slots == expected);
}

}  // namespace
}  // namespace kORTfm
