#include "support/PostgresTestServer.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace alarmdef_test {
namespace {

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

PostgresServer findServer() {
    const char* uri = std::getenv("ALARMDEF_TEST_PG_URI");
    if (uri == nullptr || *uri == '\0') {
        const std::string why =
            "no PostgreSQL server for this test: ALARMDEF_TEST_PG_URI is not set (scripts/test "
            "starts a private cluster with scripts/pg-cluster; see its output for why it did not)";
        return {inCi() ? PostgresState::kFail : PostgresState::kSkip, "", why};
    }
    // The URI is the test's own setting, but a typo there should read as such, not as a
    // failure of the code under test.
    if (PQping(uri) != PQPING_OK) {
        return {
            PostgresState::kFail, "",
            std::string("the PostgreSQL server of ALARMDEF_TEST_PG_URI does not answer: ") + uri};
    }
    return {PostgresState::kAvailable, uri, ""};
}

}  // namespace

const PostgresServer& postgresTestServer() {
    static const PostgresServer server = findServer();
    return server;
}

}  // namespace alarmdef_test
