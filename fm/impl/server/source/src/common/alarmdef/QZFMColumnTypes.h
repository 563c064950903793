// The column types of alarm fields: which column type a field type and length are stored in on
// each database product, the SQL word of a column type, and the column type of a data type code
// that the database reports for a result field. Internal (not installed); pure functions.
#ifndef QZFM_ALARMDEF_QZFMCOLUMNTYPES_H
#define QZFM_ALARMDEF_QZFMCOLUMNTYPES_H

#include <string>

#include "fmdb/api/SQLAPI.h"

namespace qzfm {

// The field types stored as integer columns, as text columns, and in extension slots.
bool isIntegerType(long type);
bool isTextType(long type);
bool isExtensionType(long type);

// Column type of a field type code and length on the client type `client` (SADBdt_Unknown when
// it cannot be stored).
SADBType::SADBdt_T columnTypeOf(long type, long length, int client);
// SQL type name of a column type code; empty when the code has none.
std::string sqlTypeName(SADBType::SADBdt_T code);
// Column type of a data type code that the database reports for a result field.
SADBType::SADBdt_T reportedColumnType(int dataTypeCode);

}  // namespace qzfm

#endif
