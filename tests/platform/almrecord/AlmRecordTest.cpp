// The alarm record stand-in: extension parameters stored by the published layout, setters
// outside it changing nothing, texts cut at their maximum length, and a new layout reaching
// only the records made after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "almrecord/AlmRecord.h"

namespace {

using kORTfm::AlmRecord_t;

// Publishes integer groups of intCounts[g] parameters and text groups with strLengths[g][i]
// as maximum lengths, the way module start-up does (the arrays are released right after).
void publish(std::vector<unsigned> intCounts, std::vector<std::vector<unsigned>> strLengths) {
    // Empty lists publish a layout without groups, which is how TearDown clears it.
    AlmRecord_t::intExtMetadata.init(static_cast<unsigned>(intCounts.size()), intCounts.data());
    std::vector<unsigned> strCounts;
    std::vector<unsigned*> rows;
    // The rows are taken by reference because the pointers collected here lead into strLengths
    // itself. A copied row would be gone before init reads it.
    for (std::vector<unsigned>& row : strLengths) {
        strCounts.push_back(static_cast<unsigned>(row.size()));
        rows.push_back(row.data());
    }
    AlmRecord_t::strExtMetadata.init(static_cast<unsigned>(strCounts.size()), strCounts.data(),
                                     rows.data());
}

// The layout is static and shared by the whole process, so each test publishes its own beforehand
// and clears it afterwards.
class AlmRecordTest : public ::testing::Test {
  protected:
    // Integer groups of 2 and 3 parameters; text group 0 with maximum lengths 4 and 1, text group
    // 1 with a single text of 8. The numbers in the helpers and tests below depend on this.
    void SetUp() override { publish({2, 3}, {{4, 1}, {8}}); }
    void TearDown() override { publish({}, {}); }

    // Gives every in-layout slot a value of its own, so that a stray write shows.
    static void fillDistinct(AlmRecord_t& r) {
        // Gives 100 and 101 in group 0, then 110, 111 and 112 in group 1, so no two slots hold the
        // same number.
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < (g == 0 ? 2 : 3); ++i) r.setIntExtParam(g, i, 100 + 10 * g + i);
        r.setStrExtParam(0, 0, "s00");
        // One character only, because this slot holds no more; a longer text would be cut and not
        // read back as written.
        r.setStrExtParam(0, 1, "t");
        r.setStrExtParam(1, 0, "s10");
    }
    // Counterpart of fillDistinct with the same values and loop bounds; the two must be changed
    // together.
    static void expectDistinct(const AlmRecord_t& r) {
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < (g == 0 ? 2 : 3); ++i)
                EXPECT_EQ(100 + 10 * g + i, r.getIntExtParam(g, i)) << g << "," << i;
        EXPECT_EQ("s00", r.getStrExtParam(0, 0));
        EXPECT_EQ("t", r.getStrExtParam(0, 1));
        EXPECT_EQ("s10", r.getStrExtParam(1, 0));
    }
};

TEST_F(AlmRecordTest, MetadataAnswersWhatWasPublished) {
    EXPECT_EQ(2u, AlmRecord_t::intExtMetadata.groupCount());
    EXPECT_EQ(2u, AlmRecord_t::intExtMetadata.paramCount(0));
    EXPECT_EQ(3u, AlmRecord_t::intExtMetadata.paramCount(1));
    // Asking beyond the last group answers 0 and is no error. The maximum lengths below behave the
    // same for a parameter or a group that does not exist.
    EXPECT_EQ(0u, AlmRecord_t::intExtMetadata.paramCount(2));
    EXPECT_EQ(2u, AlmRecord_t::strExtMetadata.groupCount());
    EXPECT_EQ(2u, AlmRecord_t::strExtMetadata.paramCount(0));
    EXPECT_EQ(4u, AlmRecord_t::strExtMetadata.maxLength(0, 0));
    EXPECT_EQ(1u, AlmRecord_t::strExtMetadata.maxLength(0, 1));
    EXPECT_EQ(8u, AlmRecord_t::strExtMetadata.maxLength(1, 0));
    EXPECT_EQ(0u, AlmRecord_t::strExtMetadata.maxLength(1, 1));
    EXPECT_EQ(0u, AlmRecord_t::strExtMetadata.maxLength(2, 0));
}

TEST_F(AlmRecordTest, NewRecordHasEmptyParametersThatKeepTheirValues) {
    AlmRecord_t r;
    EXPECT_EQ(0, r.getIntExtParam(1, 2));
    EXPECT_EQ("", r.getStrExtParam(1, 0));
    fillDistinct(r);
    expectDistinct(r);
    const AlmRecord_t copy(r);
    // Changing the original after the copy shows that the two share no storage.
    r.setStrExtParam(0, 0, "new");
    expectDistinct(copy);
}

TEST_F(AlmRecordTest, SettersOutsideTheLayoutChangeNothing) {
    // Negative indexes, one past the end of each group, one past the last group, and far outside.
    // If slots lay in one row, (0, 2) would hit the first parameter of group 1, which the distinct
    // values would reveal.
    const int slots[][2] = {{-1, 0}, {0, -1}, {0, 2}, {1, 3}, {2, 0}, {1000, 1000}};
    AlmRecord_t r;
    fillDistinct(r);
    for (const auto& s : slots) {
        r.setIntExtParam(s[0], s[1], 7);
        r.setStrExtParam(s[0], s[1], "x");
        EXPECT_EQ(0, r.getIntExtParam(s[0], s[1])) << s[0] << "," << s[1];
    }
    // Needs a check of its own, since (1, 1) is a valid integer slot but not a valid text slot.
    r.setStrExtParam(1, 1, "x");  // text group 1 has one parameter
    EXPECT_EQ("", r.getStrExtParam(1, 1));
    // A null text is ignored and does not clear the slot: "s00" is still expected below.
    r.setStrExtParam(0, 0, nullptr);
    expectDistinct(r);
}

TEST_F(AlmRecordTest, TextIsCutAtItsMaximumLength) {
    struct CutCase {
        int group, index;
        const char* text;
        const char* stored;
    };
    const CutCase cases[] = {
        {0, 0, "abc", "abc"},
        {0, 0, "abcd", "abcd"},
        {0, 0, "abcdef", "abcd"},
        {0, 1, "xy", "x"},
        {0, 0, "", ""},
        {1, 0, "12345678", "12345678"},
        {1, 0, "123456789", "12345678"},
    };
    AlmRecord_t r;
    for (const CutCase& c : cases) {
        // The slot is filled first, here cut to "prev" where four characters fit, so a short text
        // must replace it whole. Copying "abc" without ending it would leave "abcv".
        r.setStrExtParam(c.group, c.index, "previous value");
        r.setStrExtParam(c.group, c.index, c.text);
        EXPECT_EQ(c.stored, r.getStrExtParam(c.group, c.index)) << c.text;
    }
}

TEST_F(AlmRecordTest, NewLayoutReachesOnlyRecordsMadeAfterIt) {
    // Has to be made before the next publish, because a record keeps the layout that was current
    // when it was made.
    AlmRecord_t before;
    publish({1}, {{2, 2, 2}});
    AlmRecord_t after;

    before.setIntExtParam(1, 2, 5);  // in the old layout only
    // The new layout has a single integer group, so this setter changes nothing and the getter
    // below answers 0.
    after.setIntExtParam(1, 2, 5);
    EXPECT_EQ(5, before.getIntExtParam(1, 2));
    EXPECT_EQ(0, after.getIntExtParam(1, 2));

    before.setStrExtParam(0, 0, "abcdef");
    after.setStrExtParam(0, 0, "abcdef");
    after.setStrExtParam(0, 2, "abcdef");
    EXPECT_EQ("abcd", before.getStrExtParam(0, 0));  // its own layout's length
    EXPECT_EQ("ab", after.getStrExtParam(0, 0));
    EXPECT_EQ("ab", after.getStrExtParam(0, 2));
}

TEST_F(AlmRecordTest, InitKeepsItsOwnCopyOfTheArrays) {
    unsigned counts[] = {3};
    unsigned lengths0[] = {5, 6, 7};
    unsigned* lengths[] = {lengths0};
    // Calls init directly, not through publish, so that the arrays are still there to be changed
    // afterwards. The answers must stay 3 and 6, not become 0 and 99.
    AlmRecord_t::strExtMetadata.init(1, counts, lengths);
    counts[0] = 0;
    lengths0[1] = 99;
    EXPECT_EQ(3u, AlmRecord_t::strExtMetadata.paramCount(0));
    EXPECT_EQ(6u, AlmRecord_t::strExtMetadata.maxLength(0, 1));
}

}  // namespace
