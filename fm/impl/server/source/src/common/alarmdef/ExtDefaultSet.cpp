#include "ExtDefaultSet.h"

#include <utility>

#include "CExtParaHolder.h"

namespace kORTfm {

void ExtDefaultSet::firstValue() {
    if (!m_makesHolder) return;
    m_makesHolder = false;  // once: the set may live on in the holder
    CExtParaHolder::instance();
}

void ExtDefaultSet::insertInt(const ExtParaIndex& slot, int32_t value) {
    firstValue();
    m_intValues.emplace(slot, value);
}

void ExtDefaultSet::insertStr(const ExtParaIndex& slot, std::string value) {
    firstValue();
    m_strValues.emplace(slot, std::move(value));
}

}  // namespace kORTfm
