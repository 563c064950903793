// kORTCommonUtils::kORTgetenv: the value of a variable, the empty text for an unset one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/KortGetenv.h"

namespace {

const char* const kName = "ALARMDEF_TEST_GETENV";

class KortGetenvTest : public ::testing::Test {
  protected:
    void TearDown() override { ::unsetenv(kName); }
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

}  // namespace
