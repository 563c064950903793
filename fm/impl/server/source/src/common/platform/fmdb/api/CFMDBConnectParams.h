// kORTfmdb::CFMDBConnectParams: how to reach one database of the fault-database library, as a
// value. For the alarm database on SQLite: the name "fmdb" (what product statements such as
// "dump transaction fmdb with truncate_only" call it) and the path of its file.
//
// Results: none; a plain value, nothing fails.
#ifndef KORT_PLATFORM_FMDB_CFMDBCONNECTPARAMS_H
#define KORT_PLATFORM_FMDB_CFMDBCONNECTPARAMS_H

#include <string>

namespace kORTfmdb {

class CFMDBConnectParams {
  public:
    CFMDBConnectParams() = default;
    CFMDBConnectParams(std::string dbName, std::string dbPath)
        : m_dbName(std::move(dbName)), m_dbPath(std::move(dbPath)) {}

    const std::string& getDBName() const { return m_dbName; }
    const std::string& getDBPath() const { return m_dbPath; }
    void setDBName(const std::string& name) { m_dbName = name; }
    void setDBPath(const std::string& path) { m_dbPath = path; }

  private:
    std::string m_dbName;
    std::string m_dbPath;
};

}  // namespace kORTfmdb

#endif
