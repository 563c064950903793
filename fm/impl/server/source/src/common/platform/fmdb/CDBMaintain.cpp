/*
 * Creates the process's one maintenance object on first use and seeds its client type from the
 * environment, where unset, empty or non-numeric text counts as 0.
 */
#include "fmdb/CDBMaintain.h"

#include <cstdlib>

namespace kORTfmdb {

namespace {

int clientTypeFromEnvironment() {
    const char* value = std::getenv("KORT_FMDB_CLIENT_TYPE");
    if (value == nullptr || *value == '\0') return 0;
    char* end = nullptr;
    long parsed = std::strtol(value, &end, 10);
    // Text after the digits is ignored: "8x" gives 8.
    return end == value ? 0 : static_cast<int>(parsed);
}

}  // namespace

CDBMaintain* CDBMaintain::instance() {
    static CDBMaintain* maintain = new CDBMaintain();  // process lifetime, never destroyed
    return maintain;
}

CDBMaintain::CDBMaintain() : m_clientType(clientTypeFromEnvironment()) {}

void CDBMaintain::resetClientType() { setClientType(clientTypeFromEnvironment()); }

}  // namespace kORTfmdb
