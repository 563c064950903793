/*
 * Maps a field's type and length to the database column type, a column type to its SQL word, and a
 * reported numeric type code back to a column type. The predicates sort field types by integer or
 * text and, separately, by extension or not; columnTypeOf builds on the first split. Nothing here
 * keeps state or traces: a value without a mapping yields SADBdt_Unknown or an empty string.
 */
#include "QZFMColumnTypes.h"

#include "QZFMAlarmFieldProp.h"
#include "QZFMClientTypes.h"
#include "QZFMProductSteps.h"

namespace qzfm {

bool isIntegerType(long type) {
    return type == QZFMAlarmFieldProp::TYPE_INTEGER || type == QZFMAlarmFieldProp::TYPE_INT_EXT;
}

bool isTextType(long type) {
    return type == QZFMAlarmFieldProp::TYPE_STRING || type == QZFMAlarmFieldProp::TYPE_STR_EXT;
}

bool isExtensionType(long type) {
    return type == QZFMAlarmFieldProp::TYPE_INT_EXT || type == QZFMAlarmFieldProp::TYPE_STR_EXT;
}

// Length selects the type for integers only: 4 gives Int, 3 or 8 gives Unknown. For text it is
// ignored, so the result carries no width.
SADBType::SADBdt_T columnTypeOf(long type, long length, int client) {
    if (isIntegerType(type)) {
        switch (length) {
            case 1:
                // Oracle has no TINYINT (ORA-00902); its SMALLINT holds every byte value.
                return client == qzfm::kClientOracle ? SADBType::SADBdt_SmallInt
                                                     : SADBType::SADBdt_TinyInt;
            case 2:
                return SADBType::SADBdt_SmallInt;
            case 4:
                return SADBType::SADBdt_Int;
            default:
                return SADBType::SADBdt_Unknown;
        }
    }
    if (isTextType(type)) {
        return client == qzfm::kClientSqlServer ? SADBType::SADBdt_NVarChar
                                                : SADBType::SADBdt_VarChar;
    }
    return SADBType::SADBdt_Unknown;
}

// Names every known type columnTypeOf returns, without a width; BigInt, which only
// reportedColumnType yields, gives an empty string.
std::string sqlTypeName(SADBType::SADBdt_T code) {
    switch (code) {
        case SADBType::SADBdt_TinyInt:
            return "tinyint";
        case SADBType::SADBdt_SmallInt:
            return "smallint";
        case SADBType::SADBdt_Int:
            return "int";
        case SADBType::SADBdt_VarChar:
            return "varchar";
        case SADBType::SADBdt_NVarChar:
            return "nvarchar";
        default:
            return std::string();
    }
}

// Codes 8 and 13 both become VarChar and none becomes NVarChar, so the result cannot tell those
// text types apart.
SADBType::SADBdt_T reportedColumnType(int dataTypeCode) {
    switch (dataTypeCode) {
        case 1:
            return SADBType::SADBdt_TinyInt;
        case 2:
            return SADBType::SADBdt_SmallInt;
        case 3:
            return SADBType::SADBdt_Int;
        case 5:
            return SADBType::SADBdt_BigInt;
        case 8:
        case 13:
            return SADBType::SADBdt_VarChar;
        default:
            return SADBType::SADBdt_Unknown;
    }
}

}  // namespace qzfm
