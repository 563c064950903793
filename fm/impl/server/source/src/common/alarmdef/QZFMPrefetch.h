// Asking the processor for memory a little ahead of its use. A build goes through tens of
// thousands of records that lie far apart on the heap, out of the cache by the time they are
// entered or sorted: asking for the next few while the current one is worked on lets their
// memory arrive meanwhile. Hints only, never a read: a wrong guess costs nothing. Internal
// (not installed); pure functions.
#ifndef QZFM_ALARMDEF_QZFMPREFETCH_H
#define QZFM_ALARMDEF_QZFMPREFETCH_H

#include "QZFMAlarmFieldProp.h"

namespace qzfm {

// The part of a record its indexes and its name order read: where its name and column name
// are and how long, its type, group and index.
inline void prefetchRecord(const QZFMAlarmFieldProp& prop) {
    __builtin_prefetch(&prop.name);
    __builtin_prefetch(&prop.index);
}

// The texts of a record's name and column name; cheap only once the record is in the cache
// (prefetchRecord some records before), as their places are read from it.
inline void prefetchNames(const QZFMAlarmFieldProp& prop) {
    __builtin_prefetch(prop.name.data());
    __builtin_prefetch(prop.dbName.data());
}

// How far ahead a loop over records asks for each record, and then for its names.
constexpr size_t kRecordsAhead = 16;
constexpr size_t kNamesAhead = 8;

}  // namespace qzfm

#endif
