// The PostgreSQL server a test runs against: scripts/test starts a private cluster and hands its
// libpq URI to the tests in ALARMDEF_TEST_PG_URI. A test that needs the server starts with
//
//     ALARMDEF_REQUIRE_POSTGRES(uri);   // std::string uri, or the test ends here
//
// which skips the test with a clear message when no server was given, and fails it instead when
// CI=true (in CI the server must be there) or when a given server does not answer. The macro
// works in a test body and in a fixture's SetUp (a skip or fatal failure there skips the body).
#ifndef ALARMDEF_TESTS_SUPPORT_POSTGRESTESTSERVER_H
#define ALARMDEF_TESTS_SUPPORT_POSTGRESTESTSERVER_H

#include <gtest/gtest.h>

#include <string>

namespace alarmdef_test {

enum class PostgresState { kAvailable, kSkip, kFail };

struct PostgresServer {
    PostgresState state;
    std::string uri;      // set when available
    std::string message;  // why the server cannot be used
};

// Looks at ALARMDEF_TEST_PG_URI and CI once per process and pings the server.
const PostgresServer& postgresTestServer();

}  // namespace alarmdef_test

// The parameter is named so that it cannot stand for a member name inside the macro (a
// parameter `uri` would also replace the `.uri` it is read from).
#define ALARMDEF_REQUIRE_POSTGRES(variable_)                                                    \
    std::string variable_ = ::alarmdef_test::postgresTestServer().uri;                          \
    do {                                                                                        \
        const ::alarmdef_test::PostgresServer& server_ = ::alarmdef_test::postgresTestServer(); \
        if (server_.state == ::alarmdef_test::PostgresState::kFail) FAIL() << server_.message;  \
        if (server_.state == ::alarmdef_test::PostgresState::kSkip) {                           \
            GTEST_SKIP() << server_.message;                                                    \
        }                                                                                       \
    } while (false)

#endif
