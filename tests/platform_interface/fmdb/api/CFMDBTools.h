// The fault database's statements and catalogue questions.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_CFMDBTOOLS_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_CFMDBTOOLS_H

#include <string>
#include <vector>

#include "fmdb/api/SQLAPI.h"

namespace kORTfmdb {

// Works through static calls that take no connection, so a caller names just the statement, table
// or schema; SAString converts implicitly from C strings and std::string.
class CFMDBTools {
  public:
    // The busy timeout is in seconds, while FMAutoTransaction takes milliseconds: five seconds is
    // 5 here and 5000 there.
    static int ExecuteSQL(const SAString& statement, int busyTimeOutSeconds, bool quiet);
    static bool IsTableExist(const SAString& table);
    static bool isColumnExist(const SAString& table, const SAString& column);
    static int CreateTable(const SATableSchema& schema);
    static int DropTable(const SAString& table);
    static int CreateIndex(const SAString& table, const SAString& indexName,
                           const std::vector<std::string>& columns, bool unique, bool quiet);
    static void showDBErrMsg(const SAException& error, const char* context);
    static int getFieldNameFromDB(const SAString& table, std::vector<std::string>& names);
};

}  // namespace kORTfmdb

#endif
