#include "QZFMAlarmFieldLog.h"

#include "QZFMAlarmFieldPropManager.h"

namespace {
const size_t kReservedFieldNames = 80;
}

QZFMAlarmFieldLog::QZFMAlarmFieldLog() { m_fieldNames.reserve(kReservedFieldNames); }

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value is the signature callers link to
QZFMAlarmFieldProp* QZFMAlarmFieldLog::getConcreteProp(std::string name) const {
    return QZFMAlarmFieldPropManager::instance()->getProp(name);
}
