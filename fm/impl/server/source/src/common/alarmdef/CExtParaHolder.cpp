#include "CExtParaHolder.h"

#include <ace/Guard_T.h>

#include "QZFMLayoutDefaults.h"
#include "QZFMProcessSlot.h"
#include "QZFMStripedRWMutex.h"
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
    : m_current(std::make_shared<LayoutDefaults>()), m_rwMutex(new QZFMStripedRWMutex()) {
    QZFM_FUNC_TRACE("CExtParaHolder::CExtParaHolder");
}

CExtParaHolder::~CExtParaHolder() { QZFM_FUNC_TRACE("CExtParaHolder::~CExtParaHolder"); }

LayoutDefaults& CExtParaHolder::writableCurrent() {
    // Shared with a definition set or a caller of current(): those keep what they were given.
    if (m_current.use_count() > 1) m_current = std::make_shared<LayoutDefaults>(*m_current);
    return *m_current;
}

void CExtParaHolder::insertIntExtValue(ExtParaIndex& slot, int32_t value) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    writableCurrent().values.insertInt(slot, value);  // an existing slot keeps its value
}

void CExtParaHolder::insertStrExtValue(ExtParaIndex& slot, std::string value) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    writableCurrent().values.insertStr(slot, std::move(value));  // an existing slot keeps its text
}

void CExtParaHolder::publish(const ExtDefaultSet& defaults) {
    if (defaults.empty()) return;
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    // Merged into a copy first, so that a failed allocation leaves the published defaults whole.
    auto merged = std::make_shared<LayoutDefaults>(*m_current);
    for (const auto& entry : defaults.intValues())
        merged->values.insertInt(entry.first, entry.second);
    for (const auto& entry : defaults.strValues())
        merged->values.insertStr(entry.first, entry.second);
    m_current.swap(merged);
}

void CExtParaHolder::replace(const std::shared_ptr<const LayoutDefaults>& next) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    m_earlier.reserve(m_earlier.size() + 1);  // so that nothing below can fail
    m_earlier.push_back(std::move(m_current));
    // The holder never changes a shared entry in place (writableCurrent copies it first).
    m_current = std::const_pointer_cast<LayoutDefaults>(next);
}

void CExtParaHolder::tieToLayouts(const LayoutDefaults& layouts) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    LayoutDefaults& current = writableCurrent();
    current.intLayout = layouts.intLayout;
    current.strLayout = layouts.strLayout;
    current.publication = layouts.publication;
}

void CExtParaHolder::forgetEarlier() {
    CExtParaHolder* holder = holderSlot().peek();
    if (holder == nullptr) return;
    std::vector<std::shared_ptr<const LayoutDefaults>> earlier;  // released after the lock
    QZFMStripedRWMutex::WriteGuard guard(*holder->m_rwMutex);
    earlier.swap(holder->m_earlier);
}

bool CExtParaHolder::holdsDefaults() {
    CExtParaHolder* holder = holderSlot().peek();
    if (holder == nullptr) return false;
    QZFMStripedRWMutex::ReadGuard guard(*holder->m_rwMutex);
    return !holder->m_current->values.empty();
}

std::shared_ptr<const LayoutDefaults> CExtParaHolder::current() {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    return m_current;
}

void CExtParaHolder::fillIntAndStrExtVal(AlmRecord_t& record) {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    // The newest entry laid out as the record is, else the current one (a record laid out by
    // someone else than a start-up or reload takes what it can of the current defaults).
    const LayoutDefaults* chosen = m_current.get();
    if (!chosen->madeWith(record)) {
        for (auto it = m_earlier.rbegin(); it != m_earlier.rend(); ++it) {
            if ((*it)->madeWith(record)) {
                chosen = it->get();
                break;
            }
        }
    }
    for (const auto& entry : chosen->values.intValues())
        record.setIntExtParam(entry.first.group, entry.first.index, entry.second);
    for (const auto& entry : chosen->values.strValues())
        record.setStrExtParam(entry.first.group, entry.first.index, entry.second.c_str());
}

void CExtParaHolder::getDefaults(std::map<ExtParaIndex, int32_t>& intValues,
                                 std::map<ExtParaIndex, std::string>& strValues) {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    intValues = m_current->values.intValues();
    strValues = m_current->values.strValues();
}

}  // namespace kORTfm
