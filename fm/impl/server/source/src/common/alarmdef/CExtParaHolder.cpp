#include "CExtParaHolder.h"

#include <ace/Guard_T.h>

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

CExtParaHolder::CExtParaHolder() : m_rwMutex(new QZFMStripedRWMutex()) {
    QZFM_FUNC_TRACE("CExtParaHolder::CExtParaHolder");
}

CExtParaHolder::~CExtParaHolder() { QZFM_FUNC_TRACE("CExtParaHolder::~CExtParaHolder"); }

void CExtParaHolder::insertIntExtValue(ExtParaIndex& slot, int32_t value) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    m_intExtValueMap.insert(std::make_pair(slot, value));  // an existing slot keeps its value
}

void CExtParaHolder::insertStrExtValue(ExtParaIndex& slot, std::string value) {
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    m_strExtValueMap.emplace(slot, std::move(value));  // an existing slot keeps its text
}

void CExtParaHolder::publish(const ExtDefaultSet& defaults) {
    if (defaults.empty()) return;
    QZFMStripedRWMutex::WriteGuard guard(*m_rwMutex);
    // Merged into copies first, so that a failed allocation leaves the published maps whole.
    std::map<ExtParaIndex, int32_t> intValues = m_intExtValueMap;
    std::map<ExtParaIndex, std::string> strValues = m_strExtValueMap;
    intValues.insert(defaults.intValues().begin(), defaults.intValues().end());
    strValues.insert(defaults.strValues().begin(), defaults.strValues().end());
    m_intExtValueMap.swap(intValues);
    m_strExtValueMap.swap(strValues);
}

void CExtParaHolder::fillIntAndStrExtVal(AlmRecord_t& record) {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    for (const auto& entry : m_intExtValueMap)
        record.setIntExtParam(entry.first.group, entry.first.index, entry.second);
    for (const auto& entry : m_strExtValueMap)
        record.setStrExtParam(entry.first.group, entry.first.index, entry.second.c_str());
}

void CExtParaHolder::getDefaults(std::map<ExtParaIndex, int32_t>& intValues,
                                 std::map<ExtParaIndex, std::string>& strValues) {
    QZFMStripedRWMutex::ReadGuard guard(*m_rwMutex);
    intValues = m_intExtValueMap;
    strValues = m_strExtValueMap;
}

}  // namespace kORTfm
