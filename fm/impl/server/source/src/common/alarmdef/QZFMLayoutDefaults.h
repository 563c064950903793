// kORTfm::LayoutDefaults: the extension defaults of one definition set together with the alarm
// record layouts published beside them. The default holder fills a record from the entry whose
// layouts the record was created with, so that a record always carries the layout and the
// defaults of one set, even when a reload publishes another set while it is being made.
// Internal (not installed); immutable once shared, no lock.
#ifndef QZFM_ALARMDEF_QZFMLAYOUTDEFAULTS_H
#define QZFM_ALARMDEF_QZFMLAYOUTDEFAULTS_H

#include <memory>

#include "ExtDefaultSet.h"
#include "almrecord/AlmRecord.h"

namespace kORTfm {

struct LayoutDefaults {
    // The record layouts published with these defaults; null: not tied to any.
    std::shared_ptr<const ExtLayout> intLayout;
    std::shared_ptr<const ExtLayout> strLayout;
    ExtDefaultSet values;

    // True when `record` was created with this entry's layouts. The entry holds its layouts, so
    // their addresses cannot be taken by later ones.
    bool madeWith(const AlmRecord_t& record) const {
        return intLayout != nullptr && intLayout == record.intLayout() &&
               strLayout == record.strLayout();
    }
};

}  // namespace kORTfm

#endif
