// QZFMLiveDefinitions: the process-wide record of the definition sets made live by the module
// start-up and by reloads. It keeps every set that a later one replaced (its manager and its
// defaults, which readers may still hold) until the clean-up, remembers every field made live
// (QZFMSetCompatibility.h) so that a reload cannot change what a slot means, and the last
// reload's status for the service's metrics.
//
// One object, made on first use and never destroyed. One lock serialises start-ups, reloads and
// clean-ups; the status has a lock of its own, so that it is read while a reload builds. A reload
// builds beside the live set with no lock readers take, and publishes with the brief locks of
// the published objects only. Nothing throws but std::bad_alloc from initialize(); reload()
// reports a failed allocation as a refused set.
#ifndef QZFM_ALARMDEF_QZFMLIVEDEFINITIONS_H
#define QZFM_ALARMDEF_QZFMLIVEDEFINITIONS_H

#include <ace/Thread_Mutex.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QZFMLayoutDefaults.h"
#include "QZFMReloadReport.h"
#include "QZFMSetCompatibility.h"

class QZFMAlarmFieldPropManager;
class QZFMDefinitionSet;

class QZFMLiveDefinitions {
  public:
    static QZFMLiveDefinitions& instance();

    // The module start-up: builds and installs a manager as at a first start. 33000 / 33002.
    long initialize();
    // Builds, checks and publishes a new set, or changes nothing. 33000 / 33002.
    long reload(QZFMReloadReport* report);
    // The module clean-up: deletes the installed manager and every set kept.
    void cleanup();

    QZFMReloadStatus status() const;
    // The slot history and the live content hash as a document (QZFMSlotHistoryDocument.h).
    std::string slotHistory();

    QZFMLiveDefinitions(const QZFMLiveDefinitions&) = delete;
    QZFMLiveDefinitions& operator=(const QZFMLiveDefinitions&) = delete;

  private:
    // A replaced set, kept for the readers that may still hold it.
    struct Retained {
        std::unique_ptr<QZFMAlarmFieldPropManager> manager;  // null: not ours to keep
        std::shared_ptr<const kORTfm::LayoutDefaults> defaults;
        size_t bytes = 0;
    };

    QZFMLiveDefinitions() = default;
    ~QZFMLiveDefinitions() = default;

    // Checks `set` against the live one into `report`; publishes it when compatible.
    bool checkAndPublish(QZFMDefinitionSet& set, QZFMReloadReport& report);
    // Publishes a compatible set.
    void publish(QZFMDefinitionSet& set);
    // Keeps what `installed` replaced (room is reserved beforehand, so this cannot fail).
    void keepReplaced(QZFMAlarmFieldPropManager* previous, bool owned,
                      std::shared_ptr<const kORTfm::LayoutDefaults> defaults, size_t bytes);
    void finishReload(QZFMReloadReport& report, long long microseconds);

    ACE_Thread_Mutex m_mutex;  // start-ups, reloads, clean-ups
    bool m_started = false;    // a start-up was accepted since the last clean-up
    uint64_t m_liveHash = 0;   // the content hash of the files the live set was built from
    // The live set is what its files alone give (a reload of the same files changes nothing).
    bool m_liveIsFiles = false;
    qzfm::FieldHistory m_history;
    std::vector<Retained> m_retained;
    size_t m_retainedBytes = 0;

    mutable ACE_Thread_Mutex m_statusMutex;
    QZFMReloadStatus m_status;
};

#endif
