/*
 * Decides whether a table, column or index name may go into a statement. Table and column names
 * are checked for their form first and then for their length, index names for length alone. A
 * refusal writes an error trace with the operation's name and returns false.
 */
#include "QZFMStatementNames.h"

#include "QZFMClientTypes.h"
#include "QZFMPlatformEnv.h"
#include "QZFMProductSteps.h"
#include "QZFMText.h"
#include "QZFMTrace.h"

namespace qzfm {

namespace {

void traceInvalidIdentifier(const char* operation, const std::string& name) {
    QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldDBInterface::%s, invalid identifier: %s", operation,
               name.c_str());
}

const size_t kLongestOracleName = 30;
const size_t kLongestName = 128;

size_t longestName() {
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    // No installed environment and a reported length of 0 both count as unknown; the client type
    // then picks the limit.
    const size_t platform = env == nullptr ? 0 : env->longestName();
    if (platform > 0) return platform;
    return clientType() == kClientOracle ? kLongestOracleName : kLongestName;
}

// True when `name` (one identifier, or an owner or table part) fits the database.
bool checkLength(const char* operation, const std::string& name) {
    // The size is in bytes, and a name exactly at the limit passes.
    const size_t longest = longestName();
    if (name.size() <= longest) return true;
    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "QZFMAlarmFieldDBInterface::%s, name too long for the database (%zu bytes, at "
               "most %zu): %s",
               operation, name.size(), longest, name.c_str());
    return false;
}

}  // namespace

bool checkTableName(const char* operation, const std::string& table) {
    if (!qzfm::isPlainTableName(table)) {
        traceInvalidIdentifier(operation, table);
        return false;
    }
    const size_t dot = table.find('.');
    if (dot == std::string::npos) return checkLength(operation, table);
    // Owner and table are measured apart: APP.ALARMS counts as 3 and 6 bytes, not 10. An owner
    // that is too long ends the check.
    return checkLength(operation, table.substr(0, dot)) &&
           checkLength(operation, table.substr(dot + 1));
}

bool checkColumnName(const char* operation, const std::string& column) {
    if (!qzfm::isPlainIdentifier(column)) {
        traceInvalidIdentifier(operation, column);
        return false;
    }
    return checkLength(operation, column);
}

bool checkIndexName(const char* operation, const std::string& index) {
    return checkLength(operation, index);
}

}  // namespace qzfm
