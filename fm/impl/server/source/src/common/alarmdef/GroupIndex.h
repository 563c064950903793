// GroupIndex: one slot of the extension layout, a group number and an index within the group,
// ordered by group, then index (so slots of a kind can live in an ordered set). A plain value;
// nothing throws.
#ifndef QZFM_ALARMDEF_GROUPINDEX_H
#define QZFM_ALARMDEF_GROUPINDEX_H

#include <cstdint>

#include "QZFMExport.h"

struct QZFM_EXPORT GroupIndex {
    GroupIndex() : group(0), index(0) {}
    GroupIndex(int32_t g, int32_t i) : group(g), index(i) {}

    int32_t group;
    int32_t index;
};

inline bool operator<(const GroupIndex& a, const GroupIndex& b) {
    return a.group != b.group ? a.group < b.group : a.index < b.index;
}

#endif
