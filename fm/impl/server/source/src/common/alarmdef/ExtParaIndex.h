// kORTfm::ExtParaIndex: one extension parameter slot, a group and an index within it.
// Slots order by group, then index, both signed (negative numbers first).
#ifndef QZFM_ALARMDEF_EXTPARAINDEX_H
#define QZFM_ALARMDEF_EXTPARAINDEX_H

#include <cstdint>

#include "QZFMExport.h"

namespace kORTfm {

struct QZFM_EXPORT ExtParaIndex {
    ExtParaIndex() : group(0), index(0) {}
    ExtParaIndex(int32_t g, int32_t i) : group(g), index(i) {}

    int32_t group;
    int32_t index;
};

QZFM_EXPORT bool operator==(const ExtParaIndex& left, const ExtParaIndex& right);
QZFM_EXPORT bool operator!=(const ExtParaIndex& left, const ExtParaIndex& right);
QZFM_EXPORT bool operator<(const ExtParaIndex& left, const ExtParaIndex& right);

}  // namespace kORTfm

#endif
