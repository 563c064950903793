#include "support/FmdbTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fmdb/CDBMaintain.h"
#include "fmdb/CFMThreadLimitSingle.h"
#include "fmdb/FaultPlan.h"
#include "fmdb/StatementJournal.h"

namespace alarmdef_test {

void resetFaultDatabase() {
    kORTfmdb::CDBMaintain::instance()->reset();
    kORTfmdb::FaultPlan::instance().clear();
    kORTfmdb::StatementJournal::instance().clear();
    kORTfmdb::StatementJournal::instance().setDryRun(false);
    kORTfmdb::CFMThreadLimitSingle::setLimit(kORTfmdb::CFMThreadLimitSingle::kDefaultLimit);
}

Rows queryRows(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    Rows result;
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
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

void executeSql(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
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

}  // namespace alarmdef_test
