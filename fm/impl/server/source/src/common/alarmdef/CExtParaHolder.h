// kORTfm::CExtParaHolder: the process-wide holder of extension parameter defaults.
//
// A build of the field manager gathers the default value of each extension field in an
// ExtDefaultSet and publishes the set here only when the build succeeds, so a rejected
// definition set registers nothing; the first value of a slot wins, within a build and across
// builds. The service fills new alarm records with all of them, integer defaults first, each
// kind in slot order. The holder owns its values until destroy(). Filling takes the read/write
// lock shared, registering takes it exclusively, so a record is always filled from one
// consistent set of defaults.
//
// No result codes. Registering, publishing and copying the defaults out let std::bad_alloc
// through with the holder as it was; filling throws nothing of its own.
#ifndef QZFM_ALARMDEF_CEXTPARAHOLDER_H
#define QZFM_ALARMDEF_CEXTPARAHOLDER_H

#include <map>
#include <memory>
#include <string>

#include "ExtDefaultSet.h"
#include "ExtParaIndex.h"
#include "QZFMExport.h"

class QZFMStripedRWMutex;

namespace kORTfm {

class AlmRecord_t;

class QZFM_EXPORT CExtParaHolder {
  public:
    static CExtParaHolder* instance();
    // Discards the holder and every default; must not run while others use the holder.
    static void destroy();

    void insertIntExtValue(ExtParaIndex& slot, int32_t value);
    void insertStrExtValue(ExtParaIndex& slot, std::string value);
    // Adds every default of `defaults` whose slot has no value yet, all or nothing: when the
    // copy cannot be made (std::bad_alloc passes to the caller) the holder is left as it was.
    void publish(const ExtDefaultSet& defaults);
    void fillIntAndStrExtVal(AlmRecord_t& record);
    // Copies of every default, each kind in slot order (for reports such as the tool's dump).
    void getDefaults(std::map<ExtParaIndex, int32_t>& intValues,
                     std::map<ExtParaIndex, std::string>& strValues);

    CExtParaHolder(const CExtParaHolder&) = delete;
    CExtParaHolder& operator=(const CExtParaHolder&) = delete;

  private:
    CExtParaHolder();
    ~CExtParaHolder();

    std::map<ExtParaIndex, std::string> m_strExtValueMap;
    std::map<ExtParaIndex, int32_t> m_intExtValueMap;
    // Readers spread over stripes, so that fills run side by side; held by pointer so that
    // the lock stays internal to the library.
    std::unique_ptr<QZFMStripedRWMutex> m_rwMutex;
};

}  // namespace kORTfm

#endif
