#include "QZFMLiveDefinitions.h"

#include <ace/Guard_T.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <new>
#include <optional>
#include <utility>

#include "CExtParaHolder.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMDefinitionSet.h"
#include "QZFMLayoutDefaults.h"
#include "QZFMMainDefinitionFile.h"
#include "QZFMMemory.h"
#include "QZFMRecordLayouts.h"
#include "QZFMResultCodes.h"
#include "QZFMSlotHistoryDocument.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"

namespace {

using qzfm::kFailure33002;
using qzfm::kSuccess33000;

// The steady clock measures durations because setting the system time does not disturb it; the
// time of day reported to the outside comes from the system clock below.
long long microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

long long unixMillisecondsNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

size_t recordBytes(const QZFMAlarmFieldProp& prop) {
    return qzfm::allocationBytes(sizeof(QZFMAlarmFieldProp)) + qzfm::textBytes(prop.name) +
           qzfm::textBytes(prop.dbName) + qzfm::textBytes(prop.title) +
           qzfm::textBytes(prop.description) + qzfm::textBytes(prop.idMap);
}

// A build beside the live set takes as much memory as the set and its parsed files, and gives
// most of it back when it ends; the allocator keeps what it freed unless asked, so that a
// process that reloads would stay at its largest size. Returns the free pages to the system.
void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

QZFMLiveDefinitions& QZFMLiveDefinitions::instance() {
    // The language makes this initialisation happen once even when threads race to the first call.
    // Leaving the object undestroyed lets threads still running at process exit use it.
    static auto* live = new QZFMLiveDefinitions();  // never destroyed
    return *live;
}

long QZFMLiveDefinitions::initialize() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
    // A start-up that builds from a main file opened before, or adds its defaults to earlier
    // ones (the first default of a slot wins), makes live what its files alone do not say.
    const bool fromFilesAlone = !QZFMAlarmFieldPropManagerFactory::holdsMainFile() &&
                                !kORTfm::CExtParaHolder::holdsDefaults();
    Publication next;
    kORTfm::ExtDefaultSet defaults;
    defaults.makeHolderOnFirstValue();
    {
        QZFMAlarmFieldPropManagerFactory factory;
        std::optional<ACE_Guard<ACE_Thread_Mutex>> mainFileGuard;  // from its first read on
        next.manager.reset(factory.buildManager(
            [&factory, &mainFileGuard]() -> kORTcommon::ConfigAdapter* {
                mainFileGuard.emplace(QZFMAlarmFieldPropManagerFactory::mainFile().mutex);
                return factory.InitCfg() == 0
                           ? QZFMAlarmFieldPropManagerFactory::mainFile().adapter.get()
                           : nullptr;
            },
            defaults, next.appendInfo));
    }
    if (!next.manager) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmDefineModule::initialize, get QZFMAlarmFieldPropManager instance "
            "fail!");
        return kFailure33002;
    }
    const uint64_t hash = QZFMDefinitionSet::contentHash();
    auto tied = std::make_shared<kORTfm::LayoutDefaults>();
    qzfm::tieRecordLayouts(*next.manager, *tied);
    tied->values = std::move(defaults);
    next.defaults = std::move(tied);
    publishSet(std::move(next), DefaultRule::FirstWins);
    m_started = true;
    m_liveHash = hash;
    m_liveIsFiles = fromFilesAlone;
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    m_status.liveContentHash = hash;
    m_status.retainedSets = m_retained.size();
    m_status.retainedBytes = m_retainedBytes;
    return kSuccess33000;
}

void QZFMLiveDefinitions::publishSet(Publication next, DefaultRule rule) {
    QZFMAlarmFieldPropManager* const live = QZFMAlarmFieldPropManager::installed();
    // Everything that can fail first.
    const size_t retainedCapacity = m_retained.capacity();
    if (m_retained.size() + 1 >= retainedCapacity) m_retained.reserve(2 * retainedCapacity + 8);
    const size_t recordsCapacity = m_records.capacity();
    m_records.reserve(m_records.size() + static_cast<size_t>(next.manager->getPropCount()));
    kORTfm::CExtParaHolder* holder = kORTfm::CExtParaHolder::instance();
    // A record of a version an earlier set had (a reload back to earlier files) is that
    // set's record, and a field list an earlier manager had is that manager's table.
    // A reload's build took those records already (RecordReuse): only what it left is found.
    QZFMAlarmFieldPropManager::Sharing sharing;
    if (next.sharesWith != nullptr) {
        std::vector<QZFMAlarmFieldProp*> fresh;
        fresh.reserve(next.fresh.size());
        for (const std::unique_ptr<QZFMAlarmFieldProp>& prop : next.fresh)
            fresh.push_back(prop.get());
        sharing = next.manager->sharingWith(*next.sharesWith, std::move(fresh));
    } else {
        // Only the records of a set made live here are kept until the clean-up: a manager a
        // caller installed keeps its own, which go when the caller deletes it.
        sharing = next.manager->shareWith(
            m_history.answersWith(live) ? live : nullptr,
            [this](const QZFMAlarmFieldProp& prop) -> QZFMAlarmFieldProp* {
                const auto range = m_replacedByName.equal_range(prop.name);
                for (auto it = range.first; it != range.second; ++it)
                    if (QZFMAlarmFieldPropManager::sameRecord(*it->second, prop)) return it->second;
                return nullptr;
            });
    }
    for (QZFMAlarmFieldProp* prop : sharing.fresh) m_records.emplace_back(prop);  // room made
    for (std::unique_ptr<QZFMAlarmFieldProp>& prop : next.fresh) static_cast<void>(prop.release());
    if (!sharing.tableShared) {
        const auto range = m_tables.equal_range(next.manager->listHash());
        for (auto it = range.first; it != range.second && !sharing.tableShared; ++it)
            sharing.tableShared = next.manager->shareTableWith(*it->second);
    }
    // Every record the history may keep is now one of the live definitions'. A history that
    // took fields of a set never published would only make later reloads stricter; should the
    // publication fail, its manager is kept, so that the history never refers to a lost one.
    const size_t retiredBefore = m_history.retiredCount();
    m_history.advance(next.manager.get());

    size_t keptBytes = 0;
    QZFMAlarmFieldPropManager* previous = nullptr;
    bool owned = false;
    auto publish = [&] {
        if (rule == DefaultRule::FirstWins) {
            holder->publish(next.defaults->values);
            holder->tieToLayouts(*next.defaults);
        } else {
            keptBytes += holder->replace(*next.defaults);
        }
        qzfm::publishRecordLayouts(*next.defaults);
        if (next.appendInfo.defined)
            QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(next.appendInfo.length);
        previous = QZFMAlarmFieldPropManager::replaceInstance(next.manager.release(), owned);
    };
    try {
        if (next.mainFile)
            QZFMAlarmFieldPropManagerFactory::replaceMainFile(std::move(next.mainFile), publish);
        else
            publish();
    } catch (...) {
        if (next.manager) m_retained.emplace_back(std::move(next.manager));  // room was made
        throw;
    }

    if (!owned) return;  // a manager the caller installed stays the caller's
    // The manager replaced is kept, found by its field list, and its records that the new set
    // does not list by their names (room for both is not reserved: a failure here costs only
    // the sharing with a later set).
    const size_t node = qzfm::allocationBytes(4 * sizeof(void*));
    try {
        m_tables.emplace(previous->listHash(), previous);
        keptBytes += node;
        for (const QZFMAlarmFieldProp* prop : sharing.replaced) {
            // A version that comes back and goes again (reloads back and forth) is known once.
            const auto range = m_replacedByName.equal_range(prop->name);
            bool known = false;
            for (auto it = range.first; it != range.second && !known; ++it)
                known = it->second == prop;
            if (known) continue;
            m_replacedByName.emplace(prop->name, const_cast<QZFMAlarmFieldProp*>(prop));
            keptBytes += node;
        }
    } catch (const std::bad_alloc&) {
    }
    // What memory grows by (the manager replaced was counted when it was made live): the new
    // manager, except what it shares with the one before or a set kept before, the records new
    // in this set, the defaults the holder keeps more, and the room to remember.
    const QZFMAlarmFieldPropManager* made = QZFMAlarmFieldPropManager::installed();
    keptBytes += made->ownBytes(made->m_table.use_count() > 1, made->m_msgPropMap.use_count() > 1);
    for (const QZFMAlarmFieldProp* prop : sharing.fresh) keptBytes += recordBytes(*prop);
    keptBytes += (m_records.capacity() - recordsCapacity) * sizeof(void*) +
                 (m_retained.capacity() - retainedCapacity) * sizeof(void*);
    keptBytes += (m_history.retiredCount() - retiredBefore) * qzfm::allocationBytes(64);
    m_retained.emplace_back(previous);  // room was made
    m_retainedBytes += keptBytes;
}

long QZFMLiveDefinitions::reload(QZFMReloadReport* report) {
    const auto start = std::chrono::steady_clock::now();
    ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
    QZFMReloadReport local;
    local.result = kFailure33002;
    try {
        if (!m_started) {
            local.contentHash = QZFMDefinitionSet::contentHash();
            local.reasons.push_back(QZFMReloadReason{
                "", 0, "", "no definitions are live: reload follows an accepted initialize"});
        } else {
            local.contentHash = QZFMDefinitionSet::contentHash();
            if (m_liveIsFiles && local.contentHash == m_liveHash) {
                local.result = kSuccess33000;
                local.unchanged = true;
            } else {
                // The records of the live set are the live definitions' (kept until the
                // clean-up) unless a caller installed a manager of its own.
                const QZFMAlarmFieldPropManager* live = QZFMAlarmFieldPropManager::installed();
                std::unique_ptr<QZFMDefinitionSet> set = QZFMDefinitionSet::buildHashed(
                    local.reasons, local.contentHash, m_history.answersWith(live) ? live : nullptr,
                    &m_replacedByName);
                if (set && checkAndPublish(*set, local)) local.result = kSuccess33000;
            }
        }
    } catch (const std::bad_alloc&) {
        local.reasons.push_back(
            QZFMReloadReason{"", 0, "", "out of memory while building the new set"});
    }
    returnFreedMemory();
    if (local.result != kSuccess33000) {
        for (const QZFMReloadReason& reason : local.reasons)
            QZFM_TRACE(QZFM_LEVEL_ERROR,
                       "QZFMAlarmDefineModule::reload, refused, file:%s, line:%ld, field:%s, %s",
                       reason.file.c_str(), reason.line, reason.field.c_str(),
                       reason.message.c_str());
    } else if (local.unchanged) {
        QZFM_TRACE(QZFM_LEVEL_LIFECYCLE, "QZFMAlarmDefineModule::reload, unchanged, hash:%016llx",
                   static_cast<unsigned long long>(local.contentHash));
    } else {
        QZFM_TRACE(QZFM_LEVEL_LIFECYCLE,
                   "QZFMAlarmDefineModule::reload, live, added:%d, removed:%d, changed:%d",
                   static_cast<int>(local.added.size()), static_cast<int>(local.removed.size()),
                   static_cast<int>(local.changed.size()));
    }
    finishReload(local, microsecondsSince(start));
    const long result = local.result;
    if (report != nullptr) *report = std::move(local);
    return result;
}

bool QZFMLiveDefinitions::checkAndPublish(QZFMDefinitionSet& set, QZFMReloadReport& report) {
    const QZFMAlarmFieldPropManager* live = QZFMAlarmFieldPropManager::instance();
    const std::shared_ptr<const kORTfm::ExtDefaultSet> liveDefaults =
        kORTfm::CExtParaHolder::instance()->current();
    const bool compatible = qzfm::compare(
        live, liveDefaults.get(), set.manager(), set.defaults()->values, set.declaredGroups(),
        m_history, [&set](const std::string& field) { return set.sourceOf(field); }, report);
    if (!compatible) return false;
    // A group the set has fewer parameters in stays as large as it was: records hold its slots.
    set.keepGroups(m_history.largestGroups());
    Publication next;
    next.defaults = set.defaults();
    next.appendInfo.defined = set.definesAppendInfoLimit();
    next.appendInfo.length = set.appendInfoLimit();
    next.mainFile = set.takeMainFile();
    next.manager = set.takeManager();
    next.sharesWith = set.sharesWith();
    next.fresh = set.takeFresh();
    publishSet(std::move(next), DefaultRule::Replace);
    m_liveHash = set.hash();
    m_liveIsFiles = true;
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    m_status.liveContentHash = set.hash();
    return true;
}

void QZFMLiveDefinitions::finishReload(QZFMReloadReport& report, long long microseconds) {
    report.microseconds = microseconds;
    report.retainedSets = m_retained.size();
    report.retainedBytes = m_retainedBytes;
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    m_status.lastResult = report.result;
    m_status.lastUnchanged = report.unchanged;
    if (report.unchanged) ++m_status.unchanged;
    m_status.lastMicroseconds = microseconds;
    m_status.lastFinishedUnixMs = unixMillisecondsNow();
    ++m_status.reloads;
    if (report.result != kSuccess33000) ++m_status.refused;
    m_status.retainedSets = report.retainedSets;
    m_status.retainedBytes = report.retainedBytes;
}

QZFMAlarmFieldPropManager* QZFMLiveDefinitions::installForCaller(QZFMAlarmFieldPropManager* manager,
                                                                 bool own) {
    ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);  // not while a reload reads the live set
    // Before anything is installed: should remembering throw (std::bad_alloc), nothing is.
    if (m_history.answersWith(QZFMAlarmFieldPropManager::installed())) m_history.advance(nullptr);
    m_liveIsFiles = false;  // the live set is the caller's: a reload of the same files builds
    return QZFMAlarmFieldPropManager::install(manager, own);
}

void QZFMLiveDefinitions::cleanup() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
    QZFMAlarmFieldPropManager::destroy();
    m_retained.clear();
    m_retainedBytes = 0;
    m_history.clear();
    m_tables.clear();
    m_replacedByName.clear();
    m_records.clear();  // after every manager that listed them
    m_started = false;
    m_liveIsFiles = false;
    kORTfm::CExtParaHolder::forgetEarlier();
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    m_status.liveContentHash = 0;
    m_status.retainedSets = 0;
    m_status.retainedBytes = 0;
}

std::string QZFMLiveDefinitions::slotHistory() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);  // the history changes with reloads only
    return qzfm::writeSlotHistory(m_history, status().liveContentHash);
}

QZFMReloadStatus QZFMLiveDefinitions::status() const {
    // Taking only the status lock means a caller does not wait for a build in progress; the copy
    // is made before the lock is released.
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    return m_status;
}
