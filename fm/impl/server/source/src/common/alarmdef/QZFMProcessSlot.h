// QZFMProcessSlot<T>: the one way the library keeps a process-wide object that can be replaced
// or discarded (the field manager, the extension default holder).
//
// The slot itself is made on first use and never destroyed (see the instance functions), so
// it can be reached until the process ends, from any static destructor included. It holds the
// current object: get() makes one, owned by the slot, when there is none (a double-checked
// lock, so that readers after the first take no lock); install() puts another in place, owned
// or borrowed, while readers go on; discard() deletes the object if the slot owns it. Internal
// (not installed).
//
// Every piece of process-wide state, and who resets it:
// - library: the field manager (QZFMAlarmFieldPropManager::instance / destroy), the extension
//   defaults (kORTfm::CExtParaHolder::instance / destroy), the additional-text limit
//   (QZFMAlarmFieldPropManager::setAlmAppendInfoLimit, 250 until a build sets it), the open main
//   definition file (QZFMAlarmFieldPropManagerFactory::CleanCfg; the file and its lock are made the
//   same way, never destroyed), the in-code schema-change settings (QZFMSchemaChangeSettings::
//   reset) and the stripe counter of QZFMStripedRWMutex (spreads readers only;
//   never reset).
// - stand-ins, each made on first use and never destroyed: the trace client (threshold and file
//   from the environment at first use, settable in code with a service's sink; trace capture
//   set and cleared by its tests), the in-code settings of the environment wrapper
//   (kORTCommonUtils::kORTsetenv / kORTresetenv, KORT_ROOT among them), the fault
//   database settings and pool (kORTfmdb::CDBMaintain::reset), the fault plan
//   (FaultPlan::clear), the statement journal and its dry run (StatementJournal::clear /
//   setDryRun), the schema locks this process holds and their wait listener (each lock goes
//   with its holder; SchemaLock::setWaitListener), the per-place thread limits
//   (CFMThreadLimitSingle::setLimit), and the published record layout
//   (kORTfm::AlmRecord_t::intExtMetadata / strExtMetadata, set by init; every distinct layout
//   published is kept for the process's life, since alarm records refer to it).
// - library: the live definitions (QZFMLiveDefinitions: the managers replaced and kept, every
//   field record made live, the fields made live since the start-up, the last reload's
//   status), reset by the module clean-up but the reload counts, which run for the process.
// The module start-up and reload set the manager, the defaults, the limit and the record
// layout. Its clean-up discards the manager and the replaced sets, and the caller's CleanCfg and
// CExtParaHolder::destroy close the main file and drop the defaults; the limit and the record
// layout stay until the next accepted start-up replaces them (see README.md, using the
// library). The tests' alarmdef_test::resetProcessState resets every item above that a test
// can change.
#ifndef QZFM_ALARMDEF_QZFMPROCESSSLOT_H
#define QZFM_ALARMDEF_QZFMPROCESSSLOT_H

#include <ace/Guard_T.h>
#include <ace/Thread_Mutex.h>

#include <atomic>

template <typename T>
class QZFMProcessSlot {
  public:
    QZFMProcessSlot() = default;
    QZFMProcessSlot(const QZFMProcessSlot&) = delete;
    QZFMProcessSlot& operator=(const QZFMProcessSlot&) = delete;

    // The current object; `make()` (returning a new T) supplies an owned one when there is none.
    template <typename Make>
    T* get(Make make) {
        T* current = m_current.load(std::memory_order_acquire);
        if (current != nullptr) return current;
        ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
        current = m_current.load(std::memory_order_relaxed);
        if (current == nullptr) {
            current = make();
            m_owned = true;
            m_current.store(current, std::memory_order_release);
        }
        return current;
    }

    // The current object, or null: makes none.
    T* peek() const { return m_current.load(std::memory_order_acquire); }

    // Puts `next` in place (owned by the slot with `own`) and returns the object before, no
    // longer the slot's; `previousOwned`, when given, says whether the slot owned it. Readers
    // that got the object before keep using it: whoever takes it back keeps it alive for them.
    T* install(T* next, bool own, bool* previousOwned = nullptr) {
        ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
        T* previous = m_current.load(std::memory_order_relaxed);
        if (previousOwned != nullptr) *previousOwned = m_owned && previous != nullptr;
        m_owned = own;
        m_current.store(next, std::memory_order_release);
        return previous;
    }

    // Empties the slot and hands its object to `destroy` (which deletes it), if the slot owns
    // it; a borrowed object stays in place.
    template <typename Destroy>
    void discard(Destroy destroy) {
        ACE_Guard<ACE_Thread_Mutex> guard(m_mutex);
        T* current = m_current.load(std::memory_order_relaxed);
        if (m_owned && current != nullptr) {
            m_current.store(nullptr, std::memory_order_release);
            destroy(current);
        }
    }

  private:
    std::atomic<T*> m_current{nullptr};
    bool m_owned = false;
    ACE_Thread_Mutex m_mutex;  // serialises making and discarding
};

#endif
