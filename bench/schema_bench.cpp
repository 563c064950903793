// Schema reconciliation: updateTable on a 400-column alarm log table with 40 differences to
// its field log - 15 columns missing, 15 columns no field defines, 10 text extension columns of
// the wrong size - and 100 rows, on the SQLite fault database (BM_UpdateTable) and on a
// PostgreSQL server (BM_UpdateTablePostgres, at ALARMDEF_BENCH_PG_URI; skipped without it). The
// table is laid out anew (outside the timed part) before every call.
//
// The counters outside_sqlite_share and outside_postgres_share are the part of the call spent
// outside the database: this program defines the entry points of SQLite and of libpq that take
// time (prepare, step, exec, finalize, open, close, column metadata; connect, execute, wait for
// a result, finish), so the fault-database library calls them here, and each forwards to the
// real one with a clock around it. For PostgreSQL, the time inside libpq includes the round trip
// to the server and the server's work; the engine waits for a server's answer in poll() on the
// connection's socket (it never waits inside libpq without a bound), so poll() is clocked as
// well: no other code of this program polls.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "fmdb/api/CDBMaintain.h"
#include "gen/BenchSupport.h"

namespace {

std::chrono::nanoseconds g_databaseTime(0);
int g_clockDepth = 0;

// Adds the time from construction to destruction to g_databaseTime (one thread runs here).
// Only the outermost clock counts: libpq's own calls into its entry points (PQexec waits with
// PQgetResult) come back through this program.
class DatabaseClock {
  public:
    DatabaseClock() : m_start(std::chrono::steady_clock::now()) { ++g_clockDepth; }
    ~DatabaseClock() {
        if (--g_clockDepth == 0) g_databaseTime += std::chrono::steady_clock::now() - m_start;
    }
    DatabaseClock(const DatabaseClock&) = delete;
    DatabaseClock& operator=(const DatabaseClock&) = delete;

  private:
    std::chrono::steady_clock::time_point m_start;
};

template <typename F>
F real(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    // The fault database loads libpq only when a PostgreSQL setting is first used, and offers
    // only the functions its engine calls; this program's own calls may come first, or be
    // others: those are taken from libpq itself.
    if (f == nullptr && std::strncmp(name, "PQ", 2) == 0) {
        static void* const libpq = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (libpq != nullptr) f = dlsym(libpq, name);
    }
    if (f == nullptr) {
        std::fprintf(stderr, "schema_bench: no %s to forward to\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

// The timed SQLite and libpq entry points. Each looks the real function up once.
extern "C" {

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int n, sqlite3_stmt** stmt,
                       const char** tail) {
    static auto f = real<int (*)(sqlite3*, const char*, int, sqlite3_stmt**, const char**)>(
        "sqlite3_prepare_v2");
    DatabaseClock clock;
    return f(db, sql, n, stmt, tail);
}

int sqlite3_step(sqlite3_stmt* stmt) {
    static auto f = real<int (*)(sqlite3_stmt*)>("sqlite3_step");
    DatabaseClock clock;
    return f(stmt);
}

int sqlite3_finalize(sqlite3_stmt* stmt) {
    static auto f = real<int (*)(sqlite3_stmt*)>("sqlite3_finalize");
    DatabaseClock clock;
    return f(stmt);
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*cb)(void*, int, char**, char**), void* arg,
                 char** err) {
    static auto f =
        real<int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**)>(
            "sqlite3_exec");
    DatabaseClock clock;
    return f(db, sql, cb, arg, err);
}

int sqlite3_open_v2(const char* name, sqlite3** db, int flags, const char* vfs) {
    static auto f = real<int (*)(const char*, sqlite3**, int, const char*)>("sqlite3_open_v2");
    DatabaseClock clock;
    return f(name, db, flags, vfs);
}

int sqlite3_close_v2(sqlite3* db) {
    static auto f = real<int (*)(sqlite3*)>("sqlite3_close_v2");
    DatabaseClock clock;
    return f(db);
}

int sqlite3_table_column_metadata(sqlite3* db, const char* dbName, const char* table,
                                  const char* column, const char** type, const char** collation,
                                  int* notNull, int* primaryKey, int* autoInc) {
    static auto f = real<int (*)(sqlite3*, const char*, const char*, const char*, const char**,
                                 const char**, int*, int*, int*)>("sqlite3_table_column_metadata");
    DatabaseClock clock;
    return f(db, dbName, table, column, type, collation, notNull, primaryKey, autoInc);
}

PGconn* PQconnectdb(const char* conninfo) {
    static auto f = real<PGconn* (*)(const char*)>("PQconnectdb");
    DatabaseClock clock;
    return f(conninfo);
}

PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values,
                          int expandDbname) {
    static auto f =
        real<PGconn* (*)(const char* const*, const char* const*, int)>("PQconnectdbParams");
    DatabaseClock clock;
    return f(keywords, values, expandDbname);
}

void PQfinish(PGconn* conn) {
    static auto f = real<void (*)(PGconn*)>("PQfinish");
    DatabaseClock clock;
    f(conn);
}

PGresult* PQexec(PGconn* conn, const char* query) {
    static auto f = real<PGresult* (*)(PGconn*, const char*)>("PQexec");
    DatabaseClock clock;
    return f(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths,
                       const int* paramFormats, int resultFormat) {
    static auto f = real<PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*,
                                       const int*, const int*, int)>("PQexecParams");
    DatabaseClock clock;
    return f(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
             resultFormat);
}

PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams,
                    const Oid* paramTypes) {
    static auto f =
        real<PGresult* (*)(PGconn*, const char*, const char*, int, const Oid*)>("PQprepare");
    DatabaseClock clock;
    return f(conn, stmtName, query, nParams, paramTypes);
}

PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams,
                         const char* const* paramValues, const int* paramLengths,
                         const int* paramFormats, int resultFormat) {
    static auto f = real<PGresult* (*)(PGconn*, const char*, int, const char* const*, const int*,
                                       const int*, int)>("PQexecPrepared");
    DatabaseClock clock;
    return f(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

PGresult* PQdescribePrepared(PGconn* conn, const char* stmtName) {
    static auto f = real<PGresult* (*)(PGconn*, const char*)>("PQdescribePrepared");
    DatabaseClock clock;
    return f(conn, stmtName);
}

PGresult* PQgetResult(PGconn* conn) {
    static auto f = real<PGresult* (*)(PGconn*)>("PQgetResult");
    DatabaseClock clock;
    return f(conn);
}

int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths,
                      const int* paramFormats, int resultFormat) {
    static auto f = real<int (*)(PGconn*, const char*, int, const Oid*, const char* const*,
                                 const int*, const int*, int)>("PQsendQueryParams");
    DatabaseClock clock;
    return f(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
             resultFormat);
}

int poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
    static auto f = real<int (*)(struct pollfd*, nfds_t, int)>("poll");
    DatabaseClock clock;
    return f(fds, count, timeoutMs);
}

int PQconsumeInput(PGconn* conn) {
    static auto f = real<int (*)(PGconn*)>("PQconsumeInput");
    DatabaseClock clock;
    return f(conn);
}

PGPing PQping(const char* conninfo) {
    static auto f = real<PGPing (*)(const char*)>("PQping");
    DatabaseClock clock;
    return f(conninfo);
}

}  // extern "C"

namespace {

using namespace alarmdef_bench;

const int kMissing = 15;
const int kExtra = 15;
const int kResized = 10;
const int kRows = 100;

DefinitionSetShape schemaShape() {
    DefinitionSetShape shape;
    shape.mainFields = 1000;
    shape.moduleFiles = 0;
    shape.tableFields = 400;
    return shape;
}

// The bench's own connection to the database under test, which lays the table out before each
// call and counts its columns after the last.
class Layout {
  public:
    virtual ~Layout() = default;
    virtual bool ok() const = 0;
    virtual bool exec(const std::string& sql, std::string* error) = 0;
    virtual int columnCount(const std::string& table) = 0;
    // The declared type of an integer field of `length` bytes (PostgreSQL has no tinyint).
    virtual const char* integerType(int length) const = 0;
};

class SqliteLayout : public Layout {
  public:
    explicit SqliteLayout(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }
    ~SqliteLayout() override { sqlite3_close_v2(m_db); }
    bool ok() const override { return m_db != nullptr; }
    bool exec(const std::string& sql, std::string* error) override {
        char* message = nullptr;
        const bool done = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
        if (!done) *error = message != nullptr ? message : "failed";
        sqlite3_free(message);
        return done;
    }
    int columnCount(const std::string& table) override {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "select count(*) from pragma_table_info('" + table + "')";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
        const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return count;
    }
    const char* integerType(int length) const override {
        return length == 1 ? "tinyint" : length == 2 ? "smallint" : "int";
    }

  private:
    sqlite3* m_db = nullptr;
};

class PostgresLayout : public Layout {
  public:
    explicit PostgresLayout(const std::string& uri) : m_conn(PQconnectdb(uri.c_str())) {
        std::string ignored;
        if (ok()) exec("set client_min_messages to warning", &ignored);
    }
    ~PostgresLayout() override { PQfinish(m_conn); }
    bool ok() const override { return PQstatus(m_conn) == CONNECTION_OK; }
    bool exec(const std::string& sql, std::string* error) override {
        PGresult* result = PQexec(m_conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
        *error = PQerrorMessage(m_conn);
        return false;
    }
    int columnCount(const std::string& table) override {
        const char* values[1] = {table.c_str()};
        PGresult* result = PQexecParams(m_conn,
                                        "select count(*) from information_schema.columns where "
                                        "table_schema = current_schema() and table_name = $1",
                                        1, nullptr, values, nullptr, nullptr, 0);
        const int count = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1
                              ? std::atoi(PQgetvalue(result, 0, 0))
                              : -1;
        PQclear(result);
        return count;
    }
    const char* integerType(int length) const override { return length <= 2 ? "smallint" : "int"; }

  private:
    PGconn* m_conn;
};

std::string columnType(const Layout& layout, const QZFMAlarmFieldProp& prop, int extraLength) {
    switch (prop.getType()) {
        case QZFMAlarmFieldProp::TYPE_INTEGER:
            return layout.integerType(static_cast<int>(prop.getLength()));
        case QZFMAlarmFieldProp::TYPE_INT_EXT:
            return "int";
        default:
            return "varchar(" + std::to_string(prop.getLength() + extraLength) + ")";
    }
}

// The table as it is before the call: the log's columns less the first kMissing extension
// fields, with the first kResized text extension columns too long, kExtra columns no field
// defines, and kRows rows.
std::string tableStatements(const Layout& layout, const QZFMAlarmFieldLog& log) {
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
        sql += (first ? "" : ", ") + prop->getDbName() + " " + columnType(layout, *prop, extra);
        first = false;
    }
    for (int i = 0; i < kExtra; ++i) sql += ", OLD_COL_" + std::to_string(i) + " int";
    sql += ");\nbegin;\n";
    for (int i = 0; i < kRows; ++i)
        sql +=
            "insert into " + log.m_tableName + " (OLD_COL_0) values (" + std::to_string(i) + ");\n";
    return sql + "commit;\n";
}

// Times updateTable on the fault database `database` (a file path or a libpq URI), laid out
// through `layout`, and reports the share of the call spent outside the database as `counter`.
void runUpdateTable(benchmark::State& state, const std::string& database, Layout& layout,
                    const char* counter) {
    quietTrace();
    if (!layout.ok()) {
        state.SkipWithError("cannot open the database");
        return;
    }
    kORTfmdb::CDBMaintain::instance()->setDatabasePath(database);
    useSet(cachedSet(schemaShape()));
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
    const std::string setup = tableStatements(layout, *log);

    QZFMAlarmFieldDBInterface schema;
    std::chrono::nanoseconds total(0);
    std::chrono::nanoseconds inDatabase(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        if (!layout.exec(setup, &error)) {
            state.SkipWithError(("cannot lay out the table: " + error).c_str());
            break;
        }
        g_databaseTime = std::chrono::nanoseconds(0);
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();

        const long result = schema.updateTable(log.get());

        state.PauseTiming();
        total += std::chrono::steady_clock::now() - start;
        inDatabase += g_databaseTime;
        if (result != 0) {
            state.SkipWithError("updateTable failed");
            break;
        }
        state.ResumeTiming();
    }
    if (!state.error_occurred() &&
        layout.columnCount(log->m_tableName) != static_cast<int>(log->m_fieldNames.size()))
        state.SkipWithError("the table does not match its field log after updateTable");
    std::string ignored;
    layout.exec("drop table if exists " + log->m_tableName, &ignored);
    if (total.count() > 0)
        state.counters[counter] =
            1.0 - static_cast<double>(inDatabase.count()) / static_cast<double>(total.count());
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfmdb::CDBMaintain::instance()->reset();
}

void BM_UpdateTable(benchmark::State& state) {
    TempRoot dbDir;
    const std::string path = dbDir.path() + "/fmdb.sqlite";
    SqliteLayout layout(path);
    runUpdateTable(state, path, layout, "outside_sqlite_share");
}

void BM_UpdateTablePostgres(benchmark::State& state) {
    const char* uri = std::getenv("ALARMDEF_BENCH_PG_URI");
    if (uri == nullptr || *uri == '\0') {
        state.SkipWithError(
            "no PostgreSQL server (ALARMDEF_BENCH_PG_URI; scripts/bench starts one)");
        return;
    }
    PostgresLayout layout(uri);
    runUpdateTable(state, uri, layout, "outside_postgres_share");
}

BENCHMARK(BM_UpdateTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateTablePostgres)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
