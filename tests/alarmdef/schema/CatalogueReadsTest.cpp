// How often one reconciliation reads a PostgreSQL table's catalogue: the columns are read
// once under the schema turn and kept in step with each change, so the number of reads does
// not grow with the number of columns changed.
#include <gtest/gtest.h>

#include "QZFMAlarmFieldDBInterface.h"
#include "fmdb/engine/postgres/PostgresEngine.h"
#include "support/SchemaTest.h"

namespace schema_test {
namespace {

using alarmdef_test::Engine;

class CatalogueReadsTest : public SchemaTest {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        if (!useEngine(Engine::kPostgres)) return;
    }

    // Creates a table with `perKind` columns of each kind to drop, widen and keep, then
    // reconciles it with definitions that drop, widen and add `perKind` columns each. Answers
    // how many times the reconciliation read the column list.
    long listingsOfReconciliation(const std::string& table, int perKind) {
        std::vector<FieldDefinition> first = {{"logId", "LOGID", kInteger, 4, false, true, false},
                                              {"fdn", "FDNId", kString, 128, true, false, false}};
        std::vector<FieldDefinition> changed = first;
        for (int i = 0; i < perKind; ++i) {
            const std::string n = std::to_string(i);
            first.push_back({"gone" + n, "GONE" + n, kIntExt, 2, true});
            first.push_back({"wide" + n, "Wide" + n, kStrExt, 16, true});
            changed.push_back({"wide" + n, "Wide" + n, kStrExt, 64, true});
            changed.push_back({"new" + n, "NEW" + n, kIntExt, 4, true});
        }
        QZFMAlarmFieldDBInterface db;
        installFields(first);
        QZFMAlarmFieldLog before = makeLog(table, namesOf(first));
        EXPECT_EQ(0, db.createTable(&before, false));
        installFields(changed);
        QZFMAlarmFieldLog after = makeLog(table, namesOf(changed));
        const long start = kORTfmdb::PostgresConnection::catalogueListings();
        EXPECT_EQ(0, db.updateTable(&after));
        const long listings = kORTfmdb::PostgresConnection::catalogueListings() - start;
        // What was kept in step matches the server: nothing is left to change.
        clearJournal();
        EXPECT_EQ(0, db.updateTable(&after));
        for (const std::string& sql : statements()) {
            EXPECT_EQ(std::string::npos, sql.find("ALTER")) << sql;
        }
        return listings;
    }

    static std::vector<std::string> namesOf(const std::vector<FieldDefinition>& fields) {
        std::vector<std::string> names;
        for (const FieldDefinition& f : fields) names.push_back(f.name);
        return names;
    }
};

TEST_F(CatalogueReadsTest, OneReconciliationReadsTheColumnsOnceWhateverTheirNumber) {
    const long few = listingsOfReconciliation("tbl_alm_log_few", 1);
    const long many = listingsOfReconciliation("tbl_alm_log_many", 8);
    EXPECT_EQ(1, few);
    EXPECT_EQ(1, many);
}

}  // namespace
}  // namespace schema_test
