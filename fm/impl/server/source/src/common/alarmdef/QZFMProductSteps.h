// The steps a schema change takes on each database product besides the change itself, and
// how it runs its statements: the product in use (the fault database's client type, asked
// afresh each time), the transaction log that Sybase empties before every ALTER, the default
// constraints that SQL Server binds to columns, and the report of a database exception.
// Internal (not installed); no state of its own.
#ifndef QZFM_ALARMDEF_QZFMPRODUCTSTEPS_H
#define QZFM_ALARMDEF_QZFMPRODUCTSTEPS_H

#include <string>

#include "fmdb/api/SQLAPI.h"

namespace qzfmProduct {

inline constexpr int kClientOracle = 2;
inline constexpr int kClientSqlServer = 3;

// The client type the fault database reports now.
int clientType();
// Sybase, and the product handled exactly like it.
bool isSybaseLike(int client);

// Runs one statement with the schema operations' lock wait; the fault database's result.
int executeStatement(const std::string& statement);

// The operations that truncate the transaction log before their ALTER statements.
enum class TruncatingOperation { AddField, UpdateField, DelField };

// Empties the transaction log of the database `dbName` (a plain identifier) for `operation`.
void truncateTransactionLog(TruncatingOperation operation, const std::string& dbName);

// Reports a database exception that ends `operation` on `table`.
void reportException(const char* operation, const std::string& table, const SAException& e);

// The default constraint bound to `column` of `table`, if the table has such a column: a new
// not-null column brings a default of its own, and the old one would otherwise be left over.
// 0 (constraint name or empty), or 33002 when there is no connection or the lookup throws.
long lookUpDefaultConstraint(
    const std::string& table, const std::string& column, std::string* constraint,
    const char* context = "QZFMAlarmFieldDBInterface::addFieldToTable get constrain fail");

// On SQL Server, drops the default constraint of `column` so that the column can be dropped.
// 0, or 33002 when the lookup or the constraint drop fails.
long dropDefaultConstraintBeforeColumnDrop(const char* operation, const std::string& table,
                                           const std::string& column);

}  // namespace qzfmProduct

#endif
