// kORTfm::LayoutDefaults: the extension defaults of one definition set together with the alarm
// record layouts published beside them. The default holder fills a record from the entry whose
// layouts the record was created with, so that a record always carries the layout and the
// defaults of one set, even when a reload publishes another set while it is being made. Which
// layouts a record was made with only the platform interface can say (QZFMPlatformEnv): without
// it every record is filled from the current entry. Internal (not installed); immutable once
// shared, no lock.
#ifndef QZFM_ALARMDEF_QZFMLAYOUTDEFAULTS_H
#define QZFM_ALARMDEF_QZFMLAYOUTDEFAULTS_H

#include <memory>

#include "ExtDefaultSet.h"
#include "QZFMPlatformEnv.h"

namespace kORTfm {

class AlmRecord_t;

struct LayoutDefaults {
    // The record layouts published with these defaults; null: not tied to any.
    std::shared_ptr<const QZFMPlatformEnv::RecordLayout> intLayout;
    std::shared_ptr<const QZFMPlatformEnv::RecordLayout> strLayout;
    // Their publication as the platform interface prepared it; null without one.
    std::shared_ptr<const void> publication;
    ExtDefaultSet values;

    // True when `record` was created with this entry's layouts. The entry holds its
    // publication, so that no later one can take its place.
    bool madeWith(const AlmRecord_t& record) const {
        QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
        return publication != nullptr && env != nullptr && env->madeWith(record, publication);
    }
};

}  // namespace kORTfm

#endif
