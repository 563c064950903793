// kORTfm::CExtParaHolder: the process-wide holder of extension parameter defaults.
//
// A build of the field manager gathers the default value of each extension field in an
// ExtDefaultSet and publishes the set here only when the build succeeds, so a rejected
// definition set registers nothing; the first value of a slot wins, within a build and across
// start-up builds. A reload instead replaces every default by its set's (replace), tied to the
// record layouts it published: the defaults before stay for the records created with their
// layouts, so that a record is filled with the defaults of the set it was laid out by. The
// service fills new alarm records with all of them, integer defaults first, each kind in slot
// order. The holder owns its values until destroy(). Filling takes the read/write lock shared,
// registering takes it exclusively, so a record is always filled from one consistent set of
// defaults.
//
// No result codes. Registering, publishing and copying the defaults out let std::bad_alloc
// through with the holder as it was; filling throws nothing of its own.
#ifndef QZFM_ALARMDEF_CEXTPARAHOLDER_H
#define QZFM_ALARMDEF_CEXTPARAHOLDER_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExtDefaultSet.h"
#include "ExtParaIndex.h"
#include "QZFMExport.h"

class QZFMLiveDefinitions;
class QZFMStripedRWMutex;

namespace kORTfm {

class AlmRecord_t;
struct LayoutDefaults;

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
    // Makes `next` the current defaults; the ones before are kept for the records laid out
    // with them (see above) until forgetEarlier() or destroy(). Takes no copy.
    void replace(const std::shared_ptr<const LayoutDefaults>& next);
    // Ties the current defaults to the record layouts of `layouts` just published (the module
    // start-up); its values play no part.
    void tieToLayouts(const LayoutDefaults& layouts);
    // Drops the defaults kept for earlier layouts (the module clean-up); makes no holder.
    static void forgetEarlier();
    // The current defaults as one entry.
    std::shared_ptr<const LayoutDefaults> current();
    void fillIntAndStrExtVal(AlmRecord_t& record);
    // Copies of every default, each kind in slot order (for reports such as the tool's dump).
    void getDefaults(std::map<ExtParaIndex, int32_t>& intValues,
                     std::map<ExtParaIndex, std::string>& strValues);

    CExtParaHolder(const CExtParaHolder&) = delete;
    CExtParaHolder& operator=(const CExtParaHolder&) = delete;

  private:
    friend class ::QZFMLiveDefinitions;
    // Whether a holder exists and has defaults; makes no holder.
    static bool holdsDefaults();

    CExtParaHolder();
    ~CExtParaHolder();

    // The current defaults; changed in place by the inserts only while no one else shares it.
    LayoutDefaults& writableCurrent();

    std::shared_ptr<LayoutDefaults> m_current;
    std::vector<std::shared_ptr<const LayoutDefaults>> m_earlier;  // oldest first
    // Readers spread over stripes, so that fills run side by side; held by pointer so that
    // the lock stays internal to the library.
    std::unique_ptr<QZFMStripedRWMutex> m_rwMutex;
};

}  // namespace kORTfm

#endif
