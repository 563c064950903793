// libpq, loaded on first use. The fault database links no libpq: a process whose database is an
// SQLite file never maps libpq and the twenty libraries it brings (TLS, Kerberos, LDAP), which
// would cost every process a few milliseconds and a few megabytes at its start. LibpqLoader.cpp
// defines each libpq function the PostgreSQL engine calls, with libpq's own signature; the
// first call loads libpq.so.5 (the soname of every libpq since PostgreSQL 8.0) and each
// definition forwards to libpq's own function.
//
// The definitions are exported under libpq's names, so that a program that defines one of them
// itself (a benchmark timing libpq's calls) still sees every call the engine makes; a program
// that also links libpq gets the same functions whichever definition the dynamic linker binds.
//
// When libpq cannot be loaded, the functions answer as libpq does for a connection that could not
// be made (no connection, CONNECTION_BAD, no result); the PostgreSQL setting is refused before any
// of them is called, with the reason libpqAvailable() gives.
#ifndef KORT_PLATFORM_FMDB_ENGINE_POSTGRES_LIBPQLOADER_H
#define KORT_PLATFORM_FMDB_ENGINE_POSTGRES_LIBPQLOADER_H

#include <string>

namespace kORTfmdb {

// Loads libpq when it is not loaded yet (once per process; thread-safe). False, with `why`
// (when given) saying what the dynamic linker answered, when it cannot be loaded or lacks a
// function the engine calls.
bool libpqAvailable(std::string* why = nullptr);

}  // namespace kORTfmdb

#endif
