/*
 * Defines the texts that name the built-in fields and the values a record starts with before it is
 * filled. Passed to QZFMAlarmFieldPropManager::getProp, such a text is compared whole with the
 * record names, so changing a letter here finds nothing unless the records carry the same change.
 */
#include "QZFMAlarmFieldProp.h"

const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_LIST_ID = "listId";
// The text often differs from the constant's name: this one reads eventSubType, and
// ALARM_FIELD_NAME_TYPE reads functionType.
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_CATEGORY = "eventSubType";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOG_ID = "logId";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_FDN = "moDn";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_NETYPE = "neType";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_NEFDN = "neDn";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_DEVCSN = "agentSn";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_ID = "alarmId";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_TYPE = "functionType";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_ALMLEVEL = "severity";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_RESTORE = "clearStatus";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_CONFIRM = "ackStatus";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_OPERATOR = "ackOperator";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA1 = "param1";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA2 = "param2";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA3 = "param3";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA4 = "param4";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA5 = "param5";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA6 = "param6";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA7 = "param7";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA8 = "param8";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA9 = "param9";
// Begins with the whole of param1, so these names must be compared in full; a prefix test for
// param1 would also accept this one.
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_PARA10 = "param10";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_LOCATION = "location";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_APPENDINFO = "addtionalText";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_LINKFDN = "linkDn";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_LINKTYPE = "linkType";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_RESONID = "reasonId";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_CLEAR_OPERATOR = "clearOperator";
// A separate key from neDn of ALARM_FIELD_NAME_NEFDN: looking up one does not find a record named
// with the other.
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_NEFDN_STR = "neDnStr";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_FDN_STR = "moDnStr";
const char* const QZFMAlarmFieldProp::ALARM_FIELD_NAME_LINKFDN_STR = "linkDnStr";

// Type 0 is none of the declared type codes, so the type has to be set before the record describes
// a field. Flags left alone give a nullable, persistent field without an index. The strings start
// empty by themselves.
QZFMAlarmFieldProp::QZFMAlarmFieldProp()
    : group(0),
      index(0),
      type(0),
      dbType(0),
      length(0),
      dbLength(0),
      isDbIndex(false),
      isDBUnique(false),
      isDBnullAllowed(true),
      isPersistent(true) {}
