#include "QZFMLiveDefinitions.h"

#include <ace/Guard_T.h>

#include <chrono>
#include <new>
#include <utility>

#include "CExtParaHolder.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMDefinitionSet.h"
#include "QZFMLayoutDefaults.h"
#include "QZFMRecordLayouts.h"
#include "QZFMResultCodes.h"
#include "QZFMSlotHistoryDocument.h"
#include "QZFMTrace.h"

namespace {

using qzfm::kFailure33002;
using qzfm::kSuccess33000;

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

}  // namespace

QZFMLiveDefinitions& QZFMLiveDefinitions::instance() {
    static auto* live = new QZFMLiveDefinitions();  // never destroyed
    return *live;
}

void QZFMLiveDefinitions::keepReplaced(QZFMAlarmFieldPropManager* previous, bool owned,
                                       std::shared_ptr<const kORTfm::LayoutDefaults> defaults,
                                       size_t bytes) {
    Retained kept;
    if (owned) kept.manager.reset(previous);
    kept.defaults = std::move(defaults);
    kept.bytes = bytes;
    m_retainedBytes += kept.bytes;
    m_retained.push_back(std::move(kept));
}

long QZFMLiveDefinitions::initialize() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
    // A start-up that builds from a main file opened before, or adds its defaults to earlier
    // ones (the first default of a slot wins), makes live what its files alone do not say.
    const bool fromFilesAlone = !QZFMAlarmFieldPropManagerFactory::holdsMainFile() &&
                                !kORTfm::CExtParaHolder::holdsDefaults();
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldPropManager> manager(factory.getQZFMAlarmFieldPropManager());
    if (!manager) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmDefineModule::initialize, get QZFMAlarmFieldPropManager instance "
            "fail!");
        return kFailure33002;
    }
    // Everything that can fail before the manager is installed. A history that took fields of
    // a set never installed would only make later reloads stricter.
    const uint64_t hash = QZFMDefinitionSet::contentHash();
    kORTfm::LayoutDefaults layouts;
    qzfm::tieRecordLayouts(*manager, layouts);
    m_history.advance(manager.get());
    m_retained.reserve(m_retained.size() + 1);
    kORTfm::CExtParaHolder* holder = kORTfm::CExtParaHolder::instance();

    bool owned = false;
    QZFMAlarmFieldPropManager* previous =
        QZFMAlarmFieldPropManager::replaceInstance(manager.release(), owned);
    // The defaults before were merged into the current ones: only the manager is kept.
    if (owned)
        keepReplaced(previous, true, nullptr,
                     QZFMDefinitionSet::approximateBytes(*previous, nullptr));
    qzfm::publishRecordLayouts(layouts);
    holder->tieToLayouts(layouts);
    m_started = true;
    m_liveHash = hash;
    m_liveIsFiles = fromFilesAlone;
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    m_status.liveContentHash = hash;
    m_status.retainedSets = m_retained.size();
    m_status.retainedBytes = m_retainedBytes;
    return kSuccess33000;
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
                std::unique_ptr<QZFMDefinitionSet> set =
                    QZFMDefinitionSet::buildHashed(local.reasons, local.contentHash);
                if (set && checkAndPublish(*set, local)) local.result = kSuccess33000;
            }
        }
    } catch (const std::bad_alloc&) {
        local.reasons.push_back(
            QZFMReloadReason{"", 0, "", "out of memory while building the new set"});
    }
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
    const std::shared_ptr<const kORTfm::LayoutDefaults> liveDefaults =
        kORTfm::CExtParaHolder::instance()->current();
    const bool compatible = qzfm::compare(
        live, &liveDefaults->values, set.manager(), set.defaults()->values, set.declaredGroups(),
        m_history, [&set](const std::string& field) { return set.sourceOf(field); }, report);
    if (!compatible) return false;
    // A group the set has fewer parameters in stays as large as it was: records hold its slots.
    set.keepGroups(m_history.largestGroups());
    publish(set);
    return true;
}

void QZFMLiveDefinitions::publish(QZFMDefinitionSet& set) {
    // Everything that can fail first; the publication itself cannot. A history that took
    // fields of a set never published would only make later reloads stricter.
    m_history.advance(&set.manager());
    m_retained.reserve(m_retained.size() + 1);
    kORTfm::CExtParaHolder* holder = kORTfm::CExtParaHolder::instance();
    const std::shared_ptr<const kORTfm::LayoutDefaults> previousDefaults = holder->current();
    const size_t previousBytes = QZFMDefinitionSet::approximateBytes(
        *QZFMAlarmFieldPropManager::instance(), previousDefaults.get());
    const std::shared_ptr<const kORTfm::LayoutDefaults>& next = set.defaults();
    std::unique_ptr<QZFMAlarmFieldPropManager> manager = set.takeManager();

    QZFMAlarmFieldPropManager* previous = nullptr;
    bool owned = false;
    // Under the main file's lock, so that a field log is built wholly from one set. The
    // defaults go before the layouts they are tied to, so that every record finds the defaults
    // of its layout; the manager goes last: a reader who sees it finds its layout and defaults.
    QZFMAlarmFieldPropManagerFactory::replaceMainFile(set.takeMainFile(), [&] {
        holder->replace(next);
        qzfm::publishRecordLayouts(*next);
        if (set.definesAppendInfoLimit())
            QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(set.appendInfoLimit());
        previous = QZFMAlarmFieldPropManager::replaceInstance(manager.release(), owned);
    });
    keepReplaced(previous, owned, previousDefaults, previousBytes);
    m_liveHash = set.hash();
    m_liveIsFiles = true;
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    m_status.liveContentHash = set.hash();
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

void QZFMLiveDefinitions::cleanup() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
    QZFMAlarmFieldPropManager::destroy();
    m_retained.clear();
    m_retainedBytes = 0;
    m_history.clear();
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
    ACE_Guard<ACE_Thread_Mutex> statusGuard(m_statusMutex);
    return m_status;
}
