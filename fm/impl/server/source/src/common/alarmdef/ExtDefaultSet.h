// kORTfm::ExtDefaultSet: the extension defaults that one build of the field manager has read,
// kept apart from the process-wide holder until the build has succeeded, so that a rejected
// definition set leaves no default behind. As in the holder, the first value of a slot wins.
// A plain value owned by the build; no lock. Inserting lets std::bad_alloc through.
#ifndef QZFM_ALARMDEF_EXTDEFAULTSET_H
#define QZFM_ALARMDEF_EXTDEFAULTSET_H

#include <cstdint>
#include <map>
#include <string>

#include "ExtParaIndex.h"
#include "QZFMExport.h"

namespace kORTfm {

class QZFM_EXPORT ExtDefaultSet {
  public:
    typedef std::map<ExtParaIndex, int32_t> IntValues;
    typedef std::map<ExtParaIndex, std::string> StrValues;

    // The start-up's set: the process-wide holder is made at its first value (the values reach
    // it only when the build succeeds), so that the holder exists from the first default a
    // start-up meets, as its callers (and the order of its traces) expect. Other sets (a
    // check's, a reload's) leave the holder alone.
    void makeHolderOnFirstValue() { m_makesHolder = true; }

    // A slot that already has a value keeps it.
    void insertInt(const ExtParaIndex& slot, int32_t value);
    void insertStr(const ExtParaIndex& slot, std::string value);

    const IntValues& intValues() const { return m_intValues; }
    const StrValues& strValues() const { return m_strValues; }
    bool empty() const { return m_intValues.empty() && m_strValues.empty(); }
    bool operator==(const ExtDefaultSet& other) const {
        return m_intValues == other.m_intValues && m_strValues == other.m_strValues;
    }

  private:
    // Made at the first value of a start-up's set.
    void firstValue();

    IntValues m_intValues;
    StrValues m_strValues;
    bool m_makesHolder = false;
};

}  // namespace kORTfm

#endif
