// How the PostgreSQL engine recognises a database setting as its own, and shows it: a libpq
// connection URI (scheme postgresql or postgres, in any letter case) or a key=value connection
// string (text that begins, after blanks, with a word of letters, digits and '_' followed by
// blanks and '='). Either is read by libpq's own parser (PQconninfoParse); one libpq refuses
// is refused, never taken for a file. libpq compares the scheme in lower case only, so the
// connection string handed on has it in lower case.
//
// Secrets: the location's shown() masks every value libpq would take as a secret (its options
// displayed as '*': password, sslpassword, ...) as "***", in the URI's user information and
// among its parameters (percent-encoded names included) alike; a key=value string is shown as
// libpq read it. A refusal's reason never quotes the setting (libpq's own messages may quote a
// password).
//
// Results: nullopt for a setting that is not PostgreSQL's; a refused location for one that is
// but cannot be read. std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESSETTING_H
#define KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESSETTING_H

#include <optional>
#include <string>

#include "fmdb/engine/DatabaseLocation.h"

namespace kORTfmdb {

std::optional<DatabaseLocation> recognisePostgresSetting(const std::string& setting);

}  // namespace kORTfmdb

#endif
