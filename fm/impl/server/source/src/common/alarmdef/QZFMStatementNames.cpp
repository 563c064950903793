#include "QZFMStatementNames.h"

#include "QZFMText.h"
#include "QZFMTrace.h"

namespace qzfm {

namespace {

void traceInvalidIdentifier(const char* operation, const std::string& name) {
    QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::%s, invalid identifier: %s", operation,
               name.c_str());
}

}  // namespace

bool checkTableName(const char* operation, const std::string& table) {
    if (qzfm::isPlainTableName(table)) return true;
    traceInvalidIdentifier(operation, table);
    return false;
}

bool checkColumnName(const char* operation, const std::string& column) {
    if (qzfm::isPlainIdentifier(column)) return true;
    traceInvalidIdentifier(operation, column);
    return false;
}

}  // namespace qzfm
