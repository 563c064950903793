// The engine under the fault database: what SAConnection, SACommand and CFMDBTools ask of the
// database that stores the tables. Everything a caller sees (the SQLAPI-shaped objects, the
// journal, the fault plan, the dry run, the product rules) sits above it and is the same
// whichever engine runs; an engine only executes. One EngineConnection is one open
// connection, used by one thread at a time (the pool leases it whole).
//
//   SQLite      a file path (the default)                         SqliteEngine.h
//   PostgreSQL  a libpq URI or key=value connection string        PostgresEngine.h
// which one a setting names is decided by DatabaseLocation.h; api/EngineRegistry.h lists them
// and opens the one a setting names (connectEngine).
//
// Every failure is an SAException with the engine's or the server's message; native codes
// are the fault database's own (FmdbErrorCode.h) on every engine, so that callers see one
// numbering.
//
// Results: no codes. Every engine call throws SAException on failure; the exists lookups answer
// false only for a missing object, never for a failure. checkpoint(), rollbackOpenTransaction()
// and usable() never throw. std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_DATABASEENGINE_H
#define KORT_PLATFORM_FMDB_DATABASEENGINE_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/product/ProductRules.h"

namespace kORTfmdb {

// Values bound to a statement by parameter number (1-based); nullopt binds NULL. A statement
// writes parameter n as ":n" anywhere, or as the n-th "?".
using BoundValues = std::map<int, std::optional<std::string>>;

// One column of a result: its name, the declared type of the table column it comes from in the
// products' words ("nvarchar(64)", "int"; empty for an expression) and its NOT NULL.
struct ResultColumn {
    std::string name;
    std::string declaredType;
    bool required = false;
};

// The rows of one statement, read forward once.
class ResultRows {
  public:
    virtual ~ResultRows() = default;
    const std::vector<ResultColumn>& columns() const { return m_columns; }
    // Moves to the next row; false when there is none. Throws SAException.
    virtual bool next() = 0;
    // The value of a 0-based column of the current row as text; null for NULL.
    virtual const char* value(int column) const = 0;

  protected:
    std::vector<ResultColumn> m_columns;
};

// A column of a table the fault database creates itself.
struct NewColumn {
    std::string name;
    std::string type;  // in the products' words: "tinyint", "int", "varchar(32)", ...
    bool nullAllowed = true;
};

// Held by one who changes a table under the schema lock (so that no one else changes it
// meanwhile): while one is open on this thread, an engine may read a table's catalogue once and
// answer the statements that follow from what it read, kept in step with each change it carries
// out itself. Outside any scope every statement reads the catalogue afresh. Scopes nest; the
// outermost one decides.
class CatalogueScope {
  public:
    CatalogueScope();
    ~CatalogueScope();
    CatalogueScope(const CatalogueScope&) = delete;
    CatalogueScope& operator=(const CatalogueScope&) = delete;

    // The open scope of this thread, 0 outside any; every outermost scope has a new number.
    static unsigned long current() noexcept;

  private:
    unsigned long m_outer;
};

class EngineConnection {
  public:
    virtual ~EngineConnection() = default;

    // Runs one plain statement with its values bound. Returns its rows when it yields some
    // (not yet read), else null after running it.
    virtual std::unique_ptr<ResultRows> execute(const std::string& sql,
                                                const BoundValues& values) = 0;

    virtual bool tableExists(const TableName& table) = 0;
    // False also when the table does not exist.
    virtual bool columnExists(const TableName& table, const std::string& column) = 0;
    virtual bool indexExists(const TableName& table, const std::string& index) = 0;
    // Columns (in table order), indexes (by name) and constraints; throws "no such table".
    virtual TableSnapshot describeTable(const TableName& table) = 0;

    // `sql` is the statement in the fault database's own wording, as journaled; an engine that
    // speaks it runs it, another builds its own from the table and columns.
    virtual void createTable(const std::string& sql, const TableName& table,
                             const std::vector<NewColumn>& columns) = 0;
    virtual void createIndex(const std::string& sql, const TableName& table,
                             const std::string& index, const std::vector<std::string>& columns,
                             bool unique) = 0;
    virtual void dropTable(const std::string& sql, const TableName& table) = 0;

    // Carries out what the product rules decided for a product statement, with the effect it
    // has on the product; a failure changes nothing. A schema change waits for the locks it
    // needs without keeping other writers waiting for long, up to engineWaits::schemaWaitMs()
    // (EngineWaits.h) in all; then it fails with native code 5 (SQLITE_BUSY).
    virtual void carryOut(const ProductDecision& decision) = 0;

    // The stored values of `column` that a column declared `newType` (in the products' words)
    // could not hold, texts measured in `unit`: counted by the database in one statement, so
    // nothing is read into the client whatever the table's size. Throws.
    virtual UnfitValues countUnfitValues(const TableName& table, const std::string& column,
                                         const std::string& newType, TextUnit unit) = 0;

    // How long a statement waits for a lock another connection holds before it fails (schema
    // changes: see carryOut).
    virtual void setLockTimeOut(int milliseconds) = 0;
    // Makes what was written durable in the database alone as far as that needs no wait for
    // another client (no-op where that is always so); whether the database alone holds it all.
    virtual bool checkpoint() noexcept { return true; }
    // Rolls back a transaction its user left open, so that it cannot leak into the next
    // lease of the connection.
    virtual void rollbackOpenTransaction() noexcept = 0;
    // False once the connection is lost for good (the server went away): the pool then
    // closes it instead of lending it again.
    virtual bool usable() const noexcept { return true; }
};

}  // namespace kORTfmdb

#endif
