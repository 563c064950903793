#include "fmdb/engine/sqlite/SqliteEngine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "fmdb/base/FmdbTrace.h"
#include "fmdb/base/SAException.h"
#include "fmdb/engine/EngineWaits.h"
#include "fmdb/engine/sqlite/SqliteProductStatements.h"
#include "fmdb/engine/sqlite/SqliteSystemCatalogue.h"

namespace kORTfmdb {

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

class SqliteRows : public ResultRows {
  public:
    SqliteRows(sqlite3* db, SqliteStmt stmt) : m_db(db), m_stmt(std::move(stmt)) {
        const int count = sqlite3_column_count(m_stmt.get());
        for (int i = 0; i < count; ++i) {
            const char* declared = sqlite3_column_decltype(m_stmt.get(), i);
            m_columns.push_back({sqlite3_column_name(m_stmt.get(), i),
                                 declared == nullptr ? "" : declared,
                                 columnRequired(m_db, m_stmt.get(), i)});
        }
    }
    bool next() override { return stepRow(m_db, m_stmt.get()); }
    const char* value(int column) const override {
        return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    }

  private:
    sqlite3* m_db;
    SqliteStmt m_stmt;
};

bool anyRow(sqlite3* db, const std::string& sql, const std::vector<std::string>& values) {
    SqliteStmt stmt = prepareOne(db, sql);
    for (size_t i = 0; i < values.size(); ++i) {
        bindText(db, stmt.get(), static_cast<int>(i + 1), values[i].c_str());
    }
    return stepRow(db, stmt.get());
}

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The journal mode the file is in after `pragma` ("PRAGMA journal_mode" reads it, "PRAGMA
// journal_mode = WAL" asks for WAL and answers the mode it got).
std::string journalMode(sqlite3* db, const char* pragma) {
    SqliteStmt stmt = prepareOne(db, pragma);
    return stepRow(db, stmt.get()) ? columnText(stmt.get(), 0) : std::string();
}

// Puts the file into WAL, which lets readers go on while one connection writes. A file in WAL
// stays so, and most openings find it so and change nothing. Switching needs the file to
// itself for a moment, and SQLite answers "database is locked" at once, without waiting in
// its busy handler, when another connection reads or switches at the same time (as every
// process opening a new file does); so the switch is tried again, for up to the busy
// time-out, as any other statement would wait. Should another process have gone back to a
// rollback journal meanwhile, this connection simply writes in that mode; and when another
// client keeps the file in a rollback journal past the busy time-out (it writes, so the switch
// cannot have the file to itself), the connection opens in that mode rather than failing: the
// file is as usable, only with less room for readers beside a writer, and a later opening
// switches it.
void useWriteAheadLog(sqlite3* db, int busyTimeOutMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeOutMs);
    std::chrono::microseconds pause(200);
    std::string mode;  // the journal mode last read, empty while none could be
    for (;;) {
        try {
            mode = journalMode(db, "PRAGMA journal_mode");
            if (mode == "wal") return;
            if (journalMode(db, "PRAGMA journal_mode = WAL") == "wal") return;
            // Not switched (another connection is in the middle of it): as busy.
            if (std::chrono::steady_clock::now() >= deadline) {
                throw SAException("cannot put the database into WAL mode: database is locked",
                                  SQLITE_BUSY);
            }
        } catch (const SAException& e) {
            if (!isBusy(e.ErrNativeCode())) throw;
            if (std::chrono::steady_clock::now() >= deadline) {
                if (mode.empty()) throw;
                FMDB_TRACE(FMDB_LEVEL_DETAIL,
                           "SqliteConnection, another client keeps the database in journal mode "
                           "%s while it writes: this connection goes on in that mode",
                           mode.c_str());
                return;
            }
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

// A schema change waits for the write lock up to the schema wait; SQLite's busy handler waits
// without holding any lock, so the writers it waits for go on. The connection's own time-out
// comes back afterwards.
class SchemaChangeWait {
  public:
    SchemaChangeWait(sqlite3* db, int restoreMs) : m_db(db), m_restoreMs(restoreMs) {
        sqlite3_busy_timeout(db, engineWaits::schemaWaitMs());
    }
    ~SchemaChangeWait() { sqlite3_busy_timeout(m_db, m_restoreMs); }
    SchemaChangeWait(const SchemaChangeWait&) = delete;
    SchemaChangeWait& operator=(const SchemaChangeWait&) = delete;

  private:
    sqlite3* m_db;
    int m_restoreMs;
};

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, int busyTimeOutMs, bool readOnly) {
    sqlite3* raw = nullptr;
    const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &raw, mode | SQLITE_OPEN_FULLMUTEX, nullptr);
    SqliteDb db(raw);
    if (rc != SQLITE_OK) {
        throw SAException("cannot open database " + path + ": " +
                              (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)),
                          rc);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // A double-quoted name must never turn into a string when no such column exists (an
    // index on "FDNId" of a table without it would silently index a constant).
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db.get(), busyTimeOutMs);
    // A reader takes the file as it is.
    if (!readOnly) useWriteAheadLog(db.get(), busyTimeOutMs);
    installSqliteSystemCatalogue(db.get());
    installTextLengthFunction(db.get());
    m_db = std::move(db);
    m_lockTimeOutMs = busyTimeOutMs;
}

std::unique_ptr<ResultRows> SqliteConnection::execute(const std::string& sql,
                                                      const BoundValues& values) {
    sqlite3* db = m_db.get();
    // A statement is described when it is prepared, from the schema this connection last
    // read; after another connection changed a table, that is stale until a read notices.
    // A read of the schema first makes the description that of the table as it is.
    if (sqlite3_get_autocommit(db) != 0) execAll(db, "SELECT 1 FROM sqlite_master LIMIT 1");
    SqliteStmt stmt = prepareOne(db, sql);
    const int count = sqlite3_bind_parameter_count(stmt.get());
    for (const auto& [position, value] : values) {
        // ":n" is parameter n wherever it stands; otherwise n counts the "?" marks.
        int index =
            sqlite3_bind_parameter_index(stmt.get(), (":" + std::to_string(position)).c_str());
        if (index == 0) index = position;
        if (index < 1 || index > count) {
            throw SAException("the statement has no parameter " + std::to_string(position),
                              SQLITE_RANGE);
        }
        bindText(db, stmt.get(), index, value ? value->c_str() : nullptr);
    }
    if (sqlite3_column_count(stmt.get()) > 0) {
        return std::make_unique<SqliteRows>(db, std::move(stmt));
    }
    while (stepRow(db, stmt.get())) {
    }
    return nullptr;
}

bool SqliteConnection::tableExists(const TableName& table) {
    return anyRow(m_db.get(),
                  "SELECT 1 FROM " + quoteIdentifier(table.schema()) +
                      ".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                  {table.name()});
}

bool SqliteConnection::columnExists(const TableName& table, const std::string& column) {
    return anyRow(m_db.get(),
                  "SELECT 1 FROM pragma_table_info(?1, ?2) WHERE name = ?3 COLLATE NOCASE",
                  {table.name(), table.schema(), column});
}

bool SqliteConnection::indexExists(const TableName& table, const std::string& index) {
    return anyRow(m_db.get(),
                  "SELECT 1 FROM " + quoteIdentifier(table.schema()) +
                      ".sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE",
                  {index});
}

TableSnapshot SqliteConnection::describeTable(const TableName& table) {
    return readTableSnapshot(m_db.get(), table);
}

void SqliteConnection::createTable(const std::string& sql, const TableName& /*table*/,
                                   const std::vector<NewColumn>& /*columns*/) {
    SchemaChangeWait wait(m_db.get(), m_lockTimeOutMs);
    execAll(m_db.get(), sql);
}

void SqliteConnection::createIndex(const std::string& sql, const TableName& /*table*/,
                                   const std::string& /*index*/,
                                   const std::vector<std::string>& /*columns*/, bool /*unique*/) {
    SchemaChangeWait wait(m_db.get(), m_lockTimeOutMs);
    execAll(m_db.get(), sql);
}

void SqliteConnection::dropTable(const std::string& sql, const TableName& /*table*/) {
    SchemaChangeWait wait(m_db.get(), m_lockTimeOutMs);
    execAll(m_db.get(), sql);
}

void SqliteConnection::carryOut(const ProductDecision& decision) {
    SchemaChangeWait wait(m_db.get(), m_lockTimeOutMs);
    carryOutProductDecision(m_db.get(), decision);
}

UnfitValues SqliteConnection::countUnfitValues(const TableName& table, const std::string& column,
                                               const std::string& newType, TextUnit unit) {
    return kORTfmdb::countUnfitValues(m_db.get(), table, column, newType, unit);
}

void SqliteConnection::setLockTimeOut(int milliseconds) {
    sqlite3_busy_timeout(m_db.get(), milliseconds);
    m_lockTimeOutMs = milliseconds;
}

bool SqliteConnection::checkpoint() noexcept {
    sqlite3* db = m_db.get();
    // Without a busy handler nothing below waits: a PASSIVE checkpoint takes no lock a writer
    // needs, and copies the frames no reader still needs; the TRUNCATE (a moment's write lock,
    // once everything is copied) and the switch out of WAL (the file to itself) are tried once.
    sqlite3_busy_timeout(db, 0);
    int logFrames = -1;
    int copiedFrames = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                             &copiedFrames);
    const bool allCopied = rc == SQLITE_OK && copiedFrames == logFrames;
    if (allCopied) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db, m_lockTimeOutMs);
    return allCopied;
}

void SqliteConnection::rollbackOpenTransaction() noexcept {
    if (sqlite3_get_autocommit(m_db.get()) == 0) {
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

std::optional<DatabaseLocation> recogniseSqliteSetting(const std::string& setting) {
    if (DatabaseLocation::uriSchemeLength(setting) > 0) return std::nullopt;
    return DatabaseLocation::named(DatabaseLocation::Kind::SqliteFile, setting, setting);
}

}  // namespace kORTfmdb
