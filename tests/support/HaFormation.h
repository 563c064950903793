// The high-availability formation a test runs against: scripts/test starts one
// (scripts/pg-cluster start --ha: a pg_auto_failover primary and synchronous standby, and a
// PgBouncer in front, pooling transactions and, for one database, sessions) and hands its URIs
// to the tests. A test that needs it starts with
//
//     ALARMDEF_REQUIRE_HA(ha);   // const HaFormation& ha, or the test ends here
//
// which skips the test when no formation was given, and fails it instead when CI=true. The
// failovers are the formation's own commands (scripts/pg-cluster failover|kill-primary|heal).
// The high-availability suites run one test at a time (their tests share one formation).
#ifndef ALARMDEF_TESTS_SUPPORT_HAFORMATION_H
#define ALARMDEF_TESTS_SUPPORT_HAFORMATION_H

#include <gtest/gtest.h>

#include <string>

namespace alarmdef_test {

struct HaFormation {
    bool available = false;
    bool mustRun = false;  // CI: a missing formation fails the test
    std::string dir;
    std::string primaryUri;  // both nodes, target_session_attrs=read-write
    std::string standbyUri;  // both nodes, target_session_attrs=prefer-standby
    std::string bouncerUri;  // through PgBouncer
    // Through PgBouncer, to a pool of one server connection: its clients take turns on it.
    std::string sharedBouncerUri;
    // Through PgBouncer in session mode, to a pool of four server connections: a client keeps
    // one from its first statement until it disconnects.
    std::string sessionBouncerUri;

    // A planned failover; returns once the other node is the primary.
    ::testing::AssertionResult failover() const;
    // Kills the primary's postgres and keeper with -9; returns at once, with the time of the
    // kill in milliseconds since 1970 (0 when it failed).
    long long killPrimary() const;
    // Brings a killed node back as the standby; returns once the pair is healthy again.
    ::testing::AssertionResult heal() const;
};

const HaFormation& haFormation();

}  // namespace alarmdef_test

#define ALARMDEF_REQUIRE_HA(variable_)                                                         \
    const ::alarmdef_test::HaFormation& variable_ = ::alarmdef_test::haFormation();            \
    do {                                                                                       \
        const ::alarmdef_test::HaFormation& formation_ = ::alarmdef_test::haFormation();       \
        if (!formation_.available && formation_.mustRun)                                       \
            FAIL() << "no high-availability formation (ALARMDEF_TEST_HA_URI is not set)";      \
        if (!formation_.available) {                                                           \
            GTEST_SKIP() << "no high-availability formation: ALARMDEF_TEST_HA_URI is not set " \
                            "(scripts/test starts one with scripts/pg-cluster start --ha)";    \
        }                                                                                      \
    } while (false)

#endif
