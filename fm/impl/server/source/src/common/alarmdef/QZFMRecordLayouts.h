// The extension layouts of a definition set as the alarm record class takes them, and their
// publication: the one place the library hands the record class its layouts. With the
// platform interface installed (QZFMPlatformEnv) both layouts go out in one step and the
// defaults holder knows which records were made with them; without it the integer layout is
// published, then the text layout, by the record class's own init calls, and a record made
// between the two gets one of each (docs/live-reload.md says what a reader sees then).
// Internal (not installed); no state.
#ifndef QZFM_ALARMDEF_QZFMRECORDLAYOUTS_H
#define QZFM_ALARMDEF_QZFMRECORDLAYOUTS_H

#include "QZFMLayoutDefaults.h"

class QZFMAlarmFieldPropManager;

namespace qzfm {

// Sets `entry`'s layouts to those of `manager`: its group counts, and for text parameters the
// length of the StrExt field in each slot.
void recordLayouts(const QZFMAlarmFieldPropManager& manager, kORTfm::LayoutDefaults& entry);
// The same, and prepares their publication.
void tieRecordLayouts(const QZFMAlarmFieldPropManager& manager, kORTfm::LayoutDefaults& entry);

// Publishes the layouts `entry` was tied to. Nothing throws but std::bad_alloc (the fallback's
// arrays), before anything is published.
void publishRecordLayouts(const kORTfm::LayoutDefaults& entry);

}  // namespace qzfm

#endif
