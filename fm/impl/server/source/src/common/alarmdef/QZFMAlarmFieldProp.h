// QZFMAlarmFieldProp: the definition of one alarm field - a built-in field or one extension
// parameter (addressed by group and index) - as the definition files declare it.
//
// A plain value record: it owns its strings and nothing else, and copies deeply. The builders
// validate it; the record itself stores whatever it is given. The field manager owns the
// records it is handed.
#ifndef QZFM_ALARMDEF_QZFMALARMFIELDPROP_H
#define QZFM_ALARMDEF_QZFMALARMFIELDPROP_H

#include <cstdint>
#include <string>
#include <string_view>

#include "QZFMExport.h"

// The field manager files a record under its name, its dbName and its type, group and index
// together, as they are at hand-over. Changing one of these five later leaves the entry under its
// old hash, where lookups can miss it, so fill the record before pushPropList.
struct QZFM_EXPORT QZFMAlarmFieldProp {
    // Field type codes (values of `type` and `dbType`).
    enum {
        TYPE_INTEGER = 1,
        TYPE_STRING = 2,
        // The type is part of the manager's slot key, so an integer and a string extension may
        // share group 1, index 2: getProp(6, 1, 2) and getProp(7, 1, 2) look up different slots.
        TYPE_INT_EXT = 6,
        TYPE_STR_EXT = 7,
        TYPE_UNKNOWN = 9
    };

    // Names of the built-in fields, as the definition files declare them.
    static const char* const ALARM_FIELD_NAME_LIST_ID;
    static const char* const ALARM_FIELD_NAME_CATEGORY;
    static const char* const ALARM_FIELD_NAME_LOG_ID;
    static const char* const ALARM_FIELD_NAME_FDN;
    static const char* const ALARM_FIELD_NAME_NETYPE;
    static const char* const ALARM_FIELD_NAME_NEFDN;
    static const char* const ALARM_FIELD_NAME_DEVCSN;
    static const char* const ALARM_FIELD_NAME_ID;
    static const char* const ALARM_FIELD_NAME_TYPE;
    static const char* const ALARM_FIELD_NAME_ALMLEVEL;
    static const char* const ALARM_FIELD_NAME_RESTORE;
    static const char* const ALARM_FIELD_NAME_CONFIRM;
    static const char* const ALARM_FIELD_NAME_OPERATOR;
    static const char* const ALARM_FIELD_NAME_PARA1;
    static const char* const ALARM_FIELD_NAME_PARA2;
    static const char* const ALARM_FIELD_NAME_PARA3;
    static const char* const ALARM_FIELD_NAME_PARA4;
    static const char* const ALARM_FIELD_NAME_PARA5;
    static const char* const ALARM_FIELD_NAME_PARA6;
    static const char* const ALARM_FIELD_NAME_PARA7;
    static const char* const ALARM_FIELD_NAME_PARA8;
    static const char* const ALARM_FIELD_NAME_PARA9;
    static const char* const ALARM_FIELD_NAME_PARA10;
    static const char* const ALARM_FIELD_NAME_LOCATION;
    static const char* const ALARM_FIELD_NAME_APPENDINFO;
    static const char* const ALARM_FIELD_NAME_LINKFDN;
    static const char* const ALARM_FIELD_NAME_LINKTYPE;
    static const char* const ALARM_FIELD_NAME_RESONID;
    static const char* const ALARM_FIELD_NAME_CLEAR_OPERATOR;
    static const char* const ALARM_FIELD_NAME_NEFDN_STR;
    static const char* const ALARM_FIELD_NAME_FDN_STR;
    static const char* const ALARM_FIELD_NAME_LINKFDN_STR;

    QZFMAlarmFieldProp();

    // The reference points into the record: it holds until the name is set again or the record is
    // destroyed. The other string getters work alike.
    const std::string& getName() const { return name; }
    // The pointer must not be null, and copying stops at the first zero byte.
    void setName(const char* value) { name = value; }
    // Copies exactly the view's length, so a piece of a larger buffer needs no terminator. A
    // std::string argument also lands here.
    void setName(std::string_view value) { name.assign(value); }
    const std::string& getDbName() const { return dbName; }
    // On Oracle the manager keys this name in upper case and converts the searched name too, so
    // alarmId and ALARMID meet; elsewhere case counts.
    void setDbName(const char* value) { dbName = value; }
    void setDbName(std::string_view value) { dbName.assign(value); }
    long getGroup() const { return group; }
    // Narrows without a range check, as the other numeric setters do: where long has 64 bits,
    // 4294967297 is stored as 1.
    void setGroup(long value) { group = static_cast<int32_t>(value); }
    long getIndex() const { return index; }
    // Records left at group 0, index 0 share one slot per type: of two with type 2, getProp(2, 0,
    // 0) gives the one handed over first.
    void setIndex(long value) { index = static_cast<int32_t>(value); }
    long getType() const { return type; }
    void setType(long value) { type = static_cast<int32_t>(value); }
    long getDbType() const { return dbType; }
    // Not part of any lookup key of the manager, unlike the type.
    void setDbType(long value) { dbType = static_cast<int32_t>(value); }
    long getLength() const { return length; }
    void setLength(long value) { length = static_cast<int32_t>(value); }
    long getDbLength() const { return dbLength; }
    void setDbLength(long value) { dbLength = static_cast<int32_t>(value); }
    const std::string& getTitle() const { return title; }
    void setTitle(const char* value) { title = value; }
    void setTitle(std::string_view value) { title.assign(value); }
    const std::string& getDescription() const { return description; }
    void setDescription(const char* value) { description = value; }
    void setDescription(std::string_view value) { description.assign(value); }
    bool getIsDbIndex() const { return isDbIndex; }
    void setIsDbIndex(bool value) { isDbIndex = value; }
    bool getIsDBUnique() const { return isDBUnique; }
    void setIsDBUnique(bool value) { isDBUnique = value; }
    bool getIsDBnullAllowed() const { return isDBnullAllowed; }
    void setIsDBnullAllowed(bool value) { isDBnullAllowed = value; }
    bool getIsPersistent() const { return isPersistent; }
    void setIsPersistent(bool value) { isPersistent = value; }
    const std::string& getIdMap() const { return idMap; }
    void setIdMap(const char* value) { idMap = value; }
    void setIdMap(std::string_view value) { idMap.assign(value); }

    std::string name;
    std::string dbName;
    int32_t group;
    int32_t index;
    int32_t type;
    int32_t dbType;
    int32_t length;
    int32_t dbLength;
    std::string title;
    std::string description;
    bool isDbIndex;
    bool isDBUnique;
    bool isDBnullAllowed;
    bool isPersistent;
    // Several fields may share one value: getFieldNameByMapType compares it whole with the
    // requested tag and collects the dbName of each match in hand-over order.
    std::string idMap;
};

#endif
