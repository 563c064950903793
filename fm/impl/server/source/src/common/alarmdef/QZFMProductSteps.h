// The steps a schema change takes on each database product besides the change itself, and
// how it runs its statements: the product in use (the fault database's client type, asked
// afresh each time), the transaction log that Sybase empties before every ALTER, the default
// constraints that SQL Server binds to columns, and the report of a database exception.
// Internal (not installed); no state of its own.
#ifndef QZFM_ALARMDEF_QZFMPRODUCTSTEPS_H
#define QZFM_ALARMDEF_QZFMPRODUCTSTEPS_H

#include <string>

#include "QZFMSchemaStatus.h"
#include "QZFMTrace.h"
#include "fmdb/api/SQLAPI.h"

struct QZFMAlarmFieldProp;

namespace qzfm {

// The client type the fault database reports now (fmdb/product/ClientType.h names them).
int clientType();

// Runs one statement with the schema operations' lock wait; the fault database's result, which
// the caller traces or makes a SchemaStatus of.
int executeStatement(const std::string& statement);

// The operations that truncate the transaction log before their ALTER statements.
enum class TruncatingOperation { AddField, UpdateField, DelField };

// Empties the transaction log of the database `dbName` (a plain identifier) for `operation`.
void truncateTransactionLog(TruncatingOperation operation, const std::string& dbName);

// Reports a database exception that ends `operation` on `table`.
void reportException(const char* operation, const std::string& table, const SAException& e);

// The default constraint bound to `column` of `table`, if the table has such a column: a new
// not-null column brings a default of its own, and the old one would otherwise be left over.
// ok (constraint name or empty), or unavailable when there is no connection or the lookup
// throws.
SchemaStatus lookUpDefaultConstraint(
    const std::string& table, const std::string& column, std::string* constraint,
    const char* context =
        QZFM_FIXED_TEXT("QZFMAlarmFieldDBInterface::addFieldToTable get constrain fail"));

// The statement that changes the column of `field` to its type `typeName` ("varchar",
// "smallint", ...) on `client`: " modify " on Oracle and Sybase, " alter column " elsewhere; the
// column always accepts NULL afterwards, so that stored NULLs never make the change fail (a
// stored value that the new type cannot hold still does).
std::string columnChangeStatement(const std::string& table, const QZFMAlarmFieldProp& field,
                                  const std::string& typeName, int client);

// The statement that drops `column` of `table` on `client` ("alter table T drop column C", on
// Sybase "drop C"). SQL Server keeps a column's default as a named constraint and refuses to
// drop the column while it exists (a not-null column this library added has one): the
// constraint goes in the same statement ("drop constraint DF, column C"), so that a drop the
// server refuses for another reason leaves the column with its default. ok; unavailable when
// the lookup fails, refused when the constraint's name cannot be written into a statement.
SchemaStatus columnDropStatement(const char* operation, const std::string& table,
                                 const std::string& column, int client, std::string* statement);

}  // namespace qzfm

#endif
