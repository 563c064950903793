#include "QZFMAlarmFieldPropManager.h"

#include "QZFMProcessSlot.h"

#include <ace/Guard_T.h>

#include <memory>

#include "QZFMAlarmDefineUtil.h"
#include "QZFMTrace.h"
#include "fmdb/api/CDBMaintain.h"

namespace {

const int kClientTypeOracle = 2;
const int32_t kDefaultLocationLimit = 255;
const int32_t kDefaultAppendInfoLimit = 250;

std::atomic<int32_t> g_almAppendInfoLimit(kDefaultAppendInfoLimit);

}  // namespace

namespace {

QZFMProcessSlot<QZFMAlarmFieldPropManager>& managerSlot() {
    static auto* slot = new QZFMProcessSlot<QZFMAlarmFieldPropManager>();  // never destroyed
    return *slot;
}

}  // namespace

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::instance() {
    return managerSlot().get([] { return new QZFMAlarmFieldPropManager(); });
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::instance(QZFMAlarmFieldPropManager* manager,
                                                               bool own) {
    return managerSlot().install(manager, own);
}

QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::replaceInstance(
    QZFMAlarmFieldPropManager* manager, bool& previousOwned) {
    return managerSlot().install(manager, true, &previousOwned);
}

void QZFMAlarmFieldPropManager::destroy() {
    managerSlot().discard([](QZFMAlarmFieldPropManager* manager) { delete manager; });
}

QZFMAlarmFieldPropManager::QZFMAlarmFieldPropManager()
    : m_intExtGroupCount(0), m_strExtGroupCount(0), m_almLocInfoLimit(kDefaultLocationLimit) {}

QZFMAlarmFieldPropManager::~QZFMAlarmFieldPropManager() {
    for (QZFMAlarmFieldProp* prop : m_propList) delete prop;  // delete of null is a no-op
}

void QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(int32_t limit) {
    g_almAppendInfoLimit.store(limit, std::memory_order_relaxed);
}

int32_t QZFMAlarmFieldPropManager::getAlmAppendInfoLimit() {
    return g_almAppendInfoLimit.load(std::memory_order_relaxed);
}

std::string QZFMAlarmFieldPropManager::columnKey(const std::string& dbName) {
    if (kORTfmdb::CDBMaintain::instance()->getDBType() != kClientTypeOracle) return dbName;
    std::string upper;
    QZFMAlarmDefineUtil::ConvertUpper(dbName, upper);
    return upper;
}

void QZFMAlarmFieldPropManager::reserve(size_t count) {
    m_propList.reserve(count);
    m_propMap.reserve(count);
    m_propDbNameMap.reserve(count);
}

void QZFMAlarmFieldPropManager::pushPropList(QZFMAlarmFieldProp* prop) {
    // Ownership passes even when the list cannot grow: the record is deleted, not lost.
    std::unique_ptr<QZFMAlarmFieldProp> owned(prop);
    m_propList.push_back(prop);
    owned.release();
    // The last record handed over under a key wins the lookups; earlier ones stay owned.
    m_propMap[prop->getName()] = prop;
    m_propDbNameMap[columnKey(prop->getDbName())] = prop;
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::getProp(const std::string& name) const {
    PropIndex::const_iterator it = m_propMap.find(name);
    if (it != m_propMap.end()) return it->second;
    QZFM_TRACE(QZFM_LEVEL_ERROR, "QZFMAlarmFieldPropManager::getProp, not found, field name:%s",
               name.c_str());
    return nullptr;
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::getPropByDbName(const std::string& dbName) const {
    // Only Oracle needs a converted key; elsewhere the name is looked up without a copy.
    const bool oracle = kORTfmdb::CDBMaintain::instance()->getDBType() == kClientTypeOracle;
    std::string upper;
    if (oracle) QZFMAlarmDefineUtil::ConvertUpper(dbName, upper);
    const std::string& key = oracle ? upper : dbName;
    PropIndex::const_iterator it = m_propDbNameMap.find(key);
    if (it != m_propDbNameMap.end()) return it->second;
    QZFM_TRACE(QZFM_LEVEL_ERROR,
               "QZFMAlarmFieldPropManager::getPropByDbName, not found, field name:%s", key.c_str());
    return nullptr;
}

QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::getProp(int32_t type, int32_t group,
                                                       int32_t index) const {
    for (QZFMAlarmFieldProp* prop : m_propList) {
        if (prop != nullptr && prop->getType() == type && prop->getGroup() == group &&
            prop->getIndex() == index)
            return prop;
    }
    return nullptr;
}

void QZFMAlarmFieldPropManager::getFieldNameByMapType(const std::string& tag,
                                                      std::vector<std::string>& columns) const {
    columns.clear();
    for (const QZFMAlarmFieldProp* prop : m_propList) {
        if (prop != nullptr && prop->getIdMap() == tag) columns.push_back(prop->getDbName());
    }
}
