/*
 * Turns the --db and --client-type texts into process-wide settings of the fault database, and
 * prepares that database for commands that only read. CLI11 fills a DatabaseOptions while the
 * command line is parsed; applyDatabaseOptions then checks the texts and hands them to kORTfmdb.
 * useDatabaseReadOnly works on whichever database kORTfmdb has in effect by then, so a --db choice
 * has to be applied before it is called. Failures are printed to stderr under the command's name
 * and returned as false.
 */
#include "DatabaseOptions.h"

#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_tool {

bool parseClientType(const std::string& text, int& clientType) {
    if (text == "oracle") {
        clientType = 2;
    } else if (text == "sqlserver") {
        clientType = 3;
    } else if (text == "sybase") {
        clientType = 8;
    } else {
        char* end = nullptr;
        long value = std::strtol(text.c_str(), &end, 10);
        // The end check refuses trailing text: "12x" stops at the x. Empty text needs its own
        // test, because strtol then returns 0 with end already at the terminator. On every refusal
        // clientType keeps the caller's value.
        if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
        clientType = static_cast<int>(value);
    }
    return true;
}

void addDatabaseOptions(CLI::App& command, DatabaseOptions& opts) {
    command.add_option("--db", opts.dbFile, "Fault database file (default: $KORT_FMDB)");
    command.add_option("--client-type", opts.clientType,
                       "Database product: oracle, sqlserver, sybase or a client type number");
}

bool applyDatabaseOptions(const DatabaseOptions& opts, const char* commandName) {
    // An option left empty changes nothing, so the setting already in effect stays.
    if (!opts.clientType.empty()) {
        int clientType = 0;
        if (!parseClientType(opts.clientType, clientType)) {
            std::fprintf(stderr, "%s: unknown client type %s\n", commandName,
                         opts.clientType.c_str());
            return false;
        }
        kORTfmdb::useClientType(clientType);
    }
    if (!opts.dbFile.empty() && !kORTfmdb::useDatabaseFile(opts.dbFile)) {
        std::fprintf(stderr, "%s: cannot use database file %s\n", commandName,
                     kORTfmdb::locateDatabase(opts.dbFile).shown().c_str());
        return false;
    }
    return true;
}

namespace {

// A read may reach a standby (target_session_attrs=prefer-standby or any): says so on standard
// error, and whether what it shows may be behind its primary. Quiet on a primary, and when the
// server cannot be asked (the command itself then reports why).
void noteAStandby(const char* commandName) {
    try {
        kORTfmdb::ToolTransaction transaction;
        SAPooledConnection connection = transaction.connection();
        SACommand command(
            connection.ptr(),
            "select pg_is_in_recovery(), (select count(*) from pg_stat_wal_receiver), "
            "coalesce(pg_wal_lsn_diff("
            "pg_last_wal_receive_lsn(), pg_last_wal_replay_lsn()), 0), "
            "coalesce(to_char(pg_last_xact_replay_timestamp() at time zone 'UTC', "
            "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), 'none')");
        // The columns come back as text: "t" on a standby, the receiver count, the bytes received
        // but not yet replayed (0 when either position is null), and the last replay time or
        // "none".
        command.Execute();
        if (!command.FetchNext() || command.Field(1).asString().str() != "t") return;
        const std::string streaming = command.Field(2).asString().str();
        const std::string unapplied = command.Field(3).asString().str();
        const std::string lastApplied = command.Field(4).asString().str();
        std::string state;
        // This must be tested first: without a receiver nothing new arrives, so an unapplied count
        // of 0 would not show that the standby is up to date.
        if (streaming == "0") {
            state = "it is not receiving from a primary, so the table may be behind the primary's";
        } else if (unapplied != "0") {
            state = "the table may be behind: " + unapplied +
                    " bytes of changes received are not applied yet";
        } else {
            state = "it has applied every change it received";
        }
        std::fprintf(stderr, "%s: note: read from a standby (last change applied %s); %s\n",
                     commandName, lastApplied.c_str(), state.c_str());
    } catch (const SAException&) {
    }
}

}  // namespace

bool useDatabaseReadOnly(const char* commandName) {
    // Set before noteAStandby opens the first transaction here.
    kORTfmdb::useReadOnly(true);
    const kORTfmdb::DatabaseLocation location = kORTfmdb::locateDatabase(kORTfmdb::databaseFile());
    if (location.kind() == kORTfmdb::DatabaseLocation::Kind::Refused) {
        std::fprintf(stderr, "%s: %s\n", commandName, location.shown().c_str());
        return false;
    }
    if (location.isSqliteFile()) {
        struct stat info {};
        // Checked up front so that a mistyped path is reported by name.
        if (::stat(location.target().c_str(), &info) != 0) {
            std::fprintf(stderr, "%s: no database file %s\n", commandName,
                         location.shown().c_str());
            return false;
        }
        return true;
    }
    // A server is only connected to: it never creates the database.
    if (location.isPostgres()) noteAStandby(commandName);
    return true;
}

}  // namespace alarmdef_tool
