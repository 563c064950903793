// The connection parameters of a database, a value holding its name.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_CFMDBCONNECTPARAMS_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_CFMDBCONNECTPARAMS_H

#include <string>

namespace kORTfmdb {

class CFMDBConnectParams {
  public:
    const std::string& getDBName() const;

  private:
    std::string m_dbName;
};

}  // namespace kORTfmdb

#endif
