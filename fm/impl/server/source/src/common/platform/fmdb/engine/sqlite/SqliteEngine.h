// The SQLite engine of the fault database: a database file, opened in WAL mode (so readers go
// on while one connection writes) with a busy time-out and the read-only compatibility
// catalogue (SqliteSystemCatalogue.h). Product statements are carried out by
// SqliteProductStatements.h, column changes by a new declaration or a rebuild of the table
// (SqliteTableRebuild.h). A schema change waits for the write lock up to
// engineWaits::schemaWaitMs() (the busy handler waits without holding a lock); other statements up
// to the connection's busy time-out.
//
// Results as for every engine (DatabaseEngine.h): SAException on failure, with the SQLite result
// code as its native code; the noexcept calls swallow what they cannot report.
#ifndef KORT_PLATFORM_FMDB_SQLITEENGINE_H
#define KORT_PLATFORM_FMDB_SQLITEENGINE_H

#include <optional>
#include <string>

#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "fmdb/engine/sqlite/SqliteHandle.h"

namespace kORTfmdb {

class SqliteConnection : public EngineConnection {
  public:
    // Opens (creating if needed) the file; readOnly: an existing file, read-only, creating
    // nothing, left in the journal mode it has. Throws SAException.
    SqliteConnection(const std::string& path, int busyTimeOutMs, bool readOnly);

    std::unique_ptr<ResultRows> execute(const std::string& sql, const BoundValues& values) override;
    bool tableExists(const TableName& table) override;
    bool columnExists(const TableName& table, const std::string& column) override;
    bool indexExists(const TableName& table, const std::string& index) override;
    TableSnapshot describeTable(const TableName& table) override;
    void createTable(const std::string& sql, const TableName& table,
                     const std::vector<NewColumn>& columns) override;
    void createIndex(const std::string& sql, const TableName& table, const std::string& index,
                     const std::vector<std::string>& columns, bool unique) override;
    void dropTable(const std::string& sql, const TableName& table) override;
    void carryOut(const ProductDecision& decision) override;
    UnfitValues countUnfitValues(const TableName& table, const std::string& column,
                                 const std::string& newType, TextUnit unit) override;
    void setLockTimeOut(int milliseconds) override;
    // Writes the write-ahead log back into the database file as far as it can without waiting
    // for anyone: no writer of another client is held back and no lock is waited for, however
    // long another client reads. What an open read transaction still needs stays in the log,
    // which is as durable as the file (the next checkpoint, or the last connection's close,
    // writes it back). Once the whole log is in the file, the log is emptied and, when no
    // other connection has the file open, the file goes back to a rollback journal: one
    // self-contained file again that a reader can open without creating the log's side files
    // (the next writer turns WAL on again). Returns whether the file alone holds every change.
    bool checkpoint() noexcept override;
    void rollbackOpenTransaction() noexcept override;

    sqlite3* handle() const { return m_db.get(); }

  private:
    SqliteDb m_db;
    int m_lockTimeOutMs = 0;  // the busy time-out outside schema changes
};

// A setting that is no URI names an SQLite file, its path as written (DatabaseLocation.h);
// nullopt for a URI.
std::optional<DatabaseLocation> recogniseSqliteSetting(const std::string& setting);

}  // namespace kORTfmdb

#endif
