// The names a schema operation writes into its statement texts: each must be a plain identifier
// (qzfm::isPlainIdentifier; a table name may carry an owner) before any statement is built.
// A refused name is traced with the operation that refused it. Internal (not installed).
#ifndef QZFM_ALARMDEF_QZFMSTATEMENTNAMES_H
#define QZFM_ALARMDEF_QZFMSTATEMENTNAMES_H

#include <string>

namespace qzfm {

bool checkTableName(const char* operation, const std::string& table);
bool checkColumnName(const char* operation, const std::string& column);

}  // namespace qzfm

#endif
