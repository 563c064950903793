// QZFMLiveDefinitions: the process-wide record of the definition sets made live by the module
// start-up and by reloads. One function publishes a set, for both (publishSet); the memory a
// replaced set keeps for its readers is what it does not share with the live one (the
// records that changed, its field table when a record did, its manager), and the fields made
// live are remembered (QZFMSetCompatibility.h) so that a reload cannot change what a slot
// means; the last reload's status is kept for the service's metrics.
//
// Every field record made live stays until the clean-up (a reader may hold it), shared by all
// the sets that list it; so do the managers a later set replaced, which keep answering with
// their own set. One object, made on first use and never destroyed. One lock serialises
// start-ups, reloads and clean-ups; the status has a lock of its own, so that it is read while
// a reload builds. A reload builds beside the live set with no lock readers take, and
// publishes with the brief locks of the published objects only. Nothing throws but
// std::bad_alloc from initialize(); reload() reports a failed allocation as a refused set.
#ifndef QZFM_ALARMDEF_QZFMLIVEDEFINITIONS_H
#define QZFM_ALARMDEF_QZFMLIVEDEFINITIONS_H

#include <ace/Thread_Mutex.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMLayoutDefaults.h"
#include "QZFMRecordReuse.h"
#include "QZFMReloadReport.h"
#include "QZFMSetCompatibility.h"

class QZFMAlarmFieldPropManager;
class QZFMDefinitionSet;
namespace kORTcommon {
class ConfigAdapter;
}

class QZFMLiveDefinitions {
  public:
    static QZFMLiveDefinitions& instance();

    // The module start-up: builds and installs a manager as at a first start. 33000 / 33002.
    long initialize();
    // Builds, checks and publishes a new set, or changes nothing. 33000 / 33002.
    long reload(QZFMReloadReport* report);
    // The module clean-up: deletes the installed manager, every set kept and every record.
    void cleanup();

    // A caller's QZFMAlarmFieldPropManager::instance(manager, own). When the manager it
    // replaces is the set made live here, that set's fields are remembered as gone (records
    // were made with them) and the set is no longer read: the caller may delete it.
    QZFMAlarmFieldPropManager* installForCaller(QZFMAlarmFieldPropManager* manager, bool own);

    QZFMReloadStatus status() const;
    // The slot history and the live content hash as a document (QZFMSlotHistoryDocument.h).
    std::string slotHistory();

    QZFMLiveDefinitions(const QZFMLiveDefinitions&) = delete;
    QZFMLiveDefinitions& operator=(const QZFMLiveDefinitions&) = delete;

  private:
    // What a start-up or a reload makes live, built and not yet shared with anyone.
    struct Publication {
        std::unique_ptr<QZFMAlarmFieldPropManager> manager;
        // The defaults and the record layouts (their publication prepared) that go with them.
        std::shared_ptr<const kORTfm::LayoutDefaults> defaults;
        QZFMAlarmFieldPropManagerFactory::AppendInfoLimit appendInfo;
        // The main file the set was read from, for the field logs; null: the open one stays.
        std::unique_ptr<kORTcommon::ConfigAdapter> mainFile;
        // A reload's manager built with the records of `sharesWith` (the live one then), which
        // owns none: the records it made are `fresh`. Null: the manager owns its records.
        const QZFMAlarmFieldPropManager* sharesWith = nullptr;
        std::vector<std::unique_ptr<QZFMAlarmFieldProp>> fresh;
    };
    // How a publication's defaults meet those already published.
    enum class DefaultRule {
        // A start-up: a slot keeps the first default any start-up gave it since the holder was
        // made (a second initialize() adds only defaults of slots that had none).
        FirstWins,
        // A reload: every default is its set's, a default removed from the files is gone; the
        // defaults before stay for the records laid out before.
        Replace,
    };

    QZFMLiveDefinitions() = default;
    ~QZFMLiveDefinitions() = default;

    // Checks `set` against the live one into `report`; publishes it when compatible.
    bool checkAndPublish(QZFMDefinitionSet& set, QZFMReloadReport& report);
    // Makes `next` live: the defaults (by `rule`), then the record layouts tied to them, the
    // additional-text limit and the manager last, so that a reader who finds the manager finds
    // its layout and defaults, and a record is filled with the defaults of its layout. With a
    // main file, all of it under the main file's lock, so that a field log is built wholly from
    // one set. Keeps what the manager replaced, shares with it (or with a set kept before) what
    // did not change. When it throws (std::bad_alloc) before the defaults go out, nothing is
    // published; what it took is kept until the clean-up.
    void publishSet(Publication next, DefaultRule rule);
    void finishReload(QZFMReloadReport& report, long long microseconds);

    ACE_Thread_Mutex m_mutex;  // start-ups, reloads, clean-ups
    bool m_started = false;    // a start-up was accepted since the last clean-up
    uint64_t m_liveHash = 0;   // the content hash of the files the live set was built from
    // The live set is what its files alone give (a reload of the same files changes nothing).
    bool m_liveIsFiles = false;
    qzfm::FieldHistory m_history;
    // Every field record made live since the start-up, and the managers replaced since.
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> m_records;
    std::vector<std::unique_ptr<QZFMAlarmFieldPropManager>> m_retained;
    // The managers kept, by the hash of their field list, and the records that left the live
    // set, by name: a reload back to files an earlier set had shares that set's.
    std::unordered_multimap<uint64_t, const QZFMAlarmFieldPropManager*> m_tables;
    qzfm::EarlierRecords m_replacedByName;
    size_t m_retainedBytes = 0;

    mutable ACE_Thread_Mutex m_statusMutex;
    QZFMReloadStatus m_status;
};

#endif
