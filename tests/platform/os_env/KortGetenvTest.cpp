// kORTCommonUtils::kORTgetenv: the value of a variable, the empty text for an unset one, and
// the in-code value that kORTsetenv gives ahead of the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "os/KortGetenv.h"

namespace {

const char* const kName = "ALARMDEF_TEST_GETENV";

class KortGetenvTest : public ::testing::Test {
  protected:
    void TearDown() override {
        ::unsetenv(kName);
        kORTCommonUtils::kORTresetenv(kName);
    }
};

TEST_F(KortGetenvTest, GivesTheCurrentValue) {
    ::setenv(kName, "/opt/kort root/", 1);
    EXPECT_EQ("/opt/kort root/", kORTCommonUtils::kORTgetenv(kName));
    ::setenv(kName, "changed", 1);  // read each time, not remembered
    EXPECT_EQ("changed", kORTCommonUtils::kORTgetenv(kName));
    ::setenv(kName, "", 1);
    EXPECT_EQ("", kORTCommonUtils::kORTgetenv(kName));
}

TEST_F(KortGetenvTest, UnsetOrNoNameGivesTheEmptyText) {
    ::unsetenv(kName);
    EXPECT_EQ("", kORTCommonUtils::kORTgetenv(kName));
    EXPECT_EQ("", kORTCommonUtils::kORTgetenv(nullptr));
}

TEST_F(KortGetenvTest, InCodeValueComesFirstUntilReset) {
    ::setenv(kName, "from the environment", 1);
    kORTCommonUtils::kORTsetenv(kName, "/srv/kort");
    EXPECT_EQ("/srv/kort", kORTCommonUtils::kORTgetenv(kName));
    EXPECT_STREQ("from the environment", std::getenv(kName));  // the environment is untouched
    kORTCommonUtils::kORTsetenv(kName, "");  // an empty in-code value is a value too
    EXPECT_EQ("", kORTCommonUtils::kORTgetenv(kName));
    kORTCommonUtils::kORTresetenv(kName);
    EXPECT_EQ("from the environment", kORTCommonUtils::kORTgetenv(kName));
    kORTCommonUtils::kORTsetenv(nullptr, "ignored");  // no name: nothing to set
    EXPECT_EQ("", kORTCommonUtils::kORTgetenv(nullptr));
}

// Readers see one whole value or the other while another thread changes it (ThreadSanitizer
// checks that nothing races).
TEST(KortGetenvConcurrency, ReadersSeeWholeValuesWhileTheValueChanges) {
    const std::string first(100, 'a');
    const std::string second(200, 'b');
    kORTCommonUtils::kORTsetenv(kName, first);
    std::vector<std::thread> readers;
    int torn = 0;
    std::vector<int> tornPer(4, 0);
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string value = kORTCommonUtils::kORTgetenv(kName);
                if (value != first && value != second) ++tornPer[t];
            }
        });
    }
    for (int i = 0; i < 2000; ++i) kORTCommonUtils::kORTsetenv(kName, i % 2 ? first : second);
    for (std::thread& r : readers) r.join();
    for (int n : tornPer) torn += n;
    kORTCommonUtils::kORTresetenv(kName);
    EXPECT_EQ(0, torn);
}

}  // namespace
