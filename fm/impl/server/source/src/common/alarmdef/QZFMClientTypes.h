// The client types of the fault database (its getDBType(), in SQLAPI++'s numbering) that
// change what the table maintenance writes: 2 Oracle, 3 SQL Server, 8 Sybase, and 11, handled
// exactly like 8 everywhere; every other number takes the default branch of each rule.
// Internal (not installed).
#ifndef QZFM_ALARMDEF_QZFMCLIENTTYPES_H
#define QZFM_ALARMDEF_QZFMCLIENTTYPES_H

namespace qzfm {

inline constexpr int kClientOracle = 2;
inline constexpr int kClientSqlServer = 3;
inline constexpr int kClientSybase = 8;
inline constexpr int kClientSybaseToo = 11;

constexpr bool isSybaseClient(int client) {
    return client == kClientSybase || client == kClientSybaseToo;
}

}  // namespace qzfm

#endif
