#include "QZFMAlarmFieldPropManagerFactory.h"

#include <ace/Guard_T.h>
#include <ace/Thread_Mutex.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "CExtParaHolder.h"
#include "ExtDefaultSet.h"
#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMDefinitionFiles.h"
#include "QZFMExtLayout.h"
#include "QZFMExtSlots.h"
#include "QZFMFieldChecks.h"
#include "QZFMResultCodes.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"
#include "fmdb/api/CFMDBTools.h"
#include "os/KortOS.h"

namespace {

// The main definition file, open from the first build until CleanCfg(), and the lock that
// serialises every read through it. Made on first use and never destroyed, as every
// process-wide object of the library (QZFMProcessSlot.h lists them).
struct MainFile {
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter;
    ACE_Thread_Mutex mutex;
};

MainFile& mainFile() {
    static auto* file = new MainFile();  // never destroyed
    return *file;
}

using qzfmDefinitions::definitionDir;
using qzfmDefinitions::kFieldDefinePath;
using qzfmDefinitions::kTableDefPath;
using qzfmFieldChecks::hasRepeat;
using qzfmResult::kFailure;
using qzfmResult::kSuccess;

const char* const ALARM_LOG_TABLE = "tbl_alm_log";
const char* const EVENT_LOG_TABLE = "tbl_event_log";

// What the module files contribute to a build: their fields (the first file defining a name
// winning) and the groups those fields fill.
struct ModuleMerge {
    AlarmFieldPropGroupMsgMap& groups;
    std::map<std::string, std::unique_ptr<QZFMAlarmFieldProp>>& props;
    std::set<int32_t> usedGroups;
    int32_t highestGroup = 0;
};

// A module field's group: not negative, within the layout's reach, and the file's one group
// (a file may open with fields of group 0). False, traced, otherwise.
bool checkModuleGroup(const QZFMAlarmFieldProp& prop, int32_t& fileGroup) {
    if (prop.getGroup() < 0 || prop.getIndex() < 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group/index < 0");
        return false;
    }
    const int32_t group = static_cast<int32_t>(prop.getGroup());
    if (group > qzfmLayout::kMaxModuleGroup) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group=%d above %d, "
                   "fieldname:%s",
                   static_cast<int>(group), static_cast<int>(qzfmLayout::kMaxModuleGroup),
                   prop.getName().c_str());
        return false;
    }
    if (fileGroup == 0) fileGroup = group;
    if (group != fileGroup) {
        QZFM_TRACE(QZFM_LEVEL_LIFECYCLE,
                   "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group diff");
        return false;
    }
    return true;
}

// Reads one module file into `merge`. 33000 / 33002 (traced).
int mergeModuleFile(const std::string& path, kORTfm::ExtDefaultSet& defaults, ModuleMerge& merge) {
    QZFM_TRACE(QZFM_LEVEL_LIFECYCLE, "getQZFMAlarmFieldPropManagerMsg file name: %s", path.c_str());
    kORTcommon::ConfigAdapter adapter;
    if (adapter.init(path) != 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "getQZFMAlarmFieldPropManagerMsg, read config file %s fail!",
                   path.c_str());
        return kFailure;
    }
    std::vector<std::string> names;
    if (!qzfmFieldChecks::readFieldNames(&adapter, qzfmFieldChecks::kModuleFile, names))
        return kFailure;
    if (hasRepeat(names)) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, Field repeat! File path "
                   "is %s.",
                   path.c_str());
        return kFailure;
    }
    int32_t fileGroup = 0;
    for (const std::string& fieldName : names) {
        std::unique_ptr<QZFMAlarmFieldProp> prop = qzfmFieldChecks::readCheckedField(
            &adapter, fieldName, defaults, qzfmFieldChecks::kModuleFile);
        if (!prop || !checkModuleGroup(*prop, fileGroup)) return kFailure;
        // The earliest file in scan order wins; a later definition is dropped.
        if (merge.props.count(prop->getName()) != 0) continue;
        const int32_t group = static_cast<int32_t>(prop->getGroup());
        merge.usedGroups.insert(group);
        merge.highestGroup = std::max(merge.highestGroup, group);
        qzfmLayout::countModuleField(*prop, merge.groups);
        const std::string name = prop->getName();
        merge.props[name] = std::move(prop);
    }
    return kSuccess;
}

// Reads, checks and enters the main file's fields into `manager`, taking their slots. False
// (traced) at the first field that fails.
bool addMainFields(kORTcommon::ConfigAdapter* mainFile, const std::vector<std::string>& names,
                   kORTfm::ExtDefaultSet& defaults, qzfmLayout::ExtSlots& slots,
                   QZFMAlarmFieldPropManager& manager,
                   QZFMAlarmFieldPropManagerFactory::AppendInfoLimit& appendInfo) {
    // Handed to the manager together at the end, which enters thousands of records faster.
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> props;
    props.reserve(names.size());
    for (const std::string& name : names) {
        std::unique_ptr<QZFMAlarmFieldProp> prop =
            qzfmFieldChecks::readCheckedField(mainFile, name, defaults, qzfmFieldChecks::kMainFile);
        if (!prop || !slots.take(*prop)) return false;

        // A record keeps its length in 32 bits, so the limits take it as it is.
        const int32_t length = static_cast<int32_t>(prop->getLength());
        const std::string& fieldName = prop->getName();
        const bool isLocation = fieldName == QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOCATION;
        const bool isAppendInfo = fieldName == QZFMAlarmFieldProp::ALARM_FIELD_NAME_APPENDINFO;
        props.push_back(std::move(prop));
        if (isLocation) {
            manager.setAlmLocInfoLimit(length);
            QZFM_TRACE(QZFM_LEVEL_DETAIL,
                       "QZFMAlarmDefineModule::initAlarmClass, set Alarm Location Info max length "
                       "to %d",
                       static_cast<int>(length));
        } else if (isAppendInfo) {
            appendInfo.defined = true;
            appendInfo.length = length;
            QZFM_TRACE(QZFM_LEVEL_DETAIL,
                       "QZFMAlarmDefineModule::initAlarmClass, set Alarm AppendInfo Info max "
                       "length to %d",
                       static_cast<int>(length));
        }
    }
    manager.pushPropList(props);
    return true;
}

// Hands the module fields to `manager`, taking their slots after the main file's. False
// (traced) at the first field whose slot is refused.
bool addModuleFields(std::map<std::string, std::unique_ptr<QZFMAlarmFieldProp>>& props,
                     qzfmLayout::ExtSlots& slots, QZFMAlarmFieldPropManager& manager) {
    if (props.empty()) return true;
    QZFMAlarmFieldPropManager::PropMap references;
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> records;
    records.reserve(props.size());
    for (auto& entry : props) {
        if (!slots.take(*entry.second)) return false;
        references.emplace_hint(references.end(), entry.first, entry.second.get());
        records.push_back(std::move(entry.second));
    }
    manager.pushPropList(records);
    manager.pushMsgPropMap(std::move(references));
    return true;
}

// The column names of a table in the fault database, for a field log taken from the table.
bool readColumnNames(const std::string& tableName, std::vector<std::string>& names) {
    if (kORTfmdb::CFMDBTools::getFieldNameFromDB(SAString(tableName), names) == kSuccess)
        return true;
    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "QZFMAlarmFieldCfgReader CFMDBTools::getFieldNameFromDB failed!tableName [%s]",
               tableName.c_str());
    return false;
}

// Enters the fields `names` into `log` by field name, or by column name (`byColumn`, as a
// table reports them); false (traced) at the first name the installed manager does not know.
bool addLogFields(const std::vector<std::string>& names, bool byColumn, QZFMAlarmFieldLog& log) {
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    for (const std::string& name : names) {
        const QZFMAlarmFieldProp* prop =
            byColumn ? manager->getPropByDbName(name) : manager->getProp(name);
        if (prop == nullptr) {
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "XML Verify Error, unknown log field, fieldname=%s, tablename=%s",
                       name.c_str(), log.m_tableName.c_str());
            return false;
        }
        log.m_fieldNames.push_back(byColumn ? prop->getName() : name);
    }
    return true;
}

}  // namespace

QZFMAlarmFieldPropManagerFactory::~QZFMAlarmFieldPropManagerFactory() = default;

std::unique_ptr<kORTcommon::ConfigAdapter> QZFMAlarmFieldPropManagerFactory::readMainFile() {
    QZFM_TRACE(QZFM_LEVEL_LIFECYCLE, "QZFMAlarmFieldPropManagerFactory m_config inited");
    const std::string path = qzfmDefinitions::definitionFilePath(qzfmDefinitions::kMainFileName);
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter(new kORTcommon::ConfigAdapter());
    if (adapter->init(path) != 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "read config file %s fail!", path.c_str());
        return nullptr;
    }
    return adapter;
}

int QZFMAlarmFieldPropManagerFactory::InitCfg() {
    if (mainFile().adapter) return 0;
    // Kept only once open, so that the next caller after a failure starts afresh.
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter = readMainFile();
    if (!adapter) return 1;
    mainFile().adapter = std::move(adapter);
    return 0;
}

void QZFMAlarmFieldPropManagerFactory::replaceMainFile(
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter, const std::function<void()>& publish) {
    ACE_Guard<ACE_Thread_Mutex> guard(mainFile().mutex);
    mainFile().adapter.swap(adapter);
    publish();
    // The file before goes here, after the lock: nobody reads through it any more.
}

bool QZFMAlarmFieldPropManagerFactory::mainFileOpen() { return mainFile().adapter != nullptr; }

bool QZFMAlarmFieldPropManagerFactory::mainFileLockFree() {
    ACE_Thread_Mutex& mutex = mainFile().mutex;
    if (mutex.tryacquire() != 0) return false;
    mutex.release();
    return true;
}

void QZFMAlarmFieldPropManagerFactory::CleanCfg() {
    ACE_Guard<ACE_Thread_Mutex> guard(mainFile().mutex);
    if (!mainFile().adapter) return;
    QZFM_TRACE(QZFM_LEVEL_LIFECYCLE, "QZFMAlarmFieldPropManagerFactory m_config cleaned");
    mainFile().adapter.reset();
}

int QZFMAlarmFieldPropManagerFactory::getFilesInDir(std::vector<std::string>& allMduNames) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getFilesInDir");
    if (qzfmDefinitions::listModuleFiles(allMduNames) != kSuccess) return kFailure;
    QZFM_TRACE(QZFM_LEVEL_DETAIL,
               "QZFMAlarmFieldPropManagerFactory::getFilesInDir, allMduNames size: [%d]",
               static_cast<int>(allMduNames.size()));
    return kSuccess;
}

int QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManagerMsg(
    AlarmFieldPropGroupMsgMap& groupMap, ModulePropMap& propMap,
    std::vector<std::string>& allMduNames, kORTfm::ExtDefaultSet& defaults) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManagerMsg");
    allMduNames.clear();
    if (getFilesInDir(allMduNames) != kSuccess) {
        // No readable definition directory means no module files, not a failure.
        QZFM_TRACE(QZFM_LEVEL_ERROR, "getQZFMAlarmFieldPropManagerMsg getFilesInDir failed!");
        return kSuccess;
    }
    if (allMduNames.empty()) return kSuccess;

    const std::string prefix = definitionDir() + KORT_OS::PATH_SEPARATOR;
    ModuleMerge merge{groupMap, propMap, {}, 0};
    for (const std::string& fileName : allMduNames) {
        qzfmTrace::ErrorCollector::noteFile(fileName);
        if (mergeModuleFile(prefix + fileName, defaults, merge) != kSuccess) return kFailure;
    }

    QZFM_TRACE(QZFM_LEVEL_DETAIL,
               "getQZFMAlarmFieldPropManagerMsg pre AlarmFieldPropGroupMsgMap size: [%d]",
               static_cast<int>(groupMap.size()));
    // Module groups line up with the layout by position after the main file's groups 0 and 1,
    // so every group from 2 up to the highest needs an entry, empty where no field used it.
    for (int32_t g = 2; g <= merge.highestGroup; ++g) {
        if (merge.usedGroups.count(g) == 0) groupMap.emplace(g, tagAlarmFieldPropMsg{0, 0});
    }
    QZFM_TRACE(QZFM_LEVEL_DETAIL,
               "getQZFMAlarmFieldPropManagerMsg post AlarmFieldPropGroupMsgMap size: [%d,%d]",
               static_cast<int>(groupMap.size()), static_cast<int>(propMap.size()));
    return kSuccess;
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager() {
    // What the build would publish for the whole process, held back until it has succeeded.
    kORTfm::ExtDefaultSet defaults;
    AppendInfoLimit appendInfo;
    std::optional<ACE_Guard<ACE_Thread_Mutex>> guard;  // the main file's, from its first read on
    std::unique_ptr<QZFMAlarmFieldPropManager> manager(buildManager(
        [this, &guard]() -> kORTcommon::ConfigAdapter* {
            guard.emplace(mainFile().mutex);
            return InitCfg() == 0 ? mainFile().adapter.get() : nullptr;
        },
        defaults, appendInfo));
    if (!manager) return nullptr;
    // Last, so that nothing after it can fail: publishing the defaults is all or nothing.
    kORTfm::CExtParaHolder::instance()->publish(defaults);
    if (appendInfo.defined) QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(appendInfo.length);
    return manager.release();
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManagerFactory::buildManager(
    const std::function<kORTcommon::ConfigAdapter*()>& openMainFile,
    kORTfm::ExtDefaultSet& defaults, AppendInfoLimit& appendInfo) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager");
    AlarmFieldPropGroupMsgMap groupMap;
    ModulePropMap modulePropMap;
    std::vector<std::string> allMduNames;
    if (getQZFMAlarmFieldPropManagerMsg(groupMap, modulePropMap, allMduNames, defaults) !=
        kSuccess) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldPropManagerFactory getQZFMAlarmFieldPropManagerMsg failed!");
        return nullptr;
    }

    qzfmTrace::ErrorCollector::noteFile(qzfmDefinitions::kMainFileName);
    kORTcommon::ConfigAdapter* const mainAdapter = openMainFile();
    if (mainAdapter == nullptr) return nullptr;

    std::unique_ptr<QZFMAlarmFieldPropManager> manager(new QZFMAlarmFieldPropManager());
    manager->setMsgAllMduNames(allMduNames);
    qzfmLayout::ExtLayout layout;
    if (!qzfmLayout::readExtLayout(mainAdapter, groupMap, layout)) return nullptr;
    qzfmLayout::installExtLayout(layout, *manager);

    std::vector<std::string> names;
    if (!qzfmFieldChecks::readFieldNames(mainAdapter, qzfmFieldChecks::kMainFile, names))
        return nullptr;
    if (hasRepeat(names)) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, Field repeat!");
        return nullptr;
    }
    manager->reserve(names.size() + modulePropMap.size());
    qzfmLayout::ExtSlots slots(layout);
    if (!addMainFields(mainAdapter, names, defaults, slots, *manager, appendInfo) ||
        !addModuleFields(modulePropMap, slots, *manager) || !slots.checkContinuity())
        return nullptr;

    QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldPropManagerXMLFactory init successful");
    return manager.release();
}

int QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLogMsg(
    const std::string& tableName, std::vector<std::string>& fieldname_list) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLogMsg");
    fieldname_list.clear();
    std::vector<std::string> allMduNames;
    QZFMAlarmFieldPropManager::instance()->getMsgAllMduNames(allMduNames);
    if (allMduNames.empty()) {
        QZFM_TRACE(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg, m_allMduNames size == 0!");
        return kSuccess;
    }

    const std::string prefix = definitionDir() + KORT_OS::PATH_SEPARATOR;
    std::unordered_set<std::string> taken;
    for (const std::string& fileName : allMduNames) {
        const std::string path = prefix + fileName;
        QZFM_TRACE(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg file name: %s", path.c_str());
        kORTcommon::ConfigAdapter adapter;
        if (adapter.init(path) != 0) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "getConcreteAlarmFieldLogMsg, read config file %s fail!",
                       path.c_str());
            return kFailure;
        }
        // A module that stores nothing in this table is normal: its file adds nothing, and
        // the files after it still add theirs.
        if (!qzfmDefinitions::definesTable(adapter, tableName)) {
            QZFM_TRACE(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg, table %s not defined in %s",
                       tableName.c_str(), path.c_str());
            continue;
        }
        std::vector<std::string> names;
        if (QZFMAlarmFieldCfgReader::read_concrete_table(&adapter, kTableDefPath, tableName,
                                                         names) != 0) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "getConcreteAlarmFieldLogMsg read_concrete_table failed!");
            return kFailure;
        }
        for (const std::string& name : names)
            if (taken.insert(name).second) fieldname_list.push_back(name);
    }
    QZFM_TRACE(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg fieldname_list size: [%d]",
               static_cast<int>(fieldname_list.size()));
    return kSuccess;
}

QZFMAlarmFieldLog* QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLog(
    const std::string& tableName, bool anyTableName, bool fieldsFromDB) {
    const bool builtIn = tableName == ALARM_LOG_TABLE || tableName == EVENT_LOG_TABLE;
    if (!anyTableName && !builtIn) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "Unknown Product:%s, getConcreteAlarmFieldLog failed!",
                   tableName.c_str());
        return nullptr;
    }

    ACE_Guard<ACE_Thread_Mutex> guard(mainFile().mutex);
    if (InitCfg() != 0) return nullptr;

    std::unique_ptr<QZFMAlarmFieldLog> log(new (std::nothrow) QZFMAlarmFieldLog());
    if (!log) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLog,"
                   "ptr_QZFMAlarmFieldLog is NULL");
        return nullptr;
    }
    log->m_tableName = tableName;

    const bool fromDB = builtIn && fieldsFromDB;
    std::vector<std::string> names;
    if (fromDB) {
        if (!readColumnNames(tableName, names)) return nullptr;
    } else {
        if (QZFMAlarmFieldCfgReader::read_concrete_table(mainFile().adapter.get(), kTableDefPath,
                                                         tableName, names) != 0) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldCfgReader read_concrete_table failed!");
            return nullptr;
        }
        // Module contributions are optional: what was gathered before a failure still counts.
        std::vector<std::string> moduleNames;
        if (getConcreteAlarmFieldLogMsg(tableName, moduleNames) != kSuccess)
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "QZFMAlarmFieldCfgReader getConcreteAlarmFieldLogMsg failed!continue");
        names.insert(names.end(), moduleNames.begin(), moduleNames.end());
    }

    if (hasRepeat(names)) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, log field repeat, the table name is %s",
                   tableName.c_str());
        return nullptr;
    }

    if (!addLogFields(names, fromDB, *log)) return nullptr;

    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "QZFMAlarmFieldPropManagerXMLFactory getConcreteAlarmFieldLog successful");
    return log.release();
}
