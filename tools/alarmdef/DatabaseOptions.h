// The fault-database options of the commands that open the database (--db FILE and
// --client-type oracle|sqlserver|sybase|NUMBER). A command owns its DatabaseOptions, adds them
// to its subcommand and applies them before the library first starts: the library reads the
// database path and product when it first needs them, so later changes would not be seen.
#ifndef ALARMDEF_TOOL_DATABASEOPTIONS_H
#define ALARMDEF_TOOL_DATABASEOPTIONS_H

#include <CLI/CLI.hpp>
#include <string>

namespace alarmdef_tool {

struct DatabaseOptions {
    std::string dbFile;      // --db, else KORT_FMDB
    std::string clientType;  // --client-type, empty for the database's own
};

// oracle (2), sqlserver (3), sybase (8) or a client type number; false for anything else.
bool parseClientType(const std::string& text, int& clientType);

// Adds --db and --client-type to `command`, filling `opts`, which must outlive the command line.
void addDatabaseOptions(CLI::App& command, DatabaseOptions& opts);

// Sets the client type and database file on the fault database. False, after a message on
// stderr naming `commandName` (e.g. "alarmdef log"), when either is not usable.
bool applyDatabaseOptions(const DatabaseOptions& opts, const char* commandName);

// For a command that only reads: the database is opened read-only and never created. False,
// after a message on stderr, when the database file does not exist.
bool useDatabaseReadOnly(const char* commandName);

}  // namespace alarmdef_tool

#endif
