// The client types (SQLAPI++ numbering) by which CDBMaintain::getDBType() names the database
// product, named once for the library, the fault database and the tool. Only these numbers
// change behaviour; every other one is the default product. ProductFacts.h maps each to its
// product's row, which holds the product's names.
#ifndef KORT_PLATFORM_FMDB_PRODUCT_CLIENTTYPE_H
#define KORT_PLATFORM_FMDB_PRODUCT_CLIENTTYPE_H

namespace kORTfmdb {

inline constexpr int kClientDefault = 0;  // KORT_FMDB_CLIENT_TYPE's default
inline constexpr int kClientOracle = 2;
inline constexpr int kClientSqlServer = 3;
inline constexpr int kClientSybase = 8;
inline constexpr int kClientSybaseToo = 11;  // handled exactly like kClientSybase everywhere

constexpr bool isSybaseClient(int client) {
    return client == kClientSybase || client == kClientSybaseToo;
}

}  // namespace kORTfmdb

#endif
