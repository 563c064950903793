// The column type codes of a table schema.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_SADBTYPE_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_SADBTYPE_H

struct SADBType {
    enum SADBdt_T {
        SADBdt_Unknown = 0,
        SADBdt_TinyInt = 1,
        SADBdt_SmallInt = 2,
        SADBdt_Int = 3,
        SADBdt_BigInt = 6,
        SADBdt_VarChar = 10,
        SADBdt_NVarChar = 11,
    };
};

#endif
