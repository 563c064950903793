/*
 * Equality and ordering both use the whole pair, so maps keyed by slot merge only identical pairs.
 */
#include "ExtParaIndex.h"

namespace kORTfm {

bool operator==(const ExtParaIndex& left, const ExtParaIndex& right) {
    return left.group == right.group && left.index == right.index;
}

bool operator!=(const ExtParaIndex& left, const ExtParaIndex& right) { return !(left == right); }

bool operator<(const ExtParaIndex& left, const ExtParaIndex& right) {
    // The index only breaks ties: (1,9) sorts before (2,0), (2,0) before (2,3).
    if (left.group == right.group) return left.index < right.index;
    return left.group < right.group;
}

}  // namespace kORTfm
