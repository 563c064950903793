/*
 * Implements the connection and command classes on top of SQLite. Connect opens and configures a
 * handle; Execute passes the text to runStatement, which calls back into bindParams, and then
 * describes the result columns if there are any. FetchNext steps the kept statement and refreshes
 * the values in the same field objects, which Field hands out by position. The FaultPlan is asked
 * first in both Execute and FetchNext, so a planned failure comes before any work on the database.
 */
#include "fmdb/SQLAPI.h"

#include "fmdb/CDBMaintain.h"
#include "fmdb/CompatCatalogue.h"
#include "fmdb/DeclaredType.h"
#include "fmdb/FaultPlan.h"
#include "fmdb/StatementJournal.h"
#include "fmdb/StatementRunner.h"

using kORTfmdb::FaultPlan;

namespace {

// NOT NULL of the table column a result column comes from; false for an expression.
bool columnRequired(sqlite3* db, sqlite3_stmt* stmt, int col) {
    const char* database = sqlite3_column_database_name(stmt, col);
    const char* table = sqlite3_column_table_name(stmt, col);
    const char* origin = sqlite3_column_origin_name(stmt, col);
    if (database == nullptr || table == nullptr || origin == nullptr) return false;
    int notNull = 0;
    if (sqlite3_table_column_metadata(db, database, table, origin, nullptr, nullptr, &notNull,
                                      nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    return notNull != 0;
}

}  // namespace

// The member handle is replaced in the last step, so when Connect throws, the connection keeps the
// handle it had before.
void SAConnection::Connect(const SAString& path, int busyTimeoutMs, bool readOnly) {
    sqlite3* raw = nullptr;
    const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &raw, mode | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite usually returns a handle even when opening fails, and it must still be closed; taking
    // ownership before the test covers the throw. The handle is null when SQLite could not
    // allocate it, hence the two sources of the message.
    kORTfmdb::SqliteDb db(raw);
    if (rc != SQLITE_OK) {
        throw SAException("cannot open database " + path.str() + ": " +
                              (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)),
                          rc);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // A double-quoted name must never turn into a string when no such column exists (an
    // index on "FDNId" of a table without it would silently index a constant).
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Set before the journal mode is changed, since that statement may itself have to wait for a
    // lock.
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    // WAL lets readers go on while one connection writes. A reader takes the file as it is.
    if (!readOnly) kORTfmdb::execAll(db.get(), "PRAGMA journal_mode = WAL");
    kORTfmdb::installCompatCatalogue(db.get());
    m_db = std::move(db);
}

// Moves the log's content into the database file and leaves WAL mode, so that the file stands
// alone. Results are ignored: SQLite declines the mode change while another connection has the
// file open.
void SAConnection::Checkpoint() noexcept {
    if (m_db == nullptr) return;
    sqlite3_wal_checkpoint_v2(m_db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_exec(m_db.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
}

SACommand::SACommand(SAConnection* connection, const SAString& sql, int /*cmdType*/)
    : m_connection(connection), m_sql(sql) {}

SACommand::~SACommand() = default;

// An option that was not set and one set to an empty text look the same to the caller.
SAString SACommand::Option(const SAString& name) const {
    auto it = m_options.find(name.str());
    return it == m_options.end() ? SAString() : it->second;
}

void SACommand::Execute() {
    // The old result goes first, so that after a failed Execute FetchNext returns false instead of
    // rows from the previous statement.
    m_stmt.reset();
    m_fields.clear();
    m_done = false;
    FaultPlan::Fault fault = FaultPlan::instance().enter("Execute");
    if (fault.action == FaultPlan::Action::Fail) {
        // The last value is false because the text did not reach the engine; runStatement records
        // true once it has tried.
        kORTfmdb::StatementJournal::instance().record(
            {"SACommand", m_sql.str(), fault.code, false});
        throw SAException("fault plan: Execute failed", fault.code);
    }
    if (m_connection == nullptr || !m_connection->isConnected()) {
        kORTfmdb::StatementJournal::instance().record({"SACommand", m_sql.str(), 33002, false});
        throw SAException("the connection is closed", SQLITE_MISUSE);
    }
    m_stmt = kORTfmdb::runStatement(m_connection->handle(), m_sql.str(), "SACommand",
                                    [this](sqlite3_stmt* stmt) { bindParams(stmt); });
    if (m_stmt) describeFields();
}

void SACommand::bindParams(sqlite3_stmt* stmt) {
    sqlite3* db = m_connection->handle();
    const int count = sqlite3_bind_parameter_count(stmt);
    for (const auto& [position, param] : m_params) {
        // ":n" is parameter n wherever it stands; otherwise n counts the "?" marks.
        int index = sqlite3_bind_parameter_index(stmt, (":" + std::to_string(position)).c_str());
        if (index == 0) index = position;
        if (index < 1 || index > count) {
            throw SAException("the statement has no parameter " + std::to_string(position),
                              SQLITE_RANGE);
        }
        kORTfmdb::bindText(db, stmt, index, param.isNull() ? nullptr : param.asString().c_str());
    }
}

bool SACommand::FetchNext() {
    // A planned failure looks like the end of the rows, as this method has no other way to report
    // it.
    if (FaultPlan::instance().enter("FetchNext").action == FaultPlan::Action::Fail) return false;
    if (!m_stmt || m_done) return false;
    if (!kORTfmdb::stepRow(m_connection->handle(), m_stmt.get())) {
        // Remembered because stepping a finished SQLite statement again would restart it and
        // return the rows a second time.
        m_done = true;
        return false;
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // The text pointer is null for SQL NULL, and SQLite may invalidate it at the next step.
        m_fields[i].setValue(
            reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), static_cast<int>(i))));
    }
    return true;
}

SAField& SACommand::Field(int position) {
    // Positions count from 1, so Field(1) is m_fields[0]; 0 and negative values are refused before
    // the cast to an unsigned index.
    if (position < 1 || position > FieldCount()) {
        throw SAException("no result field " + std::to_string(position), SQLITE_RANGE);
    }
    return m_fields[static_cast<size_t>(position - 1)];
}

void SACommand::describeFields() {
    sqlite3* db = m_connection->handle();
    const int clientType = kORTfmdb::CDBMaintain::instance()->getDBType();
    const int count = sqlite3_column_count(m_stmt.get());
    for (int i = 0; i < count; ++i) {
        // The declared type is null for an expression such as count(*), so DeclaredType is also
        // built from null here.
        kORTfmdb::DeclaredType type(sqlite3_column_decltype(m_stmt.get(), i));
        m_fields.emplace_back(sqlite3_column_name(m_stmt.get(), i), type.dataTypeCode(),
                              type.size(clientType), type.precision(),
                              columnRequired(db, m_stmt.get(), i));
    }
}
