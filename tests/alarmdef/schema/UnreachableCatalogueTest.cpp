// A database that cannot be opened or read answers no catalogue question: the operations that
// ask whether a table or column exists fail with their code and their usual report, instead of
// taking the thing for absent and acting on that (a CREATE TABLE for a table that is there, an
// ALTER for a column that may be there, a drop reported as done). Nothing is sent and nothing
// changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "QZFMAlarmFieldDBInterface.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/engine/sqlite/SqliteHandle.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UnreachableCatalogueTest : public SchemaTest {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        installFields({{"C", "C", kInteger, 4}, {"D", "D", kInteger, 4}});
    }

    // Makes table t (columns X and C) and closes the pool, so that the next call opens it.
    void makeTable() {
        exec("create table t (X int, C int)");
        kORTfmdb::CDBMaintain::instance()->close();
    }
};

struct Operation {
    const char* name;
    std::function<long(QZFMAlarmFieldDBInterface&, QZFMAlarmFieldLog&)> run;
};

const Operation kOperations[] = {
    {"createTable", [](auto& db, auto& log) { return db.createTable(&log, false); }},
    {"addColumn", [](auto& db, auto& log) { return db.addColumn(&log, "D"); }},
    {"dropColumn", [](auto& db, auto& log) { return db.dropColumn(&log, "C"); }},
};

// The file is no database: the pool cannot be opened. Each operation ends with -1 after its
// exception report, and the file keeps every byte.
TEST_F(UnreachableCatalogueTest, AFileThatIsNoDatabaseFailsEveryLookUpAndStaysAsItWas) {
    const std::string garbage(4096, 'x');
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        kORTfmdb::CDBMaintain::instance()->close();
        { std::ofstream(m_dbPath, std::ios::binary | std::ios::trunc) << garbage; }
        QZFMAlarmFieldLog log = makeLog("t", {"C", "D"});
        QZFMAlarmFieldDBInterface db;
        clearJournal();
        kORTcommon::TraceCapture capture(5);
        EXPECT_EQ(-1, operation.run(db, log));
        const std::string prefix = std::string("QZFMAlarmFieldDBInterface::") + operation.name;
        EXPECT_THAT(capture.bodies(),
                    Contains(HasSubstr(prefix + " failed, table name:t,ErrText:the fault database "
                                                "cannot be opened")));
        EXPECT_THAT(capture.bodies(), Contains(HasSubstr(prefix + ": the fault database")));
        EXPECT_EQ(std::vector<std::string>{}, statements());
        EXPECT_EQ(garbage, fileBytes(m_dbPath));
    }
}

// Another client writes in a rollback journal and keeps the file to itself (an exclusive
// transaction) past the busy time-out: the table that is there is not created again.
TEST_F(UnreachableCatalogueTest, AFileLockedByAnotherClientIsNotTakenForOneWithoutTheTable) {
    makeTable();
    kORTfmdb::SqliteDb writer(nullptr);
    {
        sqlite3* handle = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(m_dbPath.c_str(), &handle));
        writer.reset(handle);
    }
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(writer.get(),
                                      "pragma journal_mode = delete; begin exclusive; insert into "
                                      "t values (1, 1)",
                                      nullptr, nullptr, nullptr));
    QZFMAlarmFieldLog log = makeLog("t", {"C", "D"});
    QZFMAlarmFieldDBInterface db;
    clearJournal();
    {
        kORTcommon::TraceCapture capture(5);
        EXPECT_EQ(-1, db.createTable(&log, false));
        EXPECT_THAT(capture.bodies(),
                    Contains(HasSubstr("QZFMAlarmFieldDBInterface::createTable failed, table "
                                       "name:t,ErrText:the fault database cannot be opened")));
    }
    EXPECT_EQ(std::vector<std::string>{}, statements());
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(writer.get(), "rollback", nullptr, nullptr, nullptr));
    EXPECT_EQ((Rows{{"X"}, {"C"}}), rows("select name from pragma_table_info('t')"));
    EXPECT_EQ((Rows{{"t"}}), rows("select name from sqlite_master"));
}

}  // namespace
}  // namespace schema_test
