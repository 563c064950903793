// The names a schema operation writes into its statement texts: each must be a plain identifier
// (qzfm::isPlainIdentifier; a table name may carry an owner) and no longer than the
// configured database keeps a name, before any statement is built, so that no server cuts a
// name and two names never become one. The limit is the platform's when its interface knows
// the database (QZFMPlatformEnv::longestName, e.g. PostgreSQL's 63 bytes), else the product's:
// 30 bytes on Oracle (before 12.2), 128 on the others (SQL Server's; the 128 every product
// keeps). A refused name is traced with the operation that refused it. Internal (not
// installed).
#ifndef QZFM_ALARMDEF_QZFMSTATEMENTNAMES_H
#define QZFM_ALARMDEF_QZFMSTATEMENTNAMES_H

#include <string>

namespace qzfm {

bool checkTableName(const char* operation, const std::string& table);
bool checkColumnName(const char* operation, const std::string& column);
// An index name the operation makes (a plain identifier by construction): its length only.
bool checkIndexName(const char* operation, const std::string& index);

}  // namespace qzfm

#endif
