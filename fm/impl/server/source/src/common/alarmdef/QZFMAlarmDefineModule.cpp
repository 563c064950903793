#include "QZFMAlarmDefineModule.h"

#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMResultCodes.h"
#include "QZFMTrace.h"
#include "almrecord/AlmRecord.h"
#include "fmdb/api/CDBMaintain.h"

namespace {

using qzfmResult::kFailure;
using qzfmResult::kSuccess;

// A count or a length as the alarm record class takes it. The build rejects negative counts;
// a negative text length has no meaning and is published as 0, not wrapped into a huge limit.
unsigned toUnsigned(long value) { return value < 0 ? 0u : static_cast<unsigned>(value); }

}  // namespace

long QZFMAlarmDefineModule::initialize() {
    QZFMAlarmFieldPropManagerFactory factory;
    QZFMAlarmFieldPropManager* manager = factory.getQZFMAlarmFieldPropManager();
    if (manager == nullptr) {
        QZFM_TRACE(QZFM_LEVEL_ERROR,
                   "QZFMAlarmDefineModule::initialize, get QZFMAlarmFieldPropManager instance "
                   "fail!");
        return kFailure;
    }
    // The manager installed before is left to whoever made it: neither deleted nor kept.
    QZFMAlarmFieldPropManager::instance(manager, true);
    initAlarmClass();
    return kSuccess;
}

void QZFMAlarmDefineModule::cleanup() {
    QZFMAlarmFieldPropManager::destroy();
    // The end of the service's use of the fault database: its connections close and the
    // write-ahead log goes back into the database file, so that the file alone is the whole
    // database (a later use opens the pool again).
    kORTfmdb::CDBMaintain::instance()->close();
}

void QZFMAlarmDefineModule::initAlarmClass() {
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();

    const QZFMAlarmFieldPropManager::CountList intList = manager->intExtSubGroupCountList();
    std::vector<unsigned> intCounts(toUnsigned(manager->intExtGroupCount()), 0u);
    for (size_t g = 0; g < intCounts.size() && g < intList.size(); ++g)
        intCounts[g] = toUnsigned(intList[g]);
    kORTfm::AlmRecord_t::intExtMetadata.init(static_cast<unsigned>(intCounts.size()),
                                             intCounts.data());

    const QZFMAlarmFieldPropManager::CountList strList = manager->strExtSubGroupCountList();
    std::vector<unsigned> strCounts(toUnsigned(manager->strExtGroupCount()), 0u);
    std::vector<std::vector<unsigned>> maxLengths(strCounts.size());
    for (size_t g = 0; g < strCounts.size() && g < strList.size(); ++g) {
        strCounts[g] = toUnsigned(strList[g]);
        maxLengths[g].assign(strCounts[g], 0u);
    }
    for (const QZFMAlarmFieldProp* prop : *manager) {
        if (prop == nullptr || prop->getType() != QZFMAlarmFieldProp::TYPE_STR_EXT) continue;
        const long group = prop->getGroup();
        const long index = prop->getIndex();
        // A built manager holds every StrExt slot inside the layout; stay inside it anyway.
        if (group < 0 || static_cast<size_t>(group) >= maxLengths.size() || index < 0 ||
            static_cast<size_t>(index) >= maxLengths[group].size())
            continue;
        maxLengths[group][index] = toUnsigned(prop->getLength());
    }
    std::vector<unsigned*> lengthRows(maxLengths.size());
    for (size_t g = 0; g < maxLengths.size(); ++g) lengthRows[g] = maxLengths[g].data();
    kORTfm::AlmRecord_t::strExtMetadata.init(static_cast<unsigned>(strCounts.size()),
                                             strCounts.data(), lengthRows.data());
}
