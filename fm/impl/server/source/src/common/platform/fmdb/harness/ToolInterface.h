// What the command-line tool (tools/alarmdef) uses of the fault database beside the library, in
// one place. The tool includes no other header of this stand-in, so that what it relies on is
// visible here; tests reach the pieces directly.
//
//   settings            the database file and client type a command line sets, the client type
//                       in force, and closing or forgetting the database (useDatabaseFile, ...);
//                       what a setting names and how it may be shown (DatabaseLocation)
//   StatementRecording  the journal of the statements the library sends during one command, and
//                       the dry run that journals schema changes instead of running them
//   catalogue           whether a table exists and its columns and indexes (describeTable), and
//                       a transaction of the tool's own for its queries (ToolTransaction)
//   schema lock         SchemaLock, which services take as well around a table's maintenance
//   product rules       table names (TableName), declared column types (DeclaredType), the
//                       client types (ClientType), the products' limits and names
//                       (ProductFacts) and statement forms (ProductStatement),
//                       which the tool shows and checks definitions against, and what a
//                       schema statement does to stored values (SchemaChangeKind)
//
// Results: the settings a bool (useDatabaseFile) or none, and they cannot fail. tableExists(),
// describeTable() and ToolTransaction throw SAException with the reason when the database
// cannot be reached (and in a FaultPlan's throw); tableExists() and describeTable() answer
// false only for a missing table (tableExists() as CFMDBTools::IsTableExist, also for a name
// that is no plain identifier). std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_TOOLINTERFACE_H
#define KORT_PLATFORM_FMDB_TOOLINTERFACE_H

#include <memory>
#include <string>
#include <vector>

#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SchemaLock.h"
#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "fmdb/harness/StatementJournal.h"
#include "fmdb/product/ClientType.h"
#include "fmdb/product/DeclaredType.h"
#include "fmdb/product/ProductFacts.h"
#include "fmdb/product/ProductStatement.h"
#include "fmdb/product/SchemaChangeKind.h"

namespace kORTfmdb {

// ---- settings ---------------------------------------------------------------------------------

// The database the library opens next: a file path (or a PostgreSQL URI). False (nothing
// changed) once the database is open; the path itself is checked only when it is opened.
bool useDatabaseFile(const std::string& path);
std::string databaseFile();
void useClientType(int clientType);
int clientType();
// Read-only: the database is opened for queries only, and never created.
void useReadOnly(bool readOnly);
// Closes the pool (the settings stay), or forgets every in-code setting as well.
void closeDatabase();
void resetDatabase();

// ---- journal and dry run ----------------------------------------------------------------------

// Records the statements sent to the fault database while it lives, from an empty journal; with
// dryRun, the statements that would change the schema are journaled and not run. Afterwards the
// dry-run switch is as before and the journal is empty again. A recording started inside another
// empties the journal too, so the outer one counts from there. The first recording installs the
// harness (HarnessHooks.h) for the rest of the process.
class StatementRecording {
  public:
    explicit StatementRecording(bool dryRun);
    ~StatementRecording();
    StatementRecording(const StatementRecording&) = delete;
    StatementRecording& operator=(const StatementRecording&) = delete;

    // The statements that changed (or, in a dry run, would change) the schema, in order.
    std::vector<JournalEntry> schemaChanges() const;

  private:
    bool m_previousDryRun;
};

// ---- catalogue --------------------------------------------------------------------------------

struct TableDescription {
    struct Column {
        std::string name;
        std::string type;  // as declared
        long size;         // as the client type in force reports it
        bool nullAllowed;
    };
    struct Index {
        std::string name;
        bool unique;
        std::vector<std::string> columns;
    };
    std::vector<Column> columns;
    std::vector<Index> indexes;
};

bool tableExists(const std::string& table);
// The table's columns and indexes, appended to `description` (pass it empty); false when
// there is no such table. The name goes to the database as a value only.
bool describeTable(const TableName& table, TableDescription* description);

// The stored values of the changed column that a column change (a ChangeColumn statement) would
// not keep: texts longer than the new length in the product's unit, values the new integer type
// cannot hold. Counted by the database in one statement, so nothing is read into the tool
// whatever the table's size. Throws SAException as describeTable().
long long countValuesAChangeLoses(const ProductStatement& change);

// A transaction of the tool's own on the fault database, opened on first use, for queries the
// library does not make. Construction opens the pool when it is not open and throws
// SAException when it cannot; connection() throws as FMAutoTransaction::getConn().
class ToolTransaction {
  public:
    ToolTransaction();
    SAPooledConnection connection() { return m_transaction.getConn(); }

  private:
    FMAutoTransaction m_transaction;
};

}  // namespace kORTfmdb

#endif
