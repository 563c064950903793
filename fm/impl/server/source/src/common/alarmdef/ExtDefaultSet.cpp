#include "ExtDefaultSet.h"

#include <utility>

#include "CExtParaHolder.h"

namespace kORTfm {

void ExtDefaultSet::firstValue() {
    if (!m_makesHolder) return;
    m_makesHolder = false;  // once: the set may live on in the holder
    CExtParaHolder::instance();
}

// Values mostly come in slot order (a file's fields by group and index, a set merged into
// another): hinted at the end, each of those goes in without a search from the root.
void ExtDefaultSet::insertInt(const ExtParaIndex& slot, int32_t value) {
    firstValue();
    m_intValues.emplace_hint(m_intValues.end(), slot, value);
}

void ExtDefaultSet::insertStr(const ExtParaIndex& slot, std::string value) {
    firstValue();
    m_strValues.emplace_hint(m_strValues.end(), slot, std::move(value));
}

}  // namespace kORTfm
