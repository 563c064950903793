/*
 * Puts the fault database's shared state back between tests and runs SQL for them on either
 * engine. The form of the database string picks the engine: a PostgreSQL URI goes through
 * onServer, and other text is opened as a SQLite file. Each call opens and closes its own
 * connection, so session settings do not carry over from one call to the next. Errors are recorded
 * as non-fatal test failures, so the caller gets an empty or partial result and keeps running.
 */
#include "support/FmdbTestSupport.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMThreadLimitSingle.h"
#include "fmdb/api/SchemaLock.h"
#include "fmdb/harness/FaultPlan.h"
#include "fmdb/harness/StatementJournal.h"

namespace alarmdef_test {

void resetFaultDatabase() {
    kORTfmdb::CDBMaintain::instance()->reset();
    kORTfmdb::FaultPlan::instance().clear();
    kORTfmdb::StatementJournal::instance().clear();
    kORTfmdb::StatementJournal::instance().setDryRun(false);
    kORTfmdb::CFMThreadLimitSingle::setLimit(kORTfmdb::CFMThreadLimitSingle::kDefaultLimit);
    // The listener is process-wide, so one that refers to a test's locals must be gone before the
    // next test runs.
    kORTfmdb::SchemaLock::setWaitListener(nullptr);
}

namespace {

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
// A file named "postgres.db" lacks the "://" and counts as SQLite.
bool isServer(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

// Runs `sql` on a connection of its own; the result of the last statement, or null after a
// failure of the test.
std::unique_ptr<PGresult, void (*)(PGresult*)> onServer(const std::string& uri,
                                                        const std::string& sql) {
    std::unique_ptr<PGresult, void (*)(PGresult*)> none(nullptr, PQclear);
    // PQconnectdb hands back an object even when the connection fails. It holds the error text and
    // still has to be finished.
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(uri.c_str()), PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        ADD_FAILURE() << "cannot connect to the test server: " << PQerrorMessage(conn.get());
        return none;
    }
    // By default libpq prints notices to stderr, and "drop schema if exists" raises one whenever
    // the schema is absent.
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    // PQexec takes several statements in one string, stops at the first that fails and returns
    // only the last result.
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(conn.get(), sql.c_str()), PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        ADD_FAILURE() << sql << ": " << PQerrorMessage(conn.get());
        return none;
    }
    // A PGresult does not depend on its connection, so it stays readable after conn is closed on
    // return.
    return result;
}

}  // namespace

Rows queryRows(const std::string& dbPath, const std::string& sql) {
    if (isServer(dbPath)) {
        Rows result;
        auto rows = onServer(dbPath, sql);
        if (!rows) return result;
        for (int r = 0; r < PQntuples(rows.get()); ++r) {
            std::vector<std::string> row;
            for (int i = 0; i < PQnfields(rows.get()); ++i) {
                // PQgetvalue returns an empty string for NULL, so only PQgetisnull tells the two
                // apart.
                row.push_back(PQgetisnull(rows.get(), r, i) ? "NULL"
                                                            : PQgetvalue(rows.get(), r, i));
            }
            result.push_back(row);
        }
        return result;
    }
    sqlite3* db = nullptr;
    Rows result;
    // Read-only mode does not create a missing file, so a wrong path fails here instead of reading
    // as an empty database.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << dbPath;
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row.push_back(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
            }
            result.push_back(row);
        }
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    // After a failed prepare stmt is null, which sqlite3_finalize accepts.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

bool awaitLockWaiter(const std::string& uri, const std::string& table,
                     std::chrono::milliseconds deadline) {
    // to_regclass looks the table up on the search path of `uri` and gives NULL for an unknown
    // name. The count then stays 0 until the deadline, without an SQL error.
    const std::string waiting =
        "select count(*) from pg_locks where not granted and relation = to_regclass('" + table +
        "')";
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const Rows waiters = queryRows(uri, waiting);
        if (waiters.empty()) return false;  // the query failed, and with it the test
        // count(*) yields exactly one row, so "0" means nobody waits yet and another number means
        // at least one waiter.
        if (waiters != Rows{{"0"}}) return true;
        // The deadline is checked after the query, so even a deadline of zero looks once.
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "no statement waited for a lock on " << table << " within "
                          << deadline.count() << " ms";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void executeSql(const std::string& dbPath, const std::string& sql) {
    if (isServer(dbPath)) {
        onServer(dbPath, sql);
        return;
    }
    sqlite3* db = nullptr;
    // Unlike the open in queryRows, this one creates the file when it does not exist.
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << dbPath;
    } else {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "");
        }
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

PostgresTestSchema::PostgresTestSchema(const std::string& serverUri) : m_serverUri(serverUri) {
    static std::atomic<int> counter{0};
    // The process id separates test binaries running at once, and the counter separates objects
    // within one. Process 4711 gets test_4711_0, then test_4711_1.
    m_name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // Process ids are reused, so a run that was killed may have left a schema of the same name
    // behind.
    executeSql(m_serverUri,
               "drop schema if exists " + m_name + " cascade; create schema " + m_name);
    // %3D is an encoded "=", so the server receives the option -csearch_path=test_4711_0 on each
    // connection opened with this URI.
    m_uri = m_serverUri + (m_serverUri.find('?') == std::string::npos ? "?" : "&") +
            "options=-csearch_path%3D" + m_name;
}

PostgresTestSchema::~PostgresTestSchema() {
    executeSql(m_serverUri, "drop schema if exists " + m_name + " cascade");
}

const char* engineName(Engine engine) {
    return engine == Engine::kPostgres ? "PostgreSQL" : "SQLite";
}

}  // namespace alarmdef_test
