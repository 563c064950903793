// DatabaseLocation: what a database setting (KORT_FMDB, setDatabasePath, the tool's --db)
// names, decided in one place by one rule, so that every user of the setting (the pool, the
// schema lock, the tool, every message) reads it alike. In order:
//
//   1. A URI, "scheme://..." (a letter, then letters, digits, '+', '-' or '.', then "://"):
//      with the scheme postgresql or postgres in any letter case, a PostgreSQL connection URI;
//      with any other scheme, refused.
//   2. Text that begins (after blanks) with a word of letters, digits and '_' followed by
//      blanks and '=': a PostgreSQL key=value connection string ("host=/run/pg dbname=fmdb").
//   3. Anything else: the path of an SQLite file. A file whose name has '=' before any '/'
//      ("a=b.sqlite") is written with a directory ("./a=b.sqlite").
//
// A PostgreSQL string is read by libpq's own parser (PQconninfoParse); one libpq refuses is
// refused here too, never taken for a file. libpq compares the scheme in lower case only, so
// the connection string handed on has it in lower case.
//
// Secrets: shown() is the setting as a message, a trace or an error may show it: every value
// libpq would take as a secret (its options displayed as '*': password, sslpassword, ...) is
// "***", in the URI's user information and among its parameters (percent-encoded names
// included) alike; a key=value string is shown as libpq read it. A refused setting is never
// shown: why() says what it is without quoting it (libpq's own messages may quote a password).
//
// Results: parse() never fails (a refusal is the kind Refused with its reason); std::bad_alloc
// passes.
#ifndef KORT_PLATFORM_FMDB_DATABASELOCATION_H
#define KORT_PLATFORM_FMDB_DATABASELOCATION_H

#include <cstddef>
#include <string>

namespace kORTfmdb {

class DatabaseLocation {
  public:
    enum class Kind { SqliteFile, Postgres, Refused };

    static DatabaseLocation parse(const std::string& setting);

    Kind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == Kind::Postgres; }
    bool isSqliteFile() const { return m_kind == Kind::SqliteFile; }

    // SqliteFile: the path. Postgres: the connection string for libpq. Refused: empty.
    const std::string& target() const { return m_target; }
    // Safe to show anywhere (see above); for a refused setting, a description of it.
    const std::string& shown() const { return m_shown; }
    // Refused: why, without quoting the setting; empty otherwise.
    const std::string& why() const { return m_why; }
    // The longest name the engine keeps as written, in bytes; 0: no limit of the engine's own.
    size_t longestName() const;
    // PostgreSQL's: NAMEDATALEN - 1 of a server built with the default 64.
    static constexpr size_t kPostgresLongestName = 63;

  private:
    DatabaseLocation(Kind kind, std::string target, std::string shown, std::string why)
        : m_kind(kind),
          m_target(std::move(target)),
          m_shown(std::move(shown)),
          m_why(std::move(why)) {}

    Kind m_kind;
    std::string m_target;
    std::string m_shown;
    std::string m_why;
};

}  // namespace kORTfmdb

#endif
