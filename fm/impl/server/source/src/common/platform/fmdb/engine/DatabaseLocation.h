// DatabaseLocation: what a database setting (KORT_FMDB, setDatabasePath, the tool's --db)
// names, decided in one place, so that every user of the setting (the pool, the schema lock,
// the tool, every message) reads it alike. locateDatabase() (api/EngineRegistry.h, which knows
// every engine) asks the engines in the order of its table, and the first that recognises the
// setting as its own decides:
//
//   1. PostgreSQL (PostgresSetting.h): a URI "scheme://..." of scheme postgresql or postgres
//      in any letter case, or a libpq key=value connection string ("host=/run/pg dbname=fmdb").
//   2. SQLite: anything that is no URI (a letter, then letters, digits, '+', '-' or '.', then
//      "://"), as the path of a file. A file whose name has '=' before any '/' ("a=b.sqlite")
//      is written with a directory ("./a=b.sqlite").
//
// A URI of any other scheme, and a setting that its engine cannot read, are refused.
//
// Secrets: shown() is the setting as a message, a trace or an error may show it, with every
// secret the engine would read from it masked (PostgresSetting.h). A refused setting is never
// shown: why() says what it is without quoting it.
//
// Results: nothing fails (a refusal is the kind Refused with its reason); std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_DATABASELOCATION_H
#define KORT_PLATFORM_FMDB_DATABASELOCATION_H

#include <cstddef>
#include <string>

namespace kORTfmdb {

class DatabaseLocation {
  public:
    // One kind per engine of the engines' table (api/EngineRegistry.h), and the refusal.
    enum class Kind { SqliteFile, Postgres, Refused };

    // What an engine's recognition makes of a setting it takes as its own.
    static DatabaseLocation named(Kind kind, std::string target, std::string shown);
    static DatabaseLocation refused(const std::string& why);
    // The length of the scheme at the start of a URI ("postgresql" of "postgresql://..."), 0
    // when the text does not begin with "scheme://".
    static size_t uriSchemeLength(const std::string& text);

    Kind kind() const { return m_kind; }
    bool isPostgres() const { return m_kind == Kind::Postgres; }
    bool isSqliteFile() const { return m_kind == Kind::SqliteFile; }

    // SqliteFile: the path. Postgres: the connection string for libpq. Refused: empty.
    const std::string& target() const { return m_target; }
    // Safe to show anywhere (see above); for a refused setting, a description of it.
    const std::string& shown() const { return m_shown; }
    // Refused: why, without quoting the setting; empty otherwise.
    const std::string& why() const { return m_why; }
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
