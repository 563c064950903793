// kORTfm::CExtParaHolder: first value wins, defaults land in their slots of a record (and
// only there), a new or destroyed holder fills nothing, and its trace guards.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CExtParaHolder.h"
#include "almrecord/AlmRecord.h"
#include "support/ExtParaHolderFixture.h"
#include "support/FieldProps.h"

namespace alarmdef_test {
namespace {

using kORTfm::AlmRecord_t;
using kORTfm::CExtParaHolder;
using kORTfm::ExtParaIndex;

// Fixture that gives every test the same small layout of extended parameters. The two helpers ask
// for instance() on each call instead of keeping a pointer, so they still reach the current holder
// after a destroy(). The layout bounds what a record accepts, not what the holder stores.
class ExtParaHolderTest : public ExtParaHolderFixture {
  protected:
    void SetUp() override {
        ExtParaHolderFixture::SetUp();
        // Integer groups of 6 and 2 parameters; text groups of 3 and 1, lengths 8, 8, 2 / 8.
        publishLayout({6, 2}, {{8, 8, 2}, {8}});
    }

    static void insertInt(int group, int index, int32_t value) {
        ExtParaIndex slot(group, index);
        CExtParaHolder::instance()->insertIntExtValue(slot, value);
    }
    static void insertStr(int group, int index, const std::string& text) {
        ExtParaIndex slot(group, index);
        CExtParaHolder::instance()->insertStrExtValue(slot, text);
    }
};

// A fill without defaults is not a reset: the 41 and "kept" set beforehand survive, and slots
// nobody set read as 0 and the empty string.
TEST_F(ExtParaHolderTest, NewHolderFillsNothing) {
    AlmRecord_t record;
    record.setIntExtParam(0, 1, 41);
    record.setStrExtParam(1, 0, "kept");
    CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    EXPECT_EQ(41, record.getIntExtParam(0, 1));
    EXPECT_EQ(0, record.getIntExtParam(0, 0));
    EXPECT_EQ("kept", record.getStrExtParam(1, 0));
    EXPECT_EQ("", record.getStrExtParam(0, 0));
}

// A second insert for a slot is dropped, not treated as an update, so 7 stays although 9 comes
// later. Integer and text values for the same slot (0,1) are kept apart, and each kind has its own
// first value.
TEST_F(ExtParaHolderTest, FirstValueOfASlotWins) {
    insertInt(0, 1, 7);
    insertInt(0, 1, 9);
    insertStr(0, 1, "abc");
    insertStr(0, 1, "xyz");
    AlmRecord_t record;
    CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    EXPECT_EQ(7, record.getIntExtParam(0, 1));
    EXPECT_EQ("abc", record.getStrExtParam(0, 1));
}

// A default beats a value the record already carries: slot (0,2) goes from 99 to 2, while (0,4)
// has no default and keeps 44. A caller whose own value must win therefore has to set it after the
// fill.
TEST_F(ExtParaHolderTest, DefaultsOverwriteTheirSlotsAndLeaveTheRest) {
    insertInt(1, 0, 10);
    insertInt(0, 5, 5);
    insertInt(0, 2, 2);
    insertInt(-1, 0, -1);  // outside the layout: the record ignores it
    insertInt(0, 1, 3);
    insertStr(0, 1, "abc");  // a slot may have both kinds
    insertStr(0, 2, "cut here");

    AlmRecord_t record;
    record.setIntExtParam(0, 2, 99);
    record.setIntExtParam(0, 4, 44);
    record.setStrExtParam(1, 0, "own");
    CExtParaHolder::instance()->fillIntAndStrExtVal(record);

    // Lists all eight integer slots of the layout (6 + 2), so a default that lands in the wrong
    // slot is noticed as well as one that is missing. The -1 given for group -1 must show up
    // nowhere.
    const std::vector<std::pair<ExtParaIndex, long>> ints{{{0, 0}, 0},  {{0, 1}, 3},  {{0, 2}, 2},
                                                          {{0, 3}, 0},  {{0, 4}, 44}, {{0, 5}, 5},
                                                          {{1, 0}, 10}, {{1, 1}, 0}};
    for (const auto& c : ints)
        EXPECT_EQ(c.second, record.getIntExtParam(c.first.group, c.first.index))
            << c.first.group << "," << c.first.index;
    const std::vector<std::pair<ExtParaIndex, std::string>> strs{
        {{0, 0}, ""}, {{0, 1}, "abc"}, {{0, 2}, "cu"} /* cut to the length 2 */, {{1, 0}, "own"}};
    for (const auto& c : strs)
        EXPECT_EQ(c.second, record.getStrExtParam(c.first.group, c.first.index))
            << c.first.group << "," << c.first.index;
}

// The inserts are deliberately out of order, and groups -1, -3 and 2 lie outside the published
// layout. The holder keeps them all the same; only the record filters by layout.
TEST_F(ExtParaHolderTest, DefaultsAreKeptInSlotOrder) {
    // The fill walks the defaults in this order: by group, then index, negatives first.
    insertInt(1, 0, 10);
    insertInt(0, 5, 5);
    insertInt(0, 2, 2);
    insertInt(-1, 7, -1);
    insertStr(2, 0, "c");
    insertStr(-3, 1, "a");
    insertStr(0, 0, "b");
    // Iterating these maps follows ExtParaIndex::operator<, so the order checked below depends on
    // that operator.
    std::map<ExtParaIndex, int32_t> ints;
    std::map<ExtParaIndex, std::string> strs;
    CExtParaHolder::instance()->getDefaults(ints, strs);

    std::vector<std::pair<int, int>> intOrder;
    for (const auto& e : ints) intOrder.emplace_back(e.first.group, e.first.index);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{-1, 7}, {0, 2}, {0, 5}, {1, 0}}), intOrder);
    // The texts are chosen so that slot order, groups -3, 0, 2, spells "abc"; insertion order
    // would give "cab".
    std::string strOrder;
    for (const auto& e : strs) strOrder += e.second;
    EXPECT_EQ("abc", strOrder);
}

// After destroy() the next instance() call builds a fresh holder, so neither a fill nor
// getDefaults may show anything registered before.
TEST_F(ExtParaHolderTest, DestroyDiscardsEveryDefault) {
    insertInt(0, 0, 1);
    insertStr(0, 0, "x");
    CExtParaHolder::destroy();
    CExtParaHolder::destroy();  // nothing left to destroy: harmless

    AlmRecord_t record;
    CExtParaHolder::instance()->fillIntAndStrExtVal(record);
    EXPECT_EQ(0, record.getIntExtParam(0, 0));
    EXPECT_EQ("", record.getStrExtParam(0, 0));
    // Both maps start with an entry so that an empty result proves getDefaults replaces their
    // contents instead of adding to them.
    std::map<ExtParaIndex, int32_t> ints{{{5, 5}, 5}};
    std::map<ExtParaIndex, std::string> strs{{{5, 5}, "stale"}};
    CExtParaHolder::instance()->getDefaults(ints, strs);
    EXPECT_TRUE(ints.empty());
    EXPECT_TRUE(strs.empty());
}

// Relies on no holder existing when the test starts, because the constructor's lines appear only
// if the first instance() call creates it. The second call must add nothing, and the destructor's
// pair must sit inside the pair of Destroy.
TEST_F(ExtParaHolderTest, CreationAndDestructionAreBracketedByTraceGuards) {
    kORTcommon::TraceCapture capture(1);
    CExtParaHolder::instance();
    CExtParaHolder::instance();
    CExtParaHolder::destroy();
    EXPECT_EQ((std::vector<std::string>{
                  "1 16 enter CExtParaHolder::CExtParaHolder",
                  "1 16 exit CExtParaHolder::CExtParaHolder",
                  "1 16 enter CExtParaHolder::Destroy",
                  "1 16 enter CExtParaHolder::~CExtParaHolder",
                  "1 16 exit CExtParaHolder::~CExtParaHolder",
                  "1 16 exit CExtParaHolder::Destroy",
              }),
              tracedLines(capture));
}

}  // namespace
}  // namespace alarmdef_test
