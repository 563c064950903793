// The status of the table maintenance's steps and the codes the public operations make of it:
// every kind at both conversions, and the fault database's own answer kept as it was given (0
// is no success there, and a code the database invented passes unchanged).
#include "QZFMSchemaStatus.h"

#include <gtest/gtest.h>

namespace {

using qzfm::SchemaStatus;
using Kind = qzfm::SchemaStatus::Kind;

struct ConversionCase {
    const char* name;
    SchemaStatus status;
    Kind kind;
    long schemaCode;      // createTable, addColumn, dropColumn, updateTable
    long databaseCode;    // dropTable
    int carried;          // databaseCode(): only a statement failure carries the database's code
    const char* message;  // empty on success
    const char* text;
};

TEST(SchemaStatusTest, EveryKindGivesTheCodeOfEachConvention) {
    const ConversionCase cases[] = {
        {"ok", SchemaStatus(), Kind::kOk, 0, 33000, 0, "", "ok"},
        {"database success", SchemaStatus::ofDatabaseResult(33000, "DropTable"), Kind::kOk, 0,
         33000, 0, "", "ok"},
        {"refused", SchemaStatus::refused("table name"), Kind::kRefused, -1, 33002, 0, "table name",
         "refused: table name"},
        {"statement failed", SchemaStatus::ofDatabaseResult(33002, "add column"),
         Kind::kStatementFailed, -1, 33002, 33002, "add column", "failed (33002): add column"},
        {"database's own code", SchemaStatus::ofDatabaseResult(4711, "DropTable"),
         Kind::kStatementFailed, -1, 4711, 4711, "DropTable", "failed (4711): DropTable"},
        {"zero from the database", SchemaStatus::ofDatabaseResult(0, "DropTable"),
         Kind::kStatementFailed, -1, 0, 0, "DropTable", "failed (0): DropTable"},
        {"exception", SchemaStatus::databaseException("createTable"), Kind::kDatabaseException, -1,
         33002, 0, "createTable", "database exception: createTable"},
        {"unavailable", SchemaStatus::unavailable("no connection"), Kind::kUnavailable, 33002,
         33002, 0, "no connection", "database unavailable: no connection"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kind, c.status.kind());
        EXPECT_EQ(c.kind == Kind::kOk, c.status.ok());
        EXPECT_EQ(c.schemaCode, qzfm::schemaResult(c.status));
        EXPECT_EQ(c.databaseCode, qzfm::databaseResult(c.status));
        EXPECT_EQ(c.carried, c.status.databaseCode());
        EXPECT_STREQ(c.message, c.status.message());
        EXPECT_EQ(c.text, c.status.toString());
    }
}

}  // namespace
