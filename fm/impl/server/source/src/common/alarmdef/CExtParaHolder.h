// kORTfm::CExtParaHolder: the process-wide holder of extension parameter defaults.
//
// A build of the field manager gathers the default value of each extension field in an
// ExtDefaultSet and publishes the set here only when the build succeeds, so a rejected
// definition set registers nothing. publish() adds a set (the first value of a slot wins),
// replace() makes a set the current one; which the start-up and a reload use is stated once,
// in QZFMLiveDefinitions::DefaultRule. The defaults replaced stay for the records created with
// their record layouts, so that a record is filled with the defaults of the set it was laid
// out by, found in one probe whatever the number of reloads (sets with the same defaults share
// one copy). The service fills new alarm records with all
// of them, integer defaults first, each kind in slot order. The holder owns its values until
// destroy(). Filling takes the read/write lock shared, registering takes it exclusively, so a
// record is always filled from one consistent set of defaults.
//
// No result codes. Registering, publishing and copying the defaults out let std::bad_alloc
// through with the holder as it was; filling throws nothing of its own.
#ifndef QZFM_ALARMDEF_CEXTPARAHOLDER_H
#define QZFM_ALARMDEF_CEXTPARAHOLDER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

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
    void fillIntAndStrExtVal(AlmRecord_t& record);
    // Copies of every default, each kind in slot order (for reports such as the tool's dump).
    void getDefaults(std::map<ExtParaIndex, int32_t>& intValues,
                     std::map<ExtParaIndex, std::string>& strValues);

    CExtParaHolder(const CExtParaHolder&) = delete;
    CExtParaHolder& operator=(const CExtParaHolder&) = delete;

  private:
    friend class ::QZFMLiveDefinitions;  // start-up, reload and clean-up

    // Whether a holder exists and has defaults; makes no holder.
    static bool holdsDefaults();
    // Makes the values of `next` the current defaults (a kept set of the same content, else a
    // copy kept from now on), tied to its layouts' publication; the ones before stay for the
    // records laid out with their layouts until forgetEarlier() or destroy(). The bytes the
    // holder keeps more from now on.
    size_t replace(const LayoutDefaults& next);
    // Ties the current defaults to the publication of `layouts` (the module start-up).
    void tieToLayouts(const LayoutDefaults& layouts);
    // The current defaults.
    std::shared_ptr<const ExtDefaultSet> current();
    // Drops the defaults kept for earlier layouts (the module clean-up: records laid out
    // before it are filled with the current defaults afterwards); makes no holder.
    static void forgetEarlier();

    CExtParaHolder();
    ~CExtParaHolder();

    // The current defaults, changed in place by the inserts only while no one else shares them.
    ExtDefaultSet& writableCurrent();

    // The defaults of a publication of the record layouts (held, so that its address is not
    // taken by a later one).
    struct Tied {
        std::shared_ptr<const void> publication;
        std::shared_ptr<const ExtDefaultSet> values;
    };

    std::shared_ptr<ExtDefaultSet> m_current;          // never null
    std::shared_ptr<const void> m_currentPublication;  // null: tied to none
    // The defaults of earlier publications, by the publication's address, and each content
    // kept once, by its hash.
    std::unordered_map<const void*, Tied> m_earlier;
    std::unordered_multimap<uint64_t, std::shared_ptr<const ExtDefaultSet>> m_kept;
    // Readers spread over stripes, so that fills run side by side; held by pointer so that
    // the lock stays internal to the library.
    std::unique_ptr<QZFMStripedRWMutex> m_rwMutex;
};

}  // namespace kORTfm

#endif
