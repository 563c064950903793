// The private test cluster is fit for the suite: the test role reaches its database through the
// URI alone and may create, fill and drop tables there (a cluster without these rights would
// make every PostgreSQL case fail for a reason outside the code under test).
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "support/PostgresTestServer.h"

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

TEST(PostgresTestServer, TestRoleOwnsTablesInItsDatabase) {
    ALARMDEF_REQUIRE_POSTGRES(uri);
    Connection conn(PQconnectdb(uri.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    for (const char* sql :
         {"create table pg_server_probe (id int primary key, note varchar(8))",
          "insert into pg_server_probe values (1, 'x')", "drop table pg_server_probe"}) {
        Result result(PQexec(conn.get(), sql), &PQclear);
        EXPECT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK)
            << sql << ": " << PQerrorMessage(conn.get());
    }
}

}  // namespace
