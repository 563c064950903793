#include "QZFMTableIndexes.h"

#include <ctime>

#include "QZFMAlarmFieldProp.h"
#include "QZFMPlatformEnv.h"
#include "QZFMText.h"
#include "QZFMTrace.h"

namespace qzfm {

namespace {

using qzfm::beginsWith;
using qzfm::equalsIgnoringCase;

// Tables whose "logId" and "listId" columns get fixed indexes.
const char* const kAlarmLogPrefix = "tbl_alm_log";
const char* const kEventLogPrefix = "tbl_event_log";
const char* const kCurrentAlarmPrefix = "tbl_cur_alm";
const char* const kAlarmListPrefix = "tbl_alm_list";

bool isBuiltInLogTable(const std::string& table) {
    return beginsWith(table, kAlarmLogPrefix) || beginsWith(table, kEventLogPrefix) ||
           beginsWith(table, kCurrentAlarmPrefix);
}

}  // namespace

void chooseIndex(const QZFMAlarmFieldProp& prop, const std::string& columnName,
                 const std::string& fieldName, const std::string& tableName, IndexList& unique,
                 IndexList& plain) {
    if (!prop.isDbIndex) return;
    QZFMAlarmFieldDBInterface::IndexEntry entry(1, columnName);
    // The log id gets a unique index on a built-in table whatever isDBUnique says, and none on any
    // other table.
    if (equalsIgnoringCase(fieldName, QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOG_ID)) {
        if (isBuiltInLogTable(tableName)) unique.push_back(entry);
    } else if (equalsIgnoringCase(fieldName, QZFMAlarmFieldProp::ALARM_FIELD_NAME_LIST_ID)) {
        // The same column is unique in an alarm list table but may repeat in the log tables, where
        // it gets a plain index.
        if (beginsWith(tableName, kAlarmListPrefix)) {
            unique.push_back(entry);
        } else if (isBuiltInLogTable(tableName)) {
            plain.push_back(entry);
        }
    } else if (prop.isDBUnique) {
        unique.push_back(entry);
    } else {
        plain.push_back(entry);
    }
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "getIndexFields::createTable, get index fieldname : %s",
                     fieldName.c_str());
}

std::string IndexNamer::next() {
    if (!m_generated) return "I_" + m_tableName + "_" + std::to_string(m_counter++);
    // The time stamp alone does not keep names apart: tables created within the same second
    // count from 0 alike, and index names are unique per schema, so a number whose name is
    // taken is skipped, when the platform can say which are taken.
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    std::string name;
    do {
        name = "ALMI_" + std::to_string(m_counter++) + "_" +
               std::to_string(static_cast<long long>(std::time(nullptr)));
    } while (env != nullptr && env->indexExists(m_tableName, name) == 1);
    QZFM_TRACE_FIXED(QZFM_LEVEL_DETAIL,
                     "QZFMAlarmFieldDBInterface::createIndexsForTable, index name:%s",
                     name.c_str());
    return name;
}

std::string fdnIndexName(const std::string& tableName, size_t requested) {
    // After three requests numbered 0 to 2 this gives number 3, so it follows on from the names
    // IndexNamer makes without the generated form.
    return "I_" + tableName + "_" + std::to_string(requested);
}

}  // namespace qzfm
