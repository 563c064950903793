// kORTfm::LayoutDefaults: the extension defaults of one definition set together with the alarm
// record layouts to be published beside them, as a set is built. The default holder keeps
// each set's defaults under the publication of its layouts and fills a record from the entry
// of the publication the record was created with, found in one probe, so that a record always
// carries the layout and the defaults of one set, even when a reload publishes another set
// while it is being made. Which publication a record was made with only the platform interface
// can say (QZFMPlatformEnv::publicationOf): without it every record is filled from the current
// defaults. Internal (not installed); immutable once shared, no lock.
#ifndef QZFM_ALARMDEF_QZFMLAYOUTDEFAULTS_H
#define QZFM_ALARMDEF_QZFMLAYOUTDEFAULTS_H

#include <memory>

#include "ExtDefaultSet.h"
#include "QZFMPlatformEnv.h"

namespace kORTfm {

struct LayoutDefaults {
    // The record layouts published with these defaults; null: not tied to any.
    std::shared_ptr<const QZFMPlatformEnv::RecordLayout> intLayout;
    std::shared_ptr<const QZFMPlatformEnv::RecordLayout> strLayout;
    // Their publication as the platform interface prepared it; null without one.
    std::shared_ptr<const void> publication;
    ExtDefaultSet values;
};

}  // namespace kORTfm

#endif
