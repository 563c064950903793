/*
 * Relies on map emplace, which leaves an occupied slot untouched and gives the caller no sign.
 */
#include "ExtDefaultSet.h"

#include <utility>

namespace kORTfm {

void ExtDefaultSet::insertInt(const ExtParaIndex& slot, int32_t value) {
    m_intValues.emplace(slot, value);
}

void ExtDefaultSet::insertStr(const ExtParaIndex& slot, std::string value) {
    m_strValues.emplace(slot, std::move(value));
}

}  // namespace kORTfm
