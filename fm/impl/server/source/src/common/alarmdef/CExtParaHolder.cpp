#include "CExtParaHolder.h"

#include <ace/Guard_T.h>

#include "QZFMLayoutDefaults.h"
#include "QZFMMemory.h"
#include "QZFMProcessSlot.h"
#include "QZFMStripedRWMutex.h"
#include "QZFMText.h"
#include "QZFMTrace.h"
#include "almrecord/AlmRecord.h"

namespace kORTfm {

namespace {

QZFMProcessSlot<CExtParaHolder>& holderSlot() {
    static auto* slot = new QZFMProcessSlot<CExtParaHolder>();  // never destroyed
    return *slot;
}

}  // namespace

CExtParaHolder* CExtParaHolder::instance() {
    return holderSlot().get([] { return new CExtParaHolder(); });
}

void CExtParaHolder::destroy() {
    QZFM_FUNC_TRACE("CExtParaHolder::Destroy");
    holderSlot().discard([](CExtParaHolder* holder) { delete holder; });
}

CExtParaHolder::CExtParaHolder()
    : m_current(std::make_shared<ExtDefaultSet>()), m_rwMutex(new QZFMStripedRWMutex()) {
    QZFM_FUNC_TRACE("CExtParaHolder::CExtParaHolder");
}

CExtParaHolder::~CExtParaHolder() { QZFM_FUNC_TRACE("CExtParaHolder::~CExtParaHolder"); }

ExtDefaultSet& CExtParaHolder::writableCurrent() {
    // Shared with a definition set, a caller of current() or the kept sets: those keep what
    // they were given.
    if (m_current.use_count() > 1) m_current = std::make_shared<ExtDefaultSet>(*m_current);
    return *m_current;
}

void CExtParaHolder::insertIntExtValue(ExtParaIndex& slot, int32_t value) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    writableCurrent().insertInt(slot, value);  // an existing slot keeps its value
}

void CExtParaHolder::insertStrExtValue(ExtParaIndex& slot, std::string value) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    writableCurrent().insertStr(slot, std::move(value));  // an existing slot keeps its text
}

void CExtParaHolder::publish(const ExtDefaultSet& defaults) {
    if (defaults.empty()) return;
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    // Merged into a copy first, so that a failed allocation leaves the published defaults whole.
    auto merged = std::make_shared<ExtDefaultSet>(*m_current);
    for (const auto& entry : defaults.intValues()) merged->insertInt(entry.first, entry.second);
    for (const auto& entry : defaults.strValues()) merged->insertStr(entry.first, entry.second);
    m_current.swap(merged);
}

namespace {

uint64_t contentHash(const ExtDefaultSet& defaults) {
    uint64_t hash = 0;
    auto step = [&hash](uint64_t value) { hash = (hash ^ value) * 0x9e3779b97f4a7c15ULL; };
    auto slot = [](const ExtParaIndex& s) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(s.group)) << 32) |
               static_cast<uint32_t>(s.index);
    };
    for (const auto& entry : defaults.intValues()) {
        step(slot(entry.first));
        step(static_cast<uint32_t>(entry.second));
    }
    for (const auto& entry : defaults.strValues()) {
        step(~slot(entry.first));
        step(qzfm::nameHash(entry.second));
    }
    return hash;
}

// The heap a set of defaults takes: its map nodes (three pointers and a colour beside each
// entry), its texts, and the set itself in its shared block.
size_t bytesOf(const ExtDefaultSet& defaults) {
    const size_t nodeHeader = 4 * sizeof(void*);
    size_t bytes = qzfm::allocationBytes(sizeof(ExtDefaultSet) + 2 * sizeof(long));
    bytes += defaults.intValues().size() *
             qzfm::allocationBytes(nodeHeader + sizeof(ExtDefaultSet::IntValues::value_type));
    for (const auto& entry : defaults.strValues())
        bytes += qzfm::allocationBytes(nodeHeader + sizeof(entry)) + qzfm::textBytes(entry.second);
    return bytes;
}

}  // namespace

size_t CExtParaHolder::replace(const LayoutDefaults& next) {
    // A set of the same content as one kept already is that one: reloads back and forth
    // between versions keep each version's defaults once.
    const uint64_t hash = contentHash(next.values);
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    std::shared_ptr<const ExtDefaultSet> values;
    const auto range = m_kept.equal_range(hash);
    for (auto it = range.first; it != range.second && !values; ++it)
        if (*it->second == next.values) values = it->second;
    // What can fail first, so that a failed allocation leaves the holder as it was (a set kept
    // for no one costs only memory until the clean-up).
    size_t bytes = 0;
    const size_t node = qzfm::allocationBytes(2 * sizeof(void*) + sizeof(uint64_t) + sizeof(Tied));
    if (!values) {
        values = std::make_shared<const ExtDefaultSet>(next.values);
        m_kept.emplace(hash, values);
        bytes += node + bytesOf(*values);
    }
    if (m_currentPublication != nullptr) {
        m_earlier.emplace(m_currentPublication.get(), Tied{m_currentPublication, m_current});
        bytes += node + sizeof(void*);  // and its share of the bucket array
    }
    // The holder never changes a shared set in place (writableCurrent copies it first).
    m_current = std::const_pointer_cast<ExtDefaultSet>(values);
    m_currentPublication = next.publication;
    return bytes;
}

void CExtParaHolder::tieToLayouts(const LayoutDefaults& layouts) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    m_currentPublication = layouts.publication;
}

void CExtParaHolder::forgetEarlier() {
    CExtParaHolder* holder = holderSlot().peek();
    if (holder == nullptr) return;
    // Released after the lock.
    std::unordered_map<const void*, Tied> earlier;
    std::unordered_multimap<uint64_t, std::shared_ptr<const ExtDefaultSet>> kept;
    QZFMStripedRWMutex::WriteGuard guard(*holder->m_rwMutex);
    earlier.swap(holder->m_earlier);
    kept.swap(holder->m_kept);
    holder->m_currentPublication.reset();
}

bool CExtParaHolder::holdsDefaults() {
    CExtParaHolder* holder = holderSlot().peek();
    if (holder == nullptr) return false;
    QZFMStripedRWMutex::ReadGuard guard(*holder->m_rwMutex);
    return !holder->m_current->empty();
}

std::shared_ptr<const ExtDefaultSet> CExtParaHolder::current() {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    return m_current;
}

void CExtParaHolder::fillIntAndStrExtVal(AlmRecord_t& record) {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    // The defaults published with the record's layouts, else the current ones (a record laid
    // out by someone else than a start-up or reload takes what it can of the current defaults).
    const ExtDefaultSet* chosen = m_current.get();
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    const void* madeWith =
        env != nullptr && !m_earlier.empty() ? env->publicationOf(record) : nullptr;
    if (madeWith != nullptr && madeWith != m_currentPublication.get()) {
        const auto it = m_earlier.find(madeWith);
        if (it != m_earlier.end()) chosen = it->second.values.get();
    }
    for (const auto& entry : chosen->intValues())
        record.setIntExtParam(entry.first.group, entry.first.index, entry.second);
    for (const auto& entry : chosen->strValues())
        record.setStrExtParam(entry.first.group, entry.first.index, entry.second.c_str());
}

void CExtParaHolder::getDefaults(std::map<ExtParaIndex, int32_t>& intValues,
                                 std::map<ExtParaIndex, std::string>& strValues) {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    intValues = m_current->intValues();
    strValues = m_current->strValues();
}

}  // namespace kORTfm
