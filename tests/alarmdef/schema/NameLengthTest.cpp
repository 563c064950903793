// Names within what the database keeps: PostgreSQL keeps 63 bytes of a table, column or index
// name and cuts a longer one (so two names alike in their first 63 bytes become one), Oracle 30.
// A name over the limit of the engine or product in use is refused before anything changes,
// with a trace naming it, and is never cut; a name at the limit works. Table names begin with
// "tbl_alm_log" so that the log id gets its fixed unique index: each created table asks for
// three indexes, the last (the FDN id index) named "I_<table>_2".
#include <gtest/gtest.h>

#include <string>

#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMPlatformEnv.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/harness/StatementJournal.h"
#include "support/EngineSuites.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using alarmdef_test::Engine;

// "tbl_alm_log" padded with 'x' to `length` characters.
std::string tableOf(size_t length) {
    std::string name = "tbl_alm_log";
    name.resize(length, 'x');
    return name;
}

std::string columnOf(size_t length) { return std::string(length, 'C'); }

class NameLengthTest : public SchemaTest, public ::testing::WithParamInterface<Engine> {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        if (!useEngine(GetParam())) return;
    }
    void installWithColumn(const std::string& dbName) {
        installFields({{"logId", "LOGID", kInteger, 4, false, true, false},
                       {"fdn", "FDNId", kString, 64, true},
                       {"wide", dbName, kInteger, 4, true, true}});
    }
    bool refusalTraced(const kORTcommon::TraceCapture& capture) const {
        for (const std::string& body : capture.bodies()) {
            if (body.find("name too long for the database") != std::string::npos) return true;
        }
        return false;
    }
};

TEST_P(NameLengthTest, CreateTableRefusesANameTheDatabaseWouldCutBeforeAnyChange) {
    const bool postgres = GetParam() == Engine::kPostgres;
    const struct {
        const char* what;
        std::string table;
        std::string column;
        int clientType;
        bool createdOnSqlite;
        bool createdOnPostgres;
    } cases[] = {
        {"index name of 63 bytes", tableOf(59), columnOf(10), 0, true, true},
        {"index name of 64 bytes (a 60-byte table)", tableOf(60), columnOf(10), 0, true, false},
        {"table name of 64 bytes", tableOf(64), columnOf(10), 0, true, false},
        {"column name of 63 bytes", tableOf(12), columnOf(63), 0, true, true},
        {"column name of 64 bytes", tableOf(12), columnOf(64), 0, true, false},
        {"Oracle: column name of 30 bytes", tableOf(12), columnOf(30), 2, true, true},
        {"Oracle: column name of 31 bytes", tableOf(12), columnOf(31), 2, false, false},
        {"Oracle: table name of 31 bytes", tableOf(31), columnOf(10), 2, false, false},
        {"SQL Server: column name of 128 bytes", tableOf(12), columnOf(128), 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        installWithColumn(c.column);
        QZFMAlarmFieldLog log = makeLog(c.table, {"logId", "fdn", "wide"});
        QZFMAlarmFieldDBInterface db;
        clearJournal();
        kORTcommon::TraceCapture capture(5);
        const bool created = postgres ? c.createdOnPostgres : c.createdOnSqlite;
        if (created) {
            EXPECT_EQ(0, db.createTable(&log, false));
            EXPECT_EQ(asStored(Rows{{"I_" + c.table + "_0", "0", c.column},
                                    {"I_" + c.table + "_1", "1", "LOGID"},
                                    {"I_" + c.table + "_2", "0", "FDNId"}}),
                      indexes(c.table));
            EXPECT_FALSE(refusalTraced(capture));
            EXPECT_EQ(33000, db.dropTable(&log));
        } else {
            EXPECT_EQ(-1, db.createTable(&log, false));
            EXPECT_FALSE(tableExists(c.table));
            EXPECT_TRUE(statements().empty());
            EXPECT_TRUE(refusalTraced(capture));
        }
    }
}

// Without the platform interface the library knows the product, not the engine: names are held
// to the product's limit (Oracle 30 bytes, the others 128, as long as a plain identifier may
// be), so the engine's own shorter limit (PostgreSQL's 63) is the interface's to give.
TEST_P(NameLengthTest, WithoutThePlatformInterfaceTheProductsLimitHolds) {
    if (GetParam() != Engine::kSqlite) GTEST_SKIP() << "SQLite keeps every length tried here";
    struct Restore {
        QZFMPlatformEnv* standIn = QZFMPlatformEnv::install(nullptr);
        ~Restore() { QZFMPlatformEnv::install(standIn); }
    } restore;
    const struct {
        size_t length;
        int clientType;
        long created;
    } cases[] = {{128, 0, 0}, {30, 2, 0}, {31, 2, -1}, {128, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("column of " + std::to_string(c.length) + " bytes on client type " +
                     std::to_string(c.clientType));
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        installWithColumn(columnOf(c.length));
        QZFMAlarmFieldLog log = makeLog(tableOf(12), {"logId", "fdn", "wide"});
        QZFMAlarmFieldDBInterface db;
        kORTcommon::TraceCapture capture(5);
        EXPECT_EQ(c.created, db.createTable(&log, false));
        // Refused by the library itself, before the database is asked.
        EXPECT_EQ(c.created != 0, refusalTraced(capture));
        EXPECT_EQ(c.created == 0, tableExists(tableOf(12)));
        if (c.created == 0) {
            EXPECT_EQ(33000, db.dropTable(&log));
        }
    }
}

// An added field whose column name the server would cut: every reconciliation refuses it and
// leaves the table and its values as they are (before, each one added the column again, cut,
// and dropped the cut one with its values).
TEST_P(NameLengthTest, UpdateTableRefusesANameTheDatabaseWouldCutAndKeepsTheTable) {
    const std::string table = tableOf(16);
    installWithColumn("WIDE");
    QZFMAlarmFieldLog first = makeLog(table, {"logId", "fdn", "wide"});
    QZFMAlarmFieldDBInterface db;
    ASSERT_EQ(0, db.createTable(&first, false));
    exec("insert into " + table + " (LOGID, FDNId, WIDE) values (1, 'fdn=1', 7)");
    const Rows columnsBefore = columns(table);

    // 64 bytes: PostgreSQL would keep 63; SQLite keeps it whole.
    const std::string longName = columnOf(64);
    installFields({{"logId", "LOGID", kInteger, 4, false, true, false},
                   {"fdn", "FDNId", kString, 64, true},
                   {"wide", "WIDE", kInteger, 4, true, true},
                   {"later", longName, kIntExt, 4, true}});
    QZFMAlarmFieldLog second = makeLog(table, {"logId", "fdn", "wide", "later"});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("reconciliation " + std::to_string(run));
        clearJournal();
        if (GetParam() == Engine::kPostgres) {
            EXPECT_EQ(-1, db.updateTable(&second));
            EXPECT_EQ(columnsBefore, columns(table));
            for (const std::string& sql : statements()) {
                EXPECT_FALSE(kORTfmdb::StatementJournal::changesSchema(sql)) << sql;
            }
        } else {
            EXPECT_EQ(0, db.updateTable(&second));
            EXPECT_EQ(columnsBefore.size() + 1, columns(table).size());
        }
        EXPECT_EQ((Rows{{"1", "fdn=1", "7"}}), rows("select LOGID, FDNId, WIDE from " + table));
    }
}

ALARMDEF_ENGINE_SUITE(NameLengthTest);

}  // namespace
}  // namespace schema_test
