// QZFMDefinitionSet: one complete set of alarm field definitions built from the definition
// directory beside the live one, publishing nothing: the field manager, the extension defaults
// tied to the alarm record layouts they go with, the additional-text limit, the main file as
// read (the field logs read their tables from it once the set is live) and the content hash of
// the files. A reload builds one, compares it with the live set and publishes it whole.
// Internal (not installed). A set is owned by its builder until published; no lock.
#ifndef QZFM_ALARMDEF_QZFMDEFINITIONSET_H
#define QZFM_ALARMDEF_QZFMDEFINITIONSET_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmFieldPropManager.h"
#include "QZFMLayoutDefaults.h"
#include "QZFMRecordReuse.h"
#include "QZFMReloadReport.h"
#include "QZFMSetCompatibility.h"
#include "config/ConfigAdapter.h"

class QZFMDefinitionSet {
  public:
    // Builds a set from the definition directory with the traces of a start-up. Null when the
    // files cannot be read or are not a valid set: `reasons` then says why (the rejections of
    // the library's definition check, each at its file, line and field). `hash` is the content hash
    // of the files read, whether they make a set or not. std::bad_alloc passes to the caller.
    static std::unique_ptr<QZFMDefinitionSet> build(std::vector<QZFMReloadReason>& reasons,
                                                    uint64_t& hash);
    // The same, with the content hash of the files already taken. With `live` (the live
    // manager, whose records the process keeps), every field that reads as one of its records,
    // or as one of `earlier`, is that record (qzfm::RecordReuse): the set then owns only the
    // records it made (takeFresh) and shares the rest.
    static std::unique_ptr<QZFMDefinitionSet> buildHashed(
        std::vector<QZFMReloadReason>& reasons, uint64_t hash,
        const QZFMAlarmFieldPropManager* live = nullptr,
        const qzfm::EarlierRecords* earlier = nullptr);

    // The content hash of the definition directory's main and module files (see
    // QZFMReloadReport::contentHash). A file that cannot be read counts as such.
    static uint64_t contentHash();

    QZFMAlarmFieldPropManager& manager() { return *m_manager; }
    std::unique_ptr<QZFMAlarmFieldPropManager> takeManager() { return std::move(m_manager); }
    std::unique_ptr<kORTcommon::ConfigAdapter> takeMainFile() { return std::move(m_mainFile); }
    // The manager whose records the set's manager shares (buildHashed's `live`), or null: the
    // set's manager owns its records.
    const QZFMAlarmFieldPropManager* sharesWith() const {
        return m_reuse ? &m_reuse->live() : nullptr;
    }
    // The records the set made when it shares (sharesWith); the set keeps none after.
    std::vector<std::unique_ptr<QZFMAlarmFieldProp>> takeFresh() {
        return m_reuse ? std::move(m_reuse->fresh())
                       : std::vector<std::unique_ptr<QZFMAlarmFieldProp>>();
    }
    const std::shared_ptr<const kORTfm::LayoutDefaults>& defaults() const { return m_defaults; }
    bool definesAppendInfoLimit() const { return m_appendInfoDefined; }
    int32_t appendInfoLimit() const { return m_appendInfoLimit; }
    uint64_t hash() const { return m_hash; }
    // The groups the main file declares (its GroupDefine counts); the module groups follow
    // them in the layout.
    const qzfm::GroupSizes& declaredGroups() const { return m_declared; }

    // Raises every group of the manager and of the record layouts to the sizes in `largest`
    // (groups the set lacks are added): a compatible set is made live so, since records made
    // earlier hold those slots.
    void keepGroups(const qzfm::GroupSizes& largest);

    // The file of the definition directory that defines `field` in this set (the main file's
    // name for a field the main file gives); read from the module files on first use.
    std::string sourceOf(const std::string& field);

  private:
    QZFMDefinitionSet() = default;

    std::unique_ptr<qzfm::RecordReuse> m_reuse;  // owns the records made, when sharing
    std::unique_ptr<QZFMAlarmFieldPropManager> m_manager;
    std::unique_ptr<kORTcommon::ConfigAdapter> m_mainFile;
    std::shared_ptr<const kORTfm::LayoutDefaults> m_defaults;
    bool m_appendInfoDefined = false;
    int32_t m_appendInfoLimit = 0;
    uint64_t m_hash = 0;
    qzfm::GroupSizes m_declared;
    bool m_sourcesRead = false;
    QZFMAlarmFieldPropManager::PropMap m_moduleFields;   // the module fields the manager took
    std::map<std::string, std::string> m_moduleSources;  // module field -> the first file naming it
};

#endif
