// tagAlarmFieldPropMsg: the number of IntExt and StrExt parameters of one module group, as the
// factory counts them from the module files; AlarmFieldPropGroupMsgMap holds them by group
// number, ascending. Plain values; nothing throws but std::bad_alloc from the map.
#ifndef QZFM_ALARMDEF_TAGALARMFIELDPROPMSG_H
#define QZFM_ALARMDEF_TAGALARMFIELDPROPMSG_H

#include <cstdint>
#include <map>

#include "QZFMExport.h"

struct QZFM_EXPORT tagAlarmFieldPropMsg {
    int32_t m_siIntCount;
    int32_t m_siStrCount;
};

typedef std::map<int32_t, tagAlarmFieldPropMsg> AlarmFieldPropGroupMsgMap;

#endif
