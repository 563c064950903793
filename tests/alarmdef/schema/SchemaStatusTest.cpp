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
    long schemaCode;    // createTable, addColumn, dropColumn, updateTable
    long databaseCode;  // dropTable
    const char* text;
};

TEST(SchemaStatusTest, EveryKindGivesTheCodeOfEachConvention) {
    const ConversionCase cases[] = {
        {"ok", SchemaStatus(), Kind::kOk, 0, 33000, "ok"},
        {"database success", SchemaStatus::ofDatabaseResult(33000, "DropTable"), Kind::kOk, 0,
         33000, "ok"},
        {"refused", SchemaStatus::refused("table name"), Kind::kRefused, -1, 33002,
         "refused: table name"},
        {"statement failed", SchemaStatus::ofDatabaseResult(33002, "add column"),
         Kind::kStatementFailed, -1, 33002, "failed (33002): add column"},
        {"database's own code", SchemaStatus::ofDatabaseResult(4711, "DropTable"),
         Kind::kStatementFailed, -1, 4711, "failed (4711): DropTable"},
        {"zero from the database", SchemaStatus::ofDatabaseResult(0, "DropTable"),
         Kind::kStatementFailed, -1, 0, "failed (0): DropTable"},
        {"exception", SchemaStatus::databaseException("createTable"), Kind::kDatabaseException, -1,
         33002, "database exception: createTable"},
        {"unavailable", SchemaStatus::unavailable("no connection"), Kind::kUnavailable, 33002,
         33002, "database unavailable: no connection"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kind, c.status.kind());
        EXPECT_EQ(c.kind == Kind::kOk, c.status.ok());
        EXPECT_EQ(c.schemaCode, qzfm::schemaResult(c.status));
        EXPECT_EQ(c.databaseCode, qzfm::databaseResult(c.status));
        EXPECT_EQ(c.text, c.status.toString());
    }
}

TEST(SchemaStatusTest, OnlyAStatementFailureCarriesTheDatabasesCode) {
    EXPECT_EQ(4711, SchemaStatus::ofDatabaseResult(4711, "x").databaseCode());
    EXPECT_EQ(0, SchemaStatus::ofDatabaseResult(33000, "x").databaseCode());
    EXPECT_EQ(0, SchemaStatus::refused("x").databaseCode());
    EXPECT_STREQ("", SchemaStatus::ofDatabaseResult(33000, "x").message());
}

}  // namespace
