// Schema reconciliation: updateTable on a 400-column alarm log table in the SQLite fault
// database, with 40 differences to its field log - 15 columns missing, 15 columns no field
// defines, 10 text extension columns of the wrong size - and 100 rows. The table is laid out
// anew (outside the timed part) before every call.
//
// The counter outside_sqlite_share is the part of the call spent outside SQLite's own
// functions: this program defines the SQLite entry points that take time (prepare, step,
// exec, finalize, open, close, column metadata), so the fault-database library calls them here,
// and each forwards to the real one with a clock around it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "fmdb/CDBMaintain.h"
#include "gen/BenchSupport.h"

namespace {

std::chrono::nanoseconds g_sqliteTime(0);

// Adds the time from construction to destruction to g_sqliteTime (one thread runs here).
class SqliteClock {
  public:
    SqliteClock() : m_start(std::chrono::steady_clock::now()) {}
    ~SqliteClock() { g_sqliteTime += std::chrono::steady_clock::now() - m_start; }
    SqliteClock(const SqliteClock&) = delete;
    SqliteClock& operator=(const SqliteClock&) = delete;

  private:
    std::chrono::steady_clock::time_point m_start;
};

template <typename F>
F real(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        std::fprintf(stderr, "schema_bench: no %s in SQLite\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

// The timed SQLite entry points. Each looks the real function up once.
extern "C" {

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int n, sqlite3_stmt** stmt,
                       const char** tail) {
    static auto f = real<int (*)(sqlite3*, const char*, int, sqlite3_stmt**, const char**)>(
        "sqlite3_prepare_v2");
    SqliteClock clock;
    return f(db, sql, n, stmt, tail);
}

int sqlite3_step(sqlite3_stmt* stmt) {
    static auto f = real<int (*)(sqlite3_stmt*)>("sqlite3_step");
    SqliteClock clock;
    return f(stmt);
}

int sqlite3_finalize(sqlite3_stmt* stmt) {
    static auto f = real<int (*)(sqlite3_stmt*)>("sqlite3_finalize");
    SqliteClock clock;
    return f(stmt);
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*cb)(void*, int, char**, char**), void* arg,
                 char** err) {
    static auto f =
        real<int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**)>(
            "sqlite3_exec");
    SqliteClock clock;
    return f(db, sql, cb, arg, err);
}

int sqlite3_open_v2(const char* name, sqlite3** db, int flags, const char* vfs) {
    static auto f = real<int (*)(const char*, sqlite3**, int, const char*)>("sqlite3_open_v2");
    SqliteClock clock;
    return f(name, db, flags, vfs);
}

int sqlite3_close_v2(sqlite3* db) {
    static auto f = real<int (*)(sqlite3*)>("sqlite3_close_v2");
    SqliteClock clock;
    return f(db);
}

int sqlite3_table_column_metadata(sqlite3* db, const char* dbName, const char* table,
                                  const char* column, const char** type, const char** collation,
                                  int* notNull, int* primaryKey, int* autoInc) {
    static auto f = real<int (*)(sqlite3*, const char*, const char*, const char*, const char**,
                                 const char**, int*, int*, int*)>("sqlite3_table_column_metadata");
    SqliteClock clock;
    return f(db, dbName, table, column, type, collation, notNull, primaryKey, autoInc);
}

}  // extern "C"

namespace {

using namespace alarmdef_bench;

const int kMissing = 15;
const int kExtra = 15;
const int kResized = 10;
const int kRows = 100;

DefinitionSetSpec schemaSpec() {
    DefinitionSetSpec shape;
    shape.mainFields = 1000;
    shape.moduleFiles = 0;
    shape.tableFields = 400;
    return shape;
}

std::string columnType(const QZFMAlarmFieldProp& prop, int extraLength) {
    switch (prop.getType()) {
        case QZFMAlarmFieldProp::TYPE_INTEGER:
            return prop.getLength() == 1 ? "tinyint" : prop.getLength() == 2 ? "smallint" : "int";
        case QZFMAlarmFieldProp::TYPE_INT_EXT:
            return "int";
        default:
            return "varchar(" + std::to_string(prop.getLength() + extraLength) + ")";
    }
}

// The table as it is before the call: the log's columns less the first kMissing extension
// fields, with the first kResized text extension columns too long, kExtra columns no field
// defines, and kRows rows.
std::string tableStatements(const QZFMAlarmFieldLog& log) {
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    std::string sql =
        "drop table if exists " + log.m_tableName + ";\ncreate table " + log.m_tableName + " (";
    int missing = 0;
    int resized = 0;
    bool first = true;
    for (const std::string& name : log.m_fieldNames) {
        const QZFMAlarmFieldProp* prop = manager->getProp(name);
        const bool ext = prop->getType() == QZFMAlarmFieldProp::TYPE_INT_EXT ||
                         prop->getType() == QZFMAlarmFieldProp::TYPE_STR_EXT;
        if (ext && missing < kMissing) {
            ++missing;
            continue;
        }
        int extra = 0;
        if (prop->getType() == QZFMAlarmFieldProp::TYPE_STR_EXT && resized < kResized) {
            ++resized;
            extra = 8;
        }
        sql += (first ? "" : ", ") + prop->getDbName() + " " + columnType(*prop, extra);
        first = false;
    }
    for (int i = 0; i < kExtra; ++i) sql += ", OLD_COL_" + std::to_string(i) + " int";
    sql += ");\nbegin;\n";
    for (int i = 0; i < kRows; ++i)
        sql +=
            "insert into " + log.m_tableName + " (OLD_COL_0) values (" + std::to_string(i) + ");\n";
    return sql + "commit;\n";
}

int columnCount(sqlite3* db, const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "select count(*) from pragma_table_info('" + table + "')";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
    const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return count;
}

void BM_UpdateTable(benchmark::State& state) {
    quietTrace();
    TempRoot dbDir;
    const std::string dbPath = dbDir.path() + "/fmdb.sqlite";
    kORTfmdb::CDBMaintain::instance()->setDatabasePath(dbPath);
    useSet(cachedSet(schemaSpec()));
    if (QZFMAlarmDefineModule::initialize() != 33000) {
        state.SkipWithError("the generated set did not build");
        return;
    }
    std::unique_ptr<QZFMAlarmFieldLog> log(
        QZFMAlarmFieldPropManagerFactory().getConcreteAlarmFieldLog("tbl_alm_log", false, false));
    if (!log) {
        state.SkipWithError("no field log");
        return;
    }
    const std::string setup = tableStatements(*log);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    QZFMAlarmFieldDBInterface schema;
    std::chrono::nanoseconds total(0);
    std::chrono::nanoseconds inSqlite(0);
    for (auto _ : state) {
        state.PauseTiming();
        char* error = nullptr;
        if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            state.SkipWithError(error != nullptr ? error : "cannot lay out the table");
            sqlite3_free(error);
            break;
        }
        g_sqliteTime = std::chrono::nanoseconds(0);
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();

        const long result = schema.updateTable(log.get());

        state.PauseTiming();
        total += std::chrono::steady_clock::now() - start;
        inSqlite += g_sqliteTime;
        if (result != 0) {
            state.SkipWithError("updateTable failed");
            break;
        }
        state.ResumeTiming();
    }
    if (columnCount(db, log->m_tableName) != static_cast<int>(log->m_fieldNames.size()))
        state.SkipWithError("the table does not match its field log after updateTable");
    sqlite3_close_v2(db);
    if (total.count() > 0)
        state.counters["outside_sqlite_share"] =
            1.0 - static_cast<double>(inSqlite.count()) / static_cast<double>(total.count());
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfmdb::CDBMaintain::instance()->reset();
}

BENCHMARK(BM_UpdateTable)->Unit(benchmark::kMillisecond);

}  // namespace
