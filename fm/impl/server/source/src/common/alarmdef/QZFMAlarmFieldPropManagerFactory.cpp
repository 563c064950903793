#include "QZFMAlarmFieldPropManagerFactory.h"

#include <ace/Guard_T.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "CExtParaHolder.h"
#include "ExtDefaultSet.h"
#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMResultCodes.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"
#include "fmdb/CFMDBTools.h"
#include "os/KortGetenv.h"
#include "os/KortOS.h"

std::unique_ptr<kORTcommon::ConfigAdapter> QZFMAlarmFieldPropManagerFactory::m_config;
ACE_Thread_Mutex QZFMAlarmFieldPropManagerFactory::m_configMutex;

namespace {

using qzfmResult::kFailure;
using qzfmResult::kSuccess;

const char* const FIELD_DEFINE_PATH = "AlarmFieldDef/FieldDefine";
const char* const TABLE_DEF_PATH = "AlarmFieldDef/TableDef";
const char* const MAIN_FILE_NAME = "dornsvc_alarm_define.xml";
const char* const MODULE_FILE_SUFFIX = "_alarm_define_ext.xml";
const char* const ALARM_LOG_TABLE = "tbl_alm_log";
const char* const EVENT_LOG_TABLE = "tbl_event_log";
const char* const OS_ENCODING = "UTF-8";

// Module groups are appended to the layout one by one, gaps included, so a group number is
// also a count of groups to create. Beyond this a stray digit would exhaust memory.
const int32_t MAX_MODULE_GROUP = 65535;
// Upper bounds of one kind's published layout (groups, and parameters over all groups): the
// alarm record class allocates every parameter of the layout in every record.
const long MAX_LAYOUT_GROUPS = 65536;
const long MAX_LAYOUT_PARAMS = 1L << 22;

// A module group's parameter count as it grows by one per field or stretches to a field's
// index: held at the 32-bit maximum instead of overflowing (such a count is then refused as a
// layout too large).
int32_t groupCountOf(int64_t count) {
    return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// $KORT_ROOT/common/alarm/conf, without a trailing separator.
std::string definitionDir() {
    std::string dir = kORTCommonUtils::kORTgetenv("KORT_ROOT");
    for (const char* part : {"common", "alarm", "conf"}) {
        dir += KORT_OS::PATH_SEPARATOR;
        dir += part;
    }
    return dir;
}

std::string definitionFilePath(const std::string& fileName) {
    return definitionDir() + KORT_OS::PATH_SEPARATOR + fileName;
}

bool isDirectory(const KORT_OS::stat_t& status) { return (status.st_mode & 0xF000) == 0x4000; }

bool isModuleFileName(const std::string& name) {
    static const std::string suffix(MODULE_FILE_SUFFIX);
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// True when a name occurs twice (compared as bytes). The set only views the names: a
// definition file may hold tens of thousands.
bool hasRepeat(const std::vector<std::string>& names) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (const std::string& name : names)
        if (!seen.insert(name).second) return true;
    return false;
}

// True when the file has an element for the table under its table definitions.
bool definesTable(kORTcommon::ConfigAdapter& adapter, const std::string& tableName) {
    std::vector<std::string> tables;
    if (adapter.getSysParamGroups(TABLE_DEF_PATH, tables) != 0) return false;  // no TableDef
    return std::find(tables.begin(), tables.end(), tableName) != tables.end();
}

// The reader's counts as the manager keeps them; the caller has checked the layout limits.
QZFMAlarmFieldPropManager::CountList toCountList(const std::vector<long>& counts) {
    QZFMAlarmFieldPropManager::CountList list;
    list.reserve(counts.size());
    for (long count : counts) list.push_back(static_cast<int32_t>(count));
    return list;
}

bool isIntegerWidth(long length) { return length == 1 || length == 2 || length == 4; }

// An open directory of the OS layer, closed when the object goes.
class DirHandle {
  public:
    explicit DirHandle(const std::string& path)
        : m_dir(KORT_OS::opendir(path.c_str(), OS_ENCODING)) {}
    ~DirHandle() {
        if (m_dir != nullptr) KORT_OS::closedir(m_dir);
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;

    KORT_OS::DIR_t* get() const { return m_dir; }

  private:
    KORT_OS::DIR_t* m_dir;
};

// The accepted slots of one kind of extension field (IntExt or StrExt) against that kind's
// layout: each slot must lie inside the layout and be taken once. Counting the slots of each
// group afterwards shows groups declared larger or smaller than their fields.
class ExtSlots {
  public:
    ExtSlots(bool isInt, long groupCount, const std::vector<long>& counts)
        : m_isInt(isInt),
          m_kind(isInt ? "IntExt" : "StrExt"),
          m_groupCount(groupCount),
          m_counts(counts),
          m_taken(counts.size()),
          m_used(counts.size(), 0) {}

    // Takes the slot of `prop`; false, with the finding traced, when it is outside the layout
    // or already taken.
    bool take(const QZFMAlarmFieldProp& prop) {
        const int group = static_cast<int>(prop.getGroup());
        const int index = static_cast<int>(prop.getIndex());
        if (group < 0 || group >= m_groupCount || static_cast<size_t>(group) >= m_counts.size()) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, %s group=%d", m_kind, group);
            return false;
        }
        if (index < 0 || index >= m_counts[group]) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, %s group=%d, index=%d", m_kind, group,
                       index);
            return false;
        }
        // A group's flags are made when its first slot is taken, at the group's declared size.
        std::vector<bool>& taken = m_taken[group];
        if (taken.empty()) taken.resize(static_cast<size_t>(m_counts[group]), false);
        if (taken[index]) {
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "XML Verify Error, %s group and index repeat, group=%d, index=%d", m_kind,
                       group, index);
            return false;
        }
        taken[index] = true;
        ++m_used[group];
        return true;
    }

    // Compares each group's declared count with the number of slots taken in it. A group
    // with fewer fields than declared is only reported; one with more fails.
    bool checkContinuity() const {
        for (size_t j = 0; j < m_counts.size(); ++j) {
            const int declared = static_cast<int>(m_counts[j]);
            const int fact = static_cast<int>(m_used[j]);
            if (declared != fact) {
                if (m_isInt)
                    QZFM_TRACE(QZFM_LEVEL_ERROR,
                               "XML Verify info, IntExt index is not continuing , pre=%d, fact=%d",
                               declared, fact);
                else
                    QZFM_TRACE(QZFM_LEVEL_ERROR,
                               "XML Verify Error, StrExt index is not continuing, pre=%d, fact=%d",
                               declared, fact);
            }
            if (declared < fact) {
                QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, %s count dismatch, pre=%d, fact=%d",
                           m_kind, declared, fact);
                return false;
            }
        }
        return true;
    }

  private:
    const bool m_isInt;
    const char* const m_kind;
    const long m_groupCount;
    const std::vector<long>& m_counts;
    // Per group, one flag per slot (the layout's size is bounded before slots are taken),
    // and how many are set.
    std::vector<std::vector<bool>> m_taken;
    std::vector<long> m_used;
};

// The slot checks of an extension field; other types have no slot.
bool takeSlot(const QZFMAlarmFieldProp& prop, ExtSlots& intSlots, ExtSlots& strSlots) {
    if (prop.getType() == QZFMAlarmFieldProp::TYPE_INT_EXT) return intSlots.take(prop);
    if (prop.getType() == QZFMAlarmFieldProp::TYPE_STR_EXT) return strSlots.take(prop);
    return true;
}

// False, traced, when a kind's layout is beyond what an alarm record can be built with.
bool layoutWithinLimits(const char* kind, long groupCount, const std::vector<long>& counts) {
    long params = 0;
    for (long count : counts) params += std::max(count, 0L);
    if (groupCount <= MAX_LAYOUT_GROUPS && params <= MAX_LAYOUT_PARAMS) return true;
    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "XML Verify Error, %s layout too large, groups=%ld, parameters=%ld, limits=%ld/%ld",
               kind, groupCount, params, MAX_LAYOUT_GROUPS, MAX_LAYOUT_PARAMS);
    return false;
}

}  // namespace

QZFMAlarmFieldPropManagerFactory::~QZFMAlarmFieldPropManagerFactory() = default;

int QZFMAlarmFieldPropManagerFactory::InitCfg() {
    if (m_config) return 0;
    QZFM_TRACE(QZFM_LEVEL_LIFECYCLE, "QZFMAlarmFieldPropManagerFactory m_config inited");
    const std::string path = definitionFilePath(MAIN_FILE_NAME);
    // Kept only once open, so that the next caller after a failure starts afresh.
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter(new kORTcommon::ConfigAdapter());
    if (adapter->init(path) != 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "read config file %s fail!", path.c_str());
        return 1;
    }
    m_config = std::move(adapter);
    return 0;
}

void QZFMAlarmFieldPropManagerFactory::CleanCfg() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_configMutex);
    if (!m_config) return;
    QZFM_TRACE(QZFM_LEVEL_LIFECYCLE, "QZFMAlarmFieldPropManagerFactory m_config cleaned");
    m_config.reset();
}

int QZFMAlarmFieldPropManagerFactory::getFilesInDir(std::vector<std::string>& allMduNames) {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getFilesInDir");
    const std::string dir = definitionDir();
    KORT_OS::stat_t status;
    if (KORT_OS::stat(dir.c_str(), &status, OS_ENCODING) < 0) {
        QZFM_TRACE(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmFieldPropManagerFactory::getFilesInDir, fail to execute stat, file: [%s]",
            dir.c_str());
        return kFailure;
    }
    if (!isDirectory(status)) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldPropManagerFactory::getFilesInDir, not a directory: [%s]",
                   dir.c_str());
        return kFailure;
    }
    DirHandle handle(dir);
    if (handle.get() == nullptr) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldPropManagerFactory::getFilesInDir, Fail to open dir: [%s]",
                   dir.c_str());
        return kFailure;
    }
    std::string prefix = dir;
    if (prefix.empty() || (prefix.back() != '\\' && prefix.back() != '/'))
        prefix += KORT_OS::PATH_SEPARATOR;

    allMduNames.clear();
    KORT_OS::dirent_t entry;
    KORT_OS::dirent_t* result = nullptr;
    int rc = KORT_OS::readdir_r(handle.get(), &entry, &result, OS_ENCODING);
    while (true) {
        // An error is reported also when it ends the scan without an entry.
        if (rc != 0)
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "QZFMAlarmFieldPropManagerFactory::getFilesInDir, readdir_r Fail");
        if (result == nullptr) break;
        const std::string name(result->d_name);
        KORT_OS::stat_t entryStatus;
        if (KORT_OS::stat((prefix + name).c_str(), &entryStatus, OS_ENCODING) >= 0 &&
            !isDirectory(entryStatus) && isModuleFileName(name))
            allMduNames.push_back(name);
        rc = KORT_OS::readdir_r(handle.get(), &entry, &result, OS_ENCODING);
    }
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
    std::set<int32_t> usedGroups;
    int32_t highestGroup = 0;
    for (const std::string& fileName : allMduNames) {
        const std::string path = prefix + fileName;
        QZFM_TRACE(QZFM_LEVEL_LIFECYCLE, "getQZFMAlarmFieldPropManagerMsg file name: %s",
                   path.c_str());
        kORTcommon::ConfigAdapter adapter;
        if (adapter.init(path) != 0) {
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "getQZFMAlarmFieldPropManagerMsg, read config file %s fail!", path.c_str());
            return kFailure;
        }
        std::vector<std::string> names;
        if (QZFMAlarmFieldCfgReader::read_all_node(&adapter, FIELD_DEFINE_PATH, names) != 0) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "getQZFMAlarmFieldPropManagerMsg read_all_node failed!");
            return kFailure;
        }
        if (hasRepeat(names)) {
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, Field repeat! File path "
                       "is %s.",
                       path.c_str());
            return kFailure;
        }

        int32_t fileGroup = 0;
        for (const std::string& fieldName : names) {
            std::unique_ptr<QZFMAlarmFieldProp> prop(new QZFMAlarmFieldProp());
            QZFMAlarmFieldProp* filled = prop.get();
            if (QZFMAlarmFieldCfgReader::read_field_attr(&adapter, FIELD_DEFINE_PATH, fieldName,
                                                         filled, defaults) != 0) {
                QZFM_TRACE(QZFM_LEVEL_ERROR,
                           "getQZFMAlarmFieldPropManagerMsg read_field_attr failed!");
                return kFailure;
            }
            if (prop->getType() == QZFMAlarmFieldProp::TYPE_UNKNOWN) {
                QZFM_TRACE(QZFM_LEVEL_ERROR,
                           "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, unknown type");
                return kFailure;
            }
            if (prop->getType() == QZFMAlarmFieldProp::TYPE_INTEGER &&
                !isIntegerWidth(prop->getLength())) {
                QZFM_TRACE(QZFM_LEVEL_ERROR,
                           "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, type error, "
                           "fieldname:%s, length=%d",
                           prop->getName().c_str(), static_cast<int>(prop->getLength()));
                return kFailure;
            }
            if (prop->getGroup() < 0 || prop->getIndex() < 0) {
                QZFM_TRACE(QZFM_LEVEL_ERROR,
                           "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group/index < 0");
                return kFailure;
            }
            const int32_t group = static_cast<int32_t>(prop->getGroup());
            if (group > MAX_MODULE_GROUP) {
                QZFM_TRACE(QZFM_LEVEL_ERROR,
                           "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group=%d above %d, "
                           "fieldname:%s",
                           static_cast<int>(group), static_cast<int>(MAX_MODULE_GROUP),
                           prop->getName().c_str());
                return kFailure;
            }
            // A file may open with fields of group 0; after that one group throughout.
            if (fileGroup == 0) fileGroup = group;
            if (group != fileGroup) {
                QZFM_TRACE(QZFM_LEVEL_LIFECYCLE,
                           "getQZFMAlarmFieldPropManagerMsg, XML Verify Error, group diff");
                return kFailure;
            }
            // The earliest file in scan order wins; a later definition is dropped.
            if (propMap.count(prop->getName()) != 0) continue;
            usedGroups.insert(group);
            highestGroup = std::max(highestGroup, group);
            insertAlarmFieldProp(std::move(prop), groupMap, propMap);
        }
    }

    QZFM_TRACE(QZFM_LEVEL_DETAIL,
               "getQZFMAlarmFieldPropManagerMsg pre AlarmFieldPropGroupMsgMap size: [%d]",
               static_cast<int>(groupMap.size()));
    // Module groups line up with the layout by position after the main file's groups 0 and 1,
    // so every group from 2 up to the highest needs an entry, empty where no field used it.
    for (int32_t g = 2; g <= highestGroup; ++g) {
        if (usedGroups.count(g) == 0) groupMap.emplace(g, tagAlarmFieldPropMsg{0, 0});
    }
    QZFM_TRACE(QZFM_LEVEL_DETAIL,
               "getQZFMAlarmFieldPropManagerMsg post AlarmFieldPropGroupMsgMap size: [%d,%d]",
               static_cast<int>(groupMap.size()), static_cast<int>(propMap.size()));
    return kSuccess;
}

void QZFMAlarmFieldPropManagerFactory::insertAlarmFieldProp(
    std::unique_ptr<QZFMAlarmFieldProp> prop, AlarmFieldPropGroupMsgMap& groupMap,
    ModulePropMap& propMap) {
    const bool isInt = prop->getType() == QZFMAlarmFieldProp::TYPE_INT_EXT;
    const bool isStr = prop->getType() == QZFMAlarmFieldProp::TYPE_STR_EXT;
    const int32_t index = static_cast<int32_t>(prop->getIndex());
    AlarmFieldPropGroupMsgMap::iterator it = groupMap.find(static_cast<int32_t>(prop->getGroup()));
    if (it == groupMap.end()) {
        // The first field of a group counts one, whatever its index.
        groupMap.emplace(static_cast<int32_t>(prop->getGroup()),
                         tagAlarmFieldPropMsg{isInt ? 1 : 0, isStr ? 1 : 0});
    } else if (isInt) {
        tagAlarmFieldPropMsg& counts = it->second;
        counts.m_siIntCount = groupCountOf(int64_t{counts.m_siIntCount} + 1);
        if (index > counts.m_siIntCount - 1) {
            QZFM_TRACE(QZFM_LEVEL_DETAIL,
                       "QZFMAlarmFieldPropManagerFactory::insertAlarmFieldProp int index "
                       "extend,CurIdx:%d, CurCnt:%d",
                       static_cast<int>(index), static_cast<int>(counts.m_siIntCount));
            counts.m_siIntCount = groupCountOf(int64_t{index} + 1);
        }
    } else if (isStr) {
        tagAlarmFieldPropMsg& counts = it->second;
        counts.m_siStrCount = groupCountOf(int64_t{counts.m_siStrCount} + 1);
        if (index > counts.m_siStrCount - 1) {
            QZFM_TRACE(QZFM_LEVEL_DETAIL,
                       "QZFMAlarmFieldPropManagerFactory::insertAlarmFieldProp str index "
                       "extend,CurIdx:%d, CurCnt:%d",
                       static_cast<int>(index), static_cast<int>(counts.m_siStrCount));
            counts.m_siStrCount = groupCountOf(int64_t{index} + 1);
        }
    }
    const std::string name = prop->getName();
    propMap[name] = std::move(prop);
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager() {
    QZFM_FUNC_TRACE("QZFMAlarmFieldPropManagerFactory::getQZFMAlarmFieldPropManager");
    AlarmFieldPropGroupMsgMap groupMap;
    ModulePropMap modulePropMap;
    std::vector<std::string> allMduNames;
    // What the build would publish for the whole process, held back until it has succeeded.
    kORTfm::ExtDefaultSet defaults;
    bool hasAppendInfo = false;  // the limit stays unless the main file defines the field
    int32_t appendInfoLimit = 0;
    if (getQZFMAlarmFieldPropManagerMsg(groupMap, modulePropMap, allMduNames, defaults) !=
        kSuccess) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldPropManagerFactory getQZFMAlarmFieldPropManagerMsg failed!");
        return nullptr;
    }

    ACE_Guard<ACE_Thread_Mutex> guard(m_configMutex);
    if (InitCfg() != 0) return nullptr;

    std::unique_ptr<QZFMAlarmFieldPropManager> manager(new QZFMAlarmFieldPropManager());
    manager->setMsgAllMduNames(allMduNames);

    long intGroupCount = 0;
    long strGroupCount = 0;
    std::vector<long> intCounts;
    std::vector<long> strCounts;
    if (QZFMAlarmFieldCfgReader::read_extend_field_count(
            m_config.get(), intGroupCount, strGroupCount, intCounts, strCounts) != 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmFieldPropManagerFactory read_extend_field_count failed!");
        return nullptr;
    }
    if (!groupMap.empty()) {
        // Every module group adds one IntExt and one StrExt group, either possibly empty.
        intGroupCount += static_cast<long>(groupMap.size());
        strGroupCount += static_cast<long>(groupMap.size());
        for (const auto& entry : groupMap) {
            QZFM_TRACE(QZFM_LEVEL_DETAIL,
                       "QZFMAlarmFieldPropManagerFactory m_siIntCount [%d], m_siStrCount [%d]",
                       static_cast<int>(entry.second.m_siIntCount),
                       static_cast<int>(entry.second.m_siStrCount));
            intCounts.push_back(entry.second.m_siIntCount);
            strCounts.push_back(entry.second.m_siStrCount);
        }
    }
    if (intGroupCount != static_cast<long>(intCounts.size()) ||
        strGroupCount != static_cast<long>(strCounts.size())) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, head count setting error");
        return nullptr;
    }
    if (!layoutWithinLimits("IntExt", intGroupCount, intCounts) ||
        !layoutWithinLimits("StrExt", strGroupCount, strCounts))
        return nullptr;
    // Within the layout limits every count fits the manager's 32-bit numbers.
    manager->intExtGroupCount(static_cast<int32_t>(intGroupCount));
    manager->strExtGroupCount(static_cast<int32_t>(strGroupCount));
    manager->intExtSubGroupCountList(toCountList(intCounts));
    manager->strExtSubGroupCountList(toCountList(strCounts));

    std::vector<std::string> names;
    if (QZFMAlarmFieldCfgReader::read_all_node(m_config.get(), FIELD_DEFINE_PATH, names) != 0) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldCfgReaderSingleton read_all_node failed!");
        return nullptr;
    }
    if (hasRepeat(names)) {
        QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, Field repeat!");
        return nullptr;
    }

    manager->reserve(names.size() + modulePropMap.size());
    ExtSlots intSlots(true, intGroupCount, intCounts);
    ExtSlots strSlots(false, strGroupCount, strCounts);
    for (const std::string& name : names) {
        std::unique_ptr<QZFMAlarmFieldProp> prop(new QZFMAlarmFieldProp());
        QZFMAlarmFieldProp* filled = prop.get();
        if (QZFMAlarmFieldCfgReader::read_field_attr(m_config.get(), FIELD_DEFINE_PATH, name,
                                                     filled, defaults) != 0) {
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "QZFMAlarmFieldCfgReaderSingleton read_field_attr failed!");
            return nullptr;
        }
        if (prop->getType() == QZFMAlarmFieldProp::TYPE_UNKNOWN) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, unknown type");
            return nullptr;
        }
        if (prop->getType() == QZFMAlarmFieldProp::TYPE_INTEGER &&
            !isIntegerWidth(prop->getLength())) {
            QZFM_TRACE(QZFM_LEVEL_ERROR, "XML Verify Error, type error, fieldname:%s, length=%d",
                       prop->getName().c_str(), static_cast<int>(prop->getLength()));
            return nullptr;
        }
        if (!takeSlot(*prop, intSlots, strSlots)) return nullptr;

        // A record keeps its length in 32 bits, so the limits take it as it is.
        const int32_t length = static_cast<int32_t>(prop->getLength());
        const std::string& fieldName = prop->getName();
        const bool isLocation = fieldName == QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOCATION;
        const bool isAppendInfo = fieldName == QZFMAlarmFieldProp::ALARM_FIELD_NAME_APPENDINFO;
        manager->pushPropList(prop.release());
        if (isLocation) {
            manager->setAlmLocInfoLimit(length);
            QZFM_TRACE(QZFM_LEVEL_DETAIL,
                       "QZFMAlarmDefineModule::initAlarmClass, set Alarm Location Info max length "
                       "to %d",
                       static_cast<int>(length));
        } else if (isAppendInfo) {
            hasAppendInfo = true;
            appendInfoLimit = length;
            QZFM_TRACE(QZFM_LEVEL_DETAIL,
                       "QZFMAlarmDefineModule::initAlarmClass, set Alarm AppendInfo Info max "
                       "length to %d",
                       static_cast<int>(length));
        }
    }

    if (!modulePropMap.empty()) {
        QZFMAlarmFieldPropManager::PropMap references;
        for (auto& entry : modulePropMap) {
            if (!takeSlot(*entry.second, intSlots, strSlots)) return nullptr;
            references.emplace_hint(references.end(), entry.first, entry.second.get());
            manager->pushPropList(entry.second.release());
        }
        manager->pushMsgPropMap(references);
    }

    if (!intSlots.checkContinuity() || !strSlots.checkContinuity()) return nullptr;

    QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldPropManagerXMLFactory init successful");
    // Last, so that nothing after it can fail: publishing the defaults is all or nothing.
    kORTfm::CExtParaHolder::instance()->publish(defaults);
    if (hasAppendInfo) QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(appendInfoLimit);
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
        if (!definesTable(adapter, tableName)) {
            QZFM_TRACE(QZFM_LEVEL_DETAIL, "getConcreteAlarmFieldLogMsg, table %s not defined in %s",
                       tableName.c_str(), path.c_str());
            continue;
        }
        std::vector<std::string> names;
        if (QZFMAlarmFieldCfgReader::read_concrete_table(&adapter, TABLE_DEF_PATH, tableName,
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

    ACE_Guard<ACE_Thread_Mutex> guard(m_configMutex);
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
        if (kORTfmdb::CFMDBTools::getFieldNameFromDB(SAString(tableName), names) != kSuccess) {
            QZFM_TRACE(
                QZFM_LEVEL_ERROR,
                "QZFMAlarmFieldCfgReader CFMDBTools::getFieldNameFromDB failed!tableName [%s]",
                tableName.c_str());
            return nullptr;
        }
    } else {
        if (QZFMAlarmFieldCfgReader::read_concrete_table(m_config.get(), TABLE_DEF_PATH, tableName,
                                                         names) != 0) {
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

    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    for (const std::string& name : names) {
        const QZFMAlarmFieldProp* prop =
            fromDB ? manager->getPropByDbName(name) : manager->getProp(name);
        if (prop == nullptr) {
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "XML Verify Error, unknown log field, fieldname=%s, tablename=%s",
                       name.c_str(), tableName.c_str());
            return nullptr;
        }
        log->m_fieldNames.push_back(fromDB ? prop->getName() : name);
    }

    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "QZFMAlarmFieldPropManagerXMLFactory getConcreteAlarmFieldLog successful");
    return log.release();
}
