// SADBType::SADBdt_T: the column type codes of a table schema, shaped like the database access
// layer's, on their own so that a header naming them (the table maintenance's) need not bring
// the database access objects (SQLAPI.h) with it.
//
// Results: none; a plain enumeration.
#ifndef KORT_PLATFORM_FMDB_SADBTYPE_H
#define KORT_PLATFORM_FMDB_SADBTYPE_H

// Column type codes as the alarm library uses them. Codes without an enumerator here are not
// used by any caller.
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
