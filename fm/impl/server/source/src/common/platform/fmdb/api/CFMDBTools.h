// kORTfmdb::CFMDBTools: the schema and statement tools of the fault-database library. All
// static; each takes a pool connection for the call (opening the pool with CDBMaintain's Init() on
// first use) and gives it back before returning.
//
// Results: the int tools 33000 success, 33002 failure (or the code a FaultPlan chose); the
// exists queries a bool; showDBErrMsg has none. In the int tools an SAException of the pool or
// the engine is caught, traced at level 5 (unless quiet) and turned into the result. The
// exists queries answer false only when the thing is not there (or a FaultPlan's fail): a
// database they cannot reach or read throws SAException, since a false would be taken for
// "absent". Otherwise an SAException leaves a tool only when a FaultPlan plans a throw.
// std::bad_alloc passes to the caller.
//
// Names the tools write into SQL themselves (tables, columns, indexes) must be plain
// identifiers (see SqlIdentifier.h); anything else fails before a statement is built. Values
// always go as bound parameters. Table lookups ignore letter case, as the products do.
#ifndef KORT_PLATFORM_FMDB_CFMDBTOOLS_H
#define KORT_PLATFORM_FMDB_CFMDBTOOLS_H

#include <string>
#include <vector>

#include "fmdb/api/SQLAPI.h"

namespace kORTfmdb {

class CFMDBTools {
  public:
    // Runs one statement as the configured product would (see ProductStatement.h), waiting up
    // to busyTimeOutSeconds for a lock held elsewhere (<= 0: the default 5 s). A statement
    // that yields rows is run through and its rows dropped. quiet: do not trace a failure.
    static int ExecuteSQL(const SAString& statement, int busyTimeOutSeconds = 5,
                          bool quiet = false);

    // False also when the name is not a plain identifier; SAException when the lookup fails.
    static bool IsTableExist(const SAString& table);
    static bool isColumnExist(const SAString& table, const SAString& column);
    // True when the schema of `table` (its owner prefix, else the main one) holds an index
    // named `indexName`, letter case ignored; index names are unique per schema, whatever
    // table they index. False also when a name is not a plain identifier; SAException when the
    // lookup fails.
    static bool IsIndexExist(const SAString& table, const SAString& indexName);

    // Column types: 1 tinyint, 2 smallint, 3 int, 10 varchar(size), 11 nvarchar(size); any
    // other code, a text size below 1, a bad name or no column at all fails with nothing made.
    static int CreateTable(const SATableSchema& schema);
    static int DropTable(const SAString& table);
    // quiet: do not trace a failure.
    static int CreateIndex(const SAString& table, const SAString& indexName,
                           const std::vector<std::string>& columns, bool unique,
                           bool quiet = false);

    // Traces the error at level 5, module 16: "<context>: <ErrText> (code <native code>)".
    static void showDBErrMsg(const SAException& error, const char* context);

    // Replaces `names` with the table's column names in table order; on failure (no such
    // table, bad name) it is left empty.
    static int getFieldNameFromDB(const SAString& table, std::vector<std::string>& names);
};

}  // namespace kORTfmdb

#endif
