// The field type codes of QZFMAlarmFieldProp under short names, for tables of cases that
// would otherwise spell them as bare numbers.
#ifndef ALARMDEF_TESTS_SUPPORT_FIELDTYPES_H
#define ALARMDEF_TESTS_SUPPORT_FIELDTYPES_H

#include "QZFMAlarmFieldProp.h"

namespace alarmdef_test {

constexpr long kInteger = QZFMAlarmFieldProp::TYPE_INTEGER;
constexpr long kString = QZFMAlarmFieldProp::TYPE_STRING;
constexpr long kIntExt = QZFMAlarmFieldProp::TYPE_INT_EXT;
constexpr long kStrExt = QZFMAlarmFieldProp::TYPE_STR_EXT;
constexpr long kUnknownType = QZFMAlarmFieldProp::TYPE_UNKNOWN;

}  // namespace alarmdef_test

#endif
