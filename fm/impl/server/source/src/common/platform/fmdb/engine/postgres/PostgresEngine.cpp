#include "fmdb/engine/postgres/PostgresEngine.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/SAException.h"
#include "fmdb/base/StatementHooks.h"
#include "fmdb/engine/EngineWaits.h"
#include "fmdb/engine/postgres/PostgresPipeline.h"
#include "fmdb/engine/postgres/PostgresText.h"
#include "fmdb/engine/postgres/SchemaLeases.h"
#include "fmdb/engine/postgres/ServerAnswer.h"
#include "fmdb/product/ProductRules.h"
#include "fmdb/product/StoredValueCheck.h"

namespace kORTfmdb {

namespace {

using Nullability = ProductStatement::Nullability;
using postgres::collapsed;
using postgres::columnComment;
using postgres::declaredTypeOf;
using postgres::lower;
using postgres::newName;
using postgres::numberParameters;
using postgres::overlongName;
using postgres::postgresType;
using postgres::throwNameTooLong;
using postgres::writtenNameOf;
using Values = std::vector<std::optional<std::string>>;

const char kListSeparator = '\x01';  // joins name lists in catalogue answers; never in a name

std::vector<std::string> splitList(const std::string& joined) {
    std::vector<std::string> parts;
    if (joined.empty()) return parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = joined.find(kListSeparator, start);
        parts.push_back(joined.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The SQLite result code a server error is reported with, so that callers see one numbering.
int nativeCode(const char* sqlState) {
    const std::string state = sqlState == nullptr ? "" : sqlState;
    if (state.compare(0, 2, "23") == 0) return errorCode::kConstraint;
    if (state == "55P03" || state == "40P01") return errorCode::kBusy;  // lock time-out, deadlock
    if (state == "25006") return errorCode::kReadOnly;
    return errorCode::kGeneral;
}

[[noreturn]] void throwServerError(PGconn* conn, const PGresult* result) {
    std::string message;
    const char* state = nullptr;
    if (result != nullptr) {
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        if (primary != nullptr) message = primary;
        const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
        if (detail != nullptr) message += std::string(" (") + detail + ")";
    }
    if (message.empty()) {
        message = PQerrorMessage(conn);
        while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
            message.pop_back();
        }
    }
    throw SAException(message, nativeCode(state));
}

class PostgresRows : public ResultRows {
  public:
    PostgresRows(PostgresConnection& connection, PgResult result) : m_result(std::move(result)) {
        PGresult* r = m_result.get();
        const int count = PQnfields(r);
        // The names, declared types and NOT NULL of the table columns the result columns
        // come from.
        struct Origin {
            std::string stored;
            std::string written;
            std::string type;
            bool notNull;
        };
        std::map<Oid, std::map<int, Origin>> tables;
        for (int i = 0; i < count; ++i) {
            const Oid table = PQftable(r, i);
            if (table == InvalidOid || tables.count(table) != 0) continue;
            PgResult columns = connection.run(
                "select a.attnum, format_type(a.atttypid, a.atttypmod), "
                "col_description(a.attrelid, a.attnum), a.attnotnull, a.attname from "
                "pg_attribute a where a.attrelid = $1::oid and a.attnum > 0 and not "
                "a.attisdropped",
                {std::to_string(table)});
            auto& byNumber = tables[table];
            for (int row = 0; row < PQntuples(columns.get()); ++row) {
                PGresult* c = columns.get();
                const char* comment = PQgetisnull(c, row, 2) ? nullptr : PQgetvalue(c, row, 2);
                byNumber[std::atoi(PQgetvalue(c, row, 0))] = {
                    PQgetvalue(c, row, 4), writtenNameOf(PQgetvalue(c, row, 4), comment),
                    declaredTypeOf(PQgetvalue(c, row, 1), comment),
                    PQgetvalue(c, row, 3)[0] == 't'};
            }
        }
        for (int i = 0; i < count; ++i) {
            ResultColumn column{PQfname(r, i), "", false};
            const Oid table = PQftable(r, i);
            if (table != InvalidOid) {
                const auto& byNumber = tables[table];
                const auto found = byNumber.find(PQftablecol(r, i));
                if (found != byNumber.end()) {
                    // A column selected under its own name reports it as it was written.
                    if (column.name == found->second.stored) column.name = found->second.written;
                    column.declaredType = found->second.type;
                    column.required = found->second.notNull;
                }
            }
            m_columns.push_back(column);
        }
    }
    bool next() override { return ++m_row < PQntuples(m_result.get()); }
    const char* value(int column) const override {
        if (m_row < 0 || m_row >= PQntuples(m_result.get())) return nullptr;
        if (PQgetisnull(m_result.get(), m_row, column)) return nullptr;
        return PQgetvalue(m_result.get(), m_row, column);
    }

  private:
    PgResult m_result;
    int m_row = -1;
};

// Rows computed here rather than by the server.
class ListedRows : public ResultRows {
  public:
    ListedRows(std::vector<ResultColumn> columns, std::vector<std::vector<std::string>> rows)
        : m_rows(std::move(rows)) {
        m_columns = std::move(columns);
    }
    bool next() override { return ++m_row < static_cast<long>(m_rows.size()); }
    const char* value(int column) const override {
        if (m_row < 0 || m_row >= static_cast<long>(m_rows.size())) return nullptr;
        return m_rows[static_cast<size_t>(m_row)][static_cast<size_t>(column)].c_str();
    }

  private:
    std::vector<std::vector<std::string>> m_rows;
    long m_row = -1;
};

void ignoreNotice(void* /*arg*/, const char* /*message*/) {}

}  // namespace

struct PostgresConnection::Table {
    std::string oid;
    std::string schema;  // quoted, as stored
    std::string name;    // as stored
    std::string qualified() const { return schema + "." + quoteIdentifier(name); }
};

namespace {

unsigned long newConnectionId() {
    static std::atomic<unsigned long> opened{0};
    return ++opened;
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& uri, int lockTimeOutMs, bool readOnly)
    : m_conn(connectBounded(uri)),
      m_database(uri),
      m_readOnly(readOnly),
      m_lockTimeOutMs(lockTimeOutMs),
      m_id(newConnectionId()),
      m_lastHeard(std::chrono::steady_clock::now()) {
    if (m_conn == nullptr) throw SAException("cannot connect to the fault database: out of memory");
    if (PQstatus(m_conn.get()) != CONNECTION_OK) {
        std::string why = PQerrorMessage(m_conn.get());
        while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.pop_back();
        throw SAException("cannot connect to the fault database: " + why, errorCode::kCantOpen);
    }
    PQsetNoticeProcessor(m_conn.get(), ignoreNotice, nullptr);
}

namespace {

// The first word of a statement, lower case.
std::string firstWord(const std::string& sql) {
    std::string::size_type start = 0;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
    std::string::size_type end = start;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    return lower(sql.substr(start, end - start));
}

bool beginsTransaction(const std::string& word) { return word == "begin" || word == "start"; }
bool endsTransaction(const std::string& word) {
    return word == "commit" || word == "end" || word == "rollback" || word == "abort";
}
bool controlsTransaction(const std::string& word) {
    return beginsTransaction(word) || endsTransaction(word) || word == "savepoint" ||
           word == "release" || word == "prepare";
}
// COMMIT AND CHAIN (ROLLBACK AND CHAIN) begins the next transaction at once.
bool chainsTransaction(const std::string& sql) {
    const std::string text = lower(sql);
    return text.find("chain") != std::string::npos && text.find("no chain") == std::string::npos;
}

// What every transaction of a connection carries, set locally so that it ends with the
// transaction: behind a transaction-pooling PgBouncer a session setting would stay on the
// server connection and reach the pooler's other clients.
const std::string kTransactionSettings = "select set_config('lock_timeout', $1, true)";
const std::string kReadOnlyTransactionSettings =
    "select set_config('lock_timeout', $1, true), set_config('transaction_read_only', 'on', true)";

}  // namespace

PgResult PostgresConnection::run(const std::string& sql, const Values& values) {
    const std::string word = firstWord(sql);
    if (transactionOpen()) {
        PgResult result = runOnce(sql, values);
        if (endsTransaction(word) && chainsTransaction(sql) &&
            PQtransactionStatus(m_conn.get()) == PQTRANS_INTRANS) {
            runOnce(transactionSettings(), {std::to_string(m_lockTimeOutMs)});
        }
        return result;
    }
    if (beginsTransaction(word)) return runWithSettings(sql, values, false);
    if (controlsTransaction(word)) return runOnce(sql, values);  // no transaction to carry them
    return runWithSettings(sql, values, true);
}

const std::string& PostgresConnection::transactionSettings() const {
    return m_readOnly ? kReadOnlyTransactionSettings : kTransactionSettings;
}

PgResult PostgresConnection::runWithSettings(const std::string& sql, const Values& values,
                                             bool settingsFirst) {
    const Values timeOut{std::to_string(m_lockTimeOutMs)};
    const BatchStatement settings{transactionSettings(), timeOut};
    const BatchStatement statement{sql, values};
    std::vector<BatchStatement> batch;
    if (settingsFirst) batch.push_back(settings);
    batch.push_back(statement);
    if (!settingsFirst) batch.push_back(settings);
    for (const BatchStatement& sent : batch) hooks::serverStatement(sent.sql.c_str());
    BatchOutcome outcome;
    try {
        outcome = runBatch(m_conn.get(), batch, settingsFirst ? 1 : 0, m_lastHeard);
    } catch (const SAException&) {
        m_silent = true;
        throw;
    }
    if (outcome.answer != nullptr) return std::move(outcome.answer);
    // A statement that runs in no transaction (VACUUM, ...) has none to carry the settings;
    // on a read-only connection it stays refused, as everything must run read-only there.
    if (settingsFirst && !m_readOnly && cannotRunInABatch(outcome.failure.get())) {
        return runOnce(sql, values);
    }
    if (!settingsFirst) rollbackOpenTransaction();  // a BEGIN whose settings failed
    throwServerError(m_conn.get(), outcome.failure.get());
}

PgResult PostgresConnection::runOnce(const std::string& sql, const Values& values) {
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const auto& v : values) texts.push_back(v ? v->c_str() : nullptr);
    hooks::serverStatement(sql.c_str());
    PgResult result;
    if (PQsendQueryParams(m_conn.get(), sql.c_str(), static_cast<int>(texts.size()), nullptr,
                          texts.data(), nullptr, nullptr, 0) == 1) {
        // As PQexecParams, keeping the last result, but never waiting without a bound.
        for (;;) {
            try {
                awaitAnswer(m_conn.get(), m_lastHeard);
            } catch (const SAException&) {
                m_silent = true;
                throw;
            }
            PgResult next(PQgetResult(m_conn.get()));
            if (next == nullptr) break;
            const ExecStatusType kind = PQresultStatus(next.get());
            result = std::move(next);
            if (kind == PGRES_COPY_IN || kind == PGRES_COPY_OUT || kind == PGRES_COPY_BOTH) break;
        }
    }
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throwServerError(m_conn.get(), result.get());
    }
    return result;
}

namespace {

// Runs `body` in a transaction of its own, or in a savepoint inside the caller's; a failure
// rolls back everything it did.
void inTransaction(PostgresConnection& c, PGconn* conn, const std::function<void()>& body) {
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    if (status == PQTRANS_INERROR) {
        throw SAException("the transaction is aborted; roll it back first", errorCode::kGeneral);
    }
    const bool outer = status == PQTRANS_IDLE;
    c.run(outer ? "begin" : "savepoint fmdb_write", {});
    try {
        body();
    } catch (...) {
        c.runQuietly(outer ? "rollback" : "rollback to savepoint fmdb_write");
        if (!outer) c.runQuietly("release savepoint fmdb_write");
        throw;
    }
    c.run(outer ? "commit" : "release savepoint fmdb_write", {});
}

// Each attempt at a schema change's locks waits this long at most: writers that queue behind a
// change waiting for its lock wait no longer than that.
const int kLockAttemptMs = 100;
// The pause after a refused attempt, in which the queued writers go on; doubled up to the last.
const int kFirstPauseMs = 20;
const int kLongestPauseMs = 500;

bool lockRefused(const SAException& e) { return e.ErrNativeCode() == errorCode::kBusy; }

// Runs `body` as inTransaction does, waiting for its locks in short attempts: each attempt
// waits at most kLockAttemptMs (SET LOCAL, so the setting ends with the transaction and
// nothing is left on the session), a refused one is rolled back and tried again after a
// pause, until engineWaits::schemaWaitMs() is spent. Before it commits, the change confirms
// the schema-lock leases its thread holds (SchemaLeases.h).
void inLockingTransaction(PostgresConnection& c, PGconn* conn, const std::function<void()>& body) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::chrono::milliseconds bound(engineWaits::schemaWaitMs());
    std::chrono::milliseconds pause(kFirstPauseMs);
    const std::string mark = SchemaLeases::markOf(c.database());
    for (int attempt = 1;; ++attempt) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        const long wait = std::max<long>(
            1, std::min<long>(kLockAttemptMs, static_cast<long>((bound - spent).count())));
        const bool outer = PQtransactionStatus(conn) == PQTRANS_IDLE;
        try {
            inTransaction(c, conn, [&] {
                std::string previous;
                if (!outer) {
                    PgResult shown = c.run("select current_setting('lock_timeout')", {});
                    previous = PQgetvalue(shown.get(), 0, 0);
                }
                c.run(
                    "select set_config('lock_timeout', $1, true), set_config('application_name', "
                    "coalesce(nullif($2, ''), current_setting('application_name')), true)",
                    {std::to_string(wait) + "ms", mark});
                body();
                // Last, so that the lease row stays locked only while the change commits.
                SchemaLeases::confirmInTransaction(c, c.database());
                // Inside the caller's transaction the setting would outlive the savepoint.
                if (!outer) c.run("select set_config('lock_timeout', $1, true)", {previous});
            });
            return;
        } catch (const SAException& e) {
            if (!lockRefused(e)) throw;
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (waited + pause >= bound) {
                throw SAException("the locks of the schema change were not granted within " +
                                      std::to_string(bound.count()) + " ms (" +
                                      std::to_string(attempt) + " attempts): " + e.ErrText().str(),
                                  errorCode::kBusy);
            }
            // A holder stalled before its commit, whose lease this thread has since taken,
            // may hold the locks: its change is doomed, so its transaction is ended.
            if (outer) SchemaLeases::endChangesFencedOut(c, c.database());
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(kLongestPauseMs));
        }
    }
}

// Forgets what this thread's catalogue scope holds (PostgresCatalogue, below).
void forgetHeldCatalogue() noexcept;

bool startsWithSelect(const std::string& sql) {
    const std::string::size_type start = sql.find_first_not_of(" \t\r\n(");
    return start != std::string::npos && lower(sql.substr(start, 6)) == "select" &&
           (sql.size() == start + 6 || !std::isalnum(static_cast<unsigned char>(sql[start + 6])));
}

std::string literal(PGconn* conn, const std::string& text) {
    char* escaped = PQescapeLiteral(conn, text.c_str(), text.size());
    if (escaped == nullptr) throw SAException(PQerrorMessage(conn), errorCode::kGeneral);
    std::string out = escaped;
    PQfreemem(escaped);
    return out;
}

}  // namespace

std::unique_ptr<ResultRows> PostgresConnection::execute(const std::string& sql,
                                                        const BoundValues& values) {
    // The server would run the statement on names cut to their first 63 bytes.
    const std::string overlong = overlongName(sql);
    if (!overlong.empty()) throwNameTooLong(overlong);
    static const std::string catalogueQuery = collapsed(kDefaultConstraintQuery);
    if (collapsed(sql) == catalogueQuery) {
        // The default constraints, as SQL Server would have named each column default.
        const auto bound = [&](int position) {
            const auto found = values.find(position);
            return found == values.end() || !found->second ? std::string() : *found->second;
        };
        std::string table = bound(2);
        const std::string::size_type dot = table.rfind('.');
        if (dot != std::string::npos) table = table.substr(dot + 1);
        PgResult found = run(
            "select a.attname, col_description(a.attrelid, a.attnum) from pg_attribute a join "
            "pg_class c on c.oid = a.attrelid join pg_attrdef d on d.adrelid = a.attrelid and "
            "d.adnum = a.attnum where c.relkind in ('r', 'p') and pg_table_is_visible(c.oid) and "
            "lower(c.relname) = lower($1) and lower(a.attname) = lower($2) and a.attnum > 0 and "
            "not a.attisdropped order by a.attname",
            {table, bound(1)});
        // Named from the table as the caller names it and the column as it was written, as
        // the product rules name it when the constraint is dropped.
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < PQntuples(found.get()); ++row) {
            PGresult* r = found.get();
            const char* comment = PQgetisnull(r, row, 1) ? nullptr : PQgetvalue(r, row, 1);
            rows.push_back(
                {defaultConstraintName(table, writtenNameOf(PQgetvalue(r, row, 0), comment))});
        }
        return std::make_unique<ListedRows>(std::vector<ResultColumn>{{"name", "", false}},
                                            std::move(rows));
    }
    // A statement of its own may change any table (or undo a change): what is held is read again.
    if (!startsWithSelect(sql)) forgetHeldCatalogue();
    int count = 0;
    const std::string numbered = numberParameters(sql, &count);
    Values ordered(static_cast<size_t>(count));  // unbound parameters are NULL
    for (const auto& [position, value] : values) {
        if (position < 1 || position > count) {
            throw SAException("the statement has no parameter " + std::to_string(position),
                              errorCode::kRange);
        }
        ordered[static_cast<size_t>(position - 1)] = value;
    }
    PgResult result = run(numbered, ordered);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return nullptr;
    return std::make_unique<PostgresRows>(*this, std::move(result));
}

bool PostgresConnection::lookUpTable(const TableName& table, Table* found) {
    PgResult rows =
        run("select c.oid, quote_ident(n.nspname), c.relname "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace where c.relkind in "
            "('r', 'p') and lower(c.relname) = lower($1) and case when $2 = '' then "
            "pg_table_is_visible(c.oid) else lower(n.nspname) = lower($2) end "
            "order by c.relname = lower($1) desc limit 1",
            {table.name(), table.owner()});
    if (PQntuples(rows.get()) == 0) return false;
    *found = {PQgetvalue(rows.get(), 0, 0), PQgetvalue(rows.get(), 0, 1),
              PQgetvalue(rows.get(), 0, 2)};
    return true;
}

PostgresConnection::Table PostgresConnection::findTable(const TableName& table) {
    Table found;
    if (!lookUpTable(table, &found)) {
        throw SAException("no such table: " + table.name(), errorCode::kGeneral);
    }
    return found;
}

// Only a lookup that found no row means "no table": a failed one throws, also on a connection
// still usable (a statement time-out, a refused catalogue read).
bool PostgresConnection::tableExists(const TableName& table) {
    Table found;
    return lookUpTable(table, &found);
}

bool PostgresConnection::columnExists(const TableName& table, const std::string& column) {
    Table found;
    if (!lookUpTable(table, &found)) return false;
    PgResult rows =
        run("select 1 from pg_attribute where attrelid = $1::oid and attnum > 0 and not "
            "attisdropped and lower(attname) = lower($2)",
            {found.oid, column});
    return PQntuples(rows.get()) > 0;
}

bool PostgresConnection::indexExists(const TableName& table, const std::string& index) {
    PgResult found =
        run("select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace where "
            "c.relkind = 'i' and lower(c.relname) = lower($1) and case when $2 = '' then "
            "pg_table_is_visible(c.oid) else lower(n.nspname) = lower($2) end",
            {index, table.owner()});
    return PQntuples(found.get()) > 0;
}

namespace {

// A column as the server stores it (folded name) and as the fault database reports it.
struct StoredColumn {
    std::string stored;
    std::string written;
    std::string type;  // in the products' words
    bool notNull = false;
    bool hasDefault = false;
};

std::atomic<long> g_catalogueListings{0};

std::vector<StoredColumn> readStoredColumns(PostgresConnection& connection,
                                            const std::string& oid) {
    ++g_catalogueListings;
    PgResult rows = connection.run(
        "select a.attname, format_type(a.atttypid, a.atttypmod), col_description(a.attrelid, "
        "a.attnum), a.attnotnull, a.atthasdef from pg_attribute a where a.attrelid = $1::oid "
        "and a.attnum > 0 and not a.attisdropped order by a.attnum",
        {oid});
    std::vector<StoredColumn> columns;
    PGresult* r = rows.get();
    for (int row = 0; row < PQntuples(r); ++row) {
        const char* comment = PQgetisnull(r, row, 2) ? nullptr : PQgetvalue(r, row, 2);
        columns.push_back({PQgetvalue(r, row, 0), writtenNameOf(PQgetvalue(r, row, 0), comment),
                           declaredTypeOf(PQgetvalue(r, row, 1), comment),
                           PQgetvalue(r, row, 3)[0] == 't', PQgetvalue(r, row, 4)[0] == 't'});
    }
    return columns;
}

// The stored names of a list, as the fault database reports them.
std::vector<std::string> writtenNames(const std::vector<StoredColumn>& columns,
                                      const std::string& joined) {
    std::vector<std::string> names = splitList(joined);
    for (std::string& name : names) {
        for (const StoredColumn& c : columns) {
            if (c.stored == name) name = c.written;
        }
    }
    return names;
}

const StoredColumn& findColumn(const std::vector<StoredColumn>& columns, const std::string& table,
                               const std::string& name) {
    for (const StoredColumn& c : columns) {
        if (lower(c.stored) == lower(name)) return c;
    }
    throw SAException("no such column: " + table + "." + name, errorCode::kGeneral);
}

std::string newTableName(const TableName& table) {
    return table.owner().empty() ? newName(table.name())
                                 : newName(table.owner()) + "." + newName(table.name());
}

std::string commentSql(PGconn* conn, const std::string& qualifiedTable,
                       const std::string& quotedColumn, const std::string& comment) {
    return "comment on column " + qualifiedTable + "." + quotedColumn + " is " +
           (comment.empty() ? std::string("null") : literal(conn, comment));
}

}  // namespace

// What this thread read of one table within its CatalogueScope (CatalogueScope in
// DatabaseEngine.h): read once, then kept in step with each change this connection carries out.
// Anything it cannot follow (a failure, a statement of another kind) forgets it.
struct PostgresCatalogue {
    struct Entry {
        unsigned long connection = 0;  // the connection's id
        unsigned long scope = 0;       // 0: read outside any scope, never answered from
        std::string key;               // owner and name folded
        PostgresConnection::Table table;
        std::vector<StoredColumn> columns;
        std::optional<TableSnapshot> described;  // its indexes and constraints, once read
    };

    // The table as the open scope holds it, else read from the server (and kept while a scope
    // is open). A copy: a later read on this thread does not change it under the caller.
    static Entry of(PostgresConnection& connection, const TableName& table) {
        if (Entry* held = heldFor(connection, table)) return *held;
        Entry fresh;
        fresh.connection = connection.m_id;
        fresh.scope = CatalogueScope::current();
        fresh.key = keyOf(table);
        fresh.table = connection.findTable(table);
        fresh.columns = readStoredColumns(connection, fresh.table.oid);
        heldEntry() = fresh;
        return fresh;
    }

    // The entry the open scope holds for the table, or null.
    static Entry* heldFor(const PostgresConnection& connection, const TableName& table) {
        Entry& held = heldEntry();
        const unsigned long scope = CatalogueScope::current();
        if (scope == 0 || held.scope != scope || held.connection != connection.m_id ||
            held.key != keyOf(table)) {
            return nullptr;
        }
        return &held;
    }

    static void forget() noexcept { heldEntry().scope = 0; }

    // Brings the held entry in step with a change the connection has just carried out.
    static void carriedOut(const PostgresConnection& connection, const ProductDecision& d) {
        const ProductStatement& s = d.statement;
        Entry* held = heldFor(connection, s.table);
        if (held == nullptr) return;
        const auto columnNamed = [&](const std::string& name) {
            return std::find_if(
                held->columns.begin(), held->columns.end(),
                [&](const StoredColumn& c) { return lower(c.stored) == lower(name); });
        };
        const auto commentOf = [](const std::string& text) {
            return text.empty() ? nullptr : text.c_str();
        };
        using Kind = ProductStatement::Kind;
        const bool notNull = s.nullability == ProductStatement::Nullability::NotNull;
        switch (s.kind) {
            case Kind::AddColumn: {
                // The server keeps no default that is only null: what it keeps is read again.
                if (lower(s.defaultValue).find("null") != std::string::npos) break;
                const std::string comment = columnComment(s.typeSql(), s.name);
                const std::string stored = lower(s.name);
                held->columns.push_back(
                    {stored, writtenNameOf(stored, commentOf(comment)),
                     declaredTypeOf(postgresType(s.typeSql()), commentOf(comment)), notNull,
                     !s.defaultValue.empty()});
                return;
            }
            case Kind::ChangeColumn: {
                const auto column = columnNamed(s.name);
                if (column == held->columns.end()) break;
                const std::string comment = columnComment(s.typeSql(), column->written);
                column->written = writtenNameOf(column->stored, commentOf(comment));
                column->type = declaredTypeOf(postgresType(s.typeSql()), commentOf(comment));
                column->notNull = notNull;
                return;
            }
            case Kind::DropColumn: {
                const auto column = columnNamed(s.name);
                if (column == held->columns.end()) break;
                const std::string written = column->written;
                held->columns.erase(column);
                if (!held->described) return;
                std::vector<TableSnapshot::Index>& indexes = held->described->indexes;
                for (const std::string& dropped : d.indexesDroppedWithColumn) {
                    indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                                                 [&](const TableSnapshot::Index& index) {
                                                     return lower(index.name) == lower(dropped);
                                                 }),
                                  indexes.end());
                }
                // The server drops a constraint on the column with it: read what is left.
                bool stillUsed = false;
                for (const TableSnapshot::Index& index : indexes) {
                    stillUsed = stillUsed ||
                                std::count(index.columns.begin(), index.columns.end(), written) > 0;
                }
                for (const TableSnapshot::Constraint& constraint : held->described->constraints) {
                    stillUsed = stillUsed || std::count(constraint.columns.begin(),
                                                        constraint.columns.end(), written) > 0;
                }
                if (stillUsed) break;
                return;
            }
            case Kind::DropConstraint: {
                const auto column = columnNamed(d.columnLosingDefault);
                if (column == held->columns.end()) break;
                column->hasDefault = false;
                return;
            }
            case Kind::DumpTransaction:
                return;
        }
        forget();
    }

  private:
    static std::string keyOf(const TableName& table) {
        return lower(table.owner()) + "." + lower(table.name());
    }
    static Entry& heldEntry() {
        thread_local Entry held;
        return held;
    }
};

namespace {

void forgetHeldCatalogue() noexcept { PostgresCatalogue::forget(); }

}  // namespace

long PostgresConnection::catalogueListings() noexcept { return g_catalogueListings.load(); }

TableSnapshot PostgresConnection::describeTable(const TableName& table) {
    const PostgresCatalogue::Entry entry = PostgresCatalogue::of(*this, table);
    TableSnapshot snapshot;
    snapshot.table = table.name();
    for (const StoredColumn& c : entry.columns) {
        snapshot.columns.push_back({c.written, c.type, c.notNull, c.hasDefault});
    }
    if (entry.described) {
        snapshot.indexes = entry.described->indexes;
        snapshot.constraints = entry.described->constraints;
        return snapshot;
    }
    const Table& found = entry.table;
    const std::vector<StoredColumn>& columns = entry.columns;
    PgResult indexes = run(
        "select ic.relname, i.indisunique, i.indisprimary, exists (select 1 from pg_constraint "
        "k where k.conindid = i.indexrelid and k.contype in ('p', 'u')), (select "
        "string_agg(a.attname, chr(1) order by k.ord) from unnest(i.indkey) with ordinality "
        "k(attnum, ord) join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) "
        "from pg_index i join pg_class ic on ic.oid = i.indexrelid where i.indrelid = $1::oid "
        "order by ic.relname",
        {found.oid});
    for (int row = 0; row < PQntuples(indexes.get()); ++row) {
        PGresult* r = indexes.get();
        TableSnapshot::Index index;
        index.name = PQgetvalue(r, row, 0);
        index.unique = PQgetvalue(r, row, 1)[0] == 't';
        index.primaryKey = PQgetvalue(r, row, 2)[0] == 't';
        index.ofConstraint = PQgetvalue(r, row, 3)[0] == 't';
        index.columns = writtenNames(columns, PQgetvalue(r, row, 4));
        snapshot.indexes.push_back(index);
    }
    PgResult constraints =
        run("select c.conname, c.contype, (select string_agg(a.attname, chr(1) order by k.ord) "
            "from unnest(c.conkey) with ordinality k(attnum, ord) join pg_attribute a on "
            "a.attrelid = c.conrelid and a.attnum = k.attnum) from pg_constraint c where "
            "c.conrelid = $1::oid and c.contype in ('c', 'f') order by c.conname",
            {found.oid});
    for (int row = 0; row < PQntuples(constraints.get()); ++row) {
        PGresult* r = constraints.get();
        snapshot.constraints.push_back({PQgetvalue(r, row, 0),
                                        PQgetvalue(r, row, 1)[0] == 'c' ? "CHECK" : "FOREIGN KEY",
                                        writtenNames(columns, PQgetvalue(r, row, 2))});
    }
    if (PostgresCatalogue::Entry* held = PostgresCatalogue::heldFor(*this, table)) {
        held->described = snapshot;
    }
    return snapshot;
}

void PostgresConnection::createTable(const std::string& /*sql*/, const TableName& table,
                                     const std::vector<NewColumn>& columns) {
    PostgresCatalogue::forget();
    const std::string qualified = newTableName(table);
    std::string create = "create table " + qualified + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        create += (i == 0 ? "" : ", ") + newName(columns[i].name) + " " +
                  postgresType(columns[i].type) + (columns[i].nullAllowed ? " null" : " not null");
    }
    create += ")";
    inLockingTransaction(*this, m_conn.get(), [&] {
        run(create, {});
        for (const NewColumn& column : columns) {
            const std::string comment = columnComment(column.type, column.name);
            if (!comment.empty()) {
                run(commentSql(m_conn.get(), qualified, newName(column.name), comment), {});
            }
        }
    });
}

void PostgresConnection::createIndex(const std::string& /*sql*/, const TableName& table,
                                     const std::string& index,
                                     const std::vector<std::string>& columns, bool unique) {
    PostgresCatalogue::forget();
    const Table found = findTable(table);
    const std::vector<StoredColumn> stored = readStoredColumns(*this, found.oid);
    std::string list;
    for (const std::string& name : columns) {
        std::string column = lower(name);  // the server names a missing one
        for (const StoredColumn& c : stored) {
            if (c.stored == lower(name)) column = c.stored;
        }
        list += (list.empty() ? "" : ", ") + quoteIdentifier(column);
    }
    inLockingTransaction(*this, m_conn.get(), [&] {
        run(std::string(unique ? "create unique index " : "create index ") + newName(index) +
                " on " + found.qualified() + " (" + list + ")",
            {});
    });
}

void PostgresConnection::dropTable(const std::string& /*sql*/, const TableName& table) {
    PostgresCatalogue::forget();
    const std::string qualified = findTable(table).qualified();
    inLockingTransaction(*this, m_conn.get(), [&] { run("drop table " + qualified, {}); });
}

void PostgresConnection::carryOut(const ProductDecision& d) {
    const ProductStatement& s = d.statement;
    if (s.kind == ProductStatement::Kind::DumpTransaction) return;  // the server keeps its log
    try {
        carryOutOnServer(d);
    } catch (...) {
        PostgresCatalogue::forget();  // whatever the server kept of it is read again
        throw;
    }
    PostgresCatalogue::carriedOut(*this, d);
}

void PostgresConnection::carryOutOnServer(const ProductDecision& d) {
    const ProductStatement& s = d.statement;
    const PostgresCatalogue::Entry entry = PostgresCatalogue::of(*this, s.table);
    const Table& table = entry.table;
    const std::vector<StoredColumn>& columns = entry.columns;
    switch (s.kind) {
        case ProductStatement::Kind::AddColumn: {
            std::string sql = "alter table " + table.qualified() + " add column " +
                              newName(s.name) + " " + postgresType(s.typeSql());
            if (!s.defaultValue.empty()) sql += " default " + s.defaultValue;
            if (s.nullability == Nullability::NotNull) sql += " not null";
            if (s.nullability == Nullability::Null) sql += " null";
            inLockingTransaction(*this, m_conn.get(), [&] {
                run(sql, {});
                const std::string comment = columnComment(s.typeSql(), s.name);
                if (!comment.empty()) {
                    run(commentSql(m_conn.get(), table.qualified(), newName(s.name), comment), {});
                }
            });
            return;
        }
        case ProductStatement::Kind::ChangeColumn: {
            const StoredColumn& target = findColumn(columns, s.table.name(), s.name);
            const std::string column = quoteIdentifier(target.stored);
            const std::string type = postgresType(s.typeSql());
            // The products refuse a change that a stored value would not survive. A widening
            // cannot lose one: no value is read, and the server changes the declaration only.
            // Otherwise the values are counted in the server, first without a lock (a refusal
            // keeps no writer waiting), then again under the lock the change takes anyway.
            const auto refuseUnfit = [&] {
                const StoredValueCheck check(d, s.name);
                if (!d.keepsEveryValue && check.needsValues()) {
                    check.finish(
                        countUnfitValues(s.table, target.stored, s.typeSql(), d.storedTextUnit));
                }
            };
            refuseUnfit();
            inLockingTransaction(*this, m_conn.get(), [&] {
                if (!d.keepsEveryValue) {
                    run("lock table " + table.qualified() + " in access exclusive mode", {});
                    refuseUnfit();
                }
                // Without a word the products make the changed column nullable.
                run("alter table " + table.qualified() + " alter column " + column + " type " +
                        type + (d.keepsEveryValue ? "" : " using " + column + "::" + type) +
                        ", alter column " + column +
                        (s.nullability == Nullability::NotNull ? " set not null"
                                                               : " drop not null"),
                    {});
                run(commentSql(m_conn.get(), table.qualified(), column,
                               columnComment(s.typeSql(), target.written)),
                    {});
            });
            return;
        }
        case ProductStatement::Kind::DropColumn: {
            const StoredColumn& target = findColumn(columns, s.table.name(), s.name);
            // PostgreSQL would drop every index on the column with it; the product may not.
            if (!d.indexesKeepingColumn.empty()) refuseDropOfIndexedColumn(d);
            inLockingTransaction(*this, m_conn.get(), [&] {
                for (const std::string& index : d.indexesDroppedWithColumn) {
                    run("drop index " + table.schema + "." + newName(index), {});
                }
                run("alter table " + table.qualified() + " drop column " +
                        quoteIdentifier(target.stored),
                    {});
            });
            return;
        }
        case ProductStatement::Kind::DropConstraint: {
            if (d.columnLosingDefault.empty()) {
                throw SAException("no such constraint: " + s.name, errorCode::kGeneral);
            }
            const std::string column =
                quoteIdentifier(findColumn(columns, s.table.name(), d.columnLosingDefault).stored);
            inLockingTransaction(*this, m_conn.get(), [&] {
                run("alter table " + table.qualified() + " alter column " + column +
                        " drop default",
                    {});
            });
            return;
        }
        case ProductStatement::Kind::DumpTransaction:
            return;
    }
}

UnfitValues PostgresConnection::countUnfitValues(const TableName& table, const std::string& column,
                                                 const std::string& newType, TextUnit unit) {
    const PostgresCatalogue::Entry entry = PostgresCatalogue::of(*this, table);
    const Table& found = entry.table;
    const std::vector<StoredColumn>& columns = entry.columns;
    const std::string value =
        quoteIdentifier(findColumn(columns, table.name(), column).stored) + "::text";
    const DeclaredType type(newType.c_str());
    std::string tooLong = "false";
    if (type.isCharacter() && type.length() > 0) {
        const std::string n = std::to_string(type.length());
        // A text has at least as many bytes as UTF-16 code units: only a long one is measured,
        // as its characters plus those outside the BMP (two code units each).
        tooLong = unit == TextUnit::Utf8Bytes
                      ? "octet_length(" + value + ") > " + n
                      : "case when octet_length(" + value + ") <= " + n +
                            " then false when char_length(" + value + ") > " + n +
                            " then true else char_length(" + value +
                            ") + char_length(regexp_replace(" + value +
                            ", '[^\\U00010000-\\U0010FFFF]', '', 'g')) > " + n + " end";
    }
    std::string notInteger = "false";
    DeclaredType::IntegerRange range{0, 0};
    if (type.integerRange(&range)) {
        // Written as an integer type writes it (no sign +, no leading zero), within range.
        notInteger = "case when " + value + " ~ '^(0|-?[1-9][0-9]{0,18})$' then " + value +
                     "::numeric not between " + std::to_string(range.low) + " and " +
                     std::to_string(range.high) + " else true end";
    }
    PgResult counted =
        run("select count(*) filter (where " + value + " is null), count(*) filter (where " +
                value + " is not null and " + tooLong + "), count(*) filter (where " + value +
                " is not null and " + notInteger + ") from " + found.qualified(),
            {});
    UnfitValues unfit;
    unfit.nulls = std::atoll(PQgetvalue(counted.get(), 0, 0));
    unfit.tooLong = std::atoll(PQgetvalue(counted.get(), 0, 1));
    unfit.notInteger = std::atoll(PQgetvalue(counted.get(), 0, 2));
    return unfit;
}

void PostgresConnection::setLockTimeOut(int milliseconds) {
    m_lockTimeOutMs = milliseconds;
    // A transaction open now takes it at once; every later one begins with it (run()).
    if (PQtransactionStatus(m_conn.get()) == PQTRANS_INTRANS) {
        runOnce("select set_config('lock_timeout', $1, true)", {std::to_string(milliseconds)});
    }
}

void PostgresConnection::rollbackOpenTransaction() noexcept {
    if (PQtransactionStatus(m_conn.get()) != PQTRANS_IDLE) {
        PostgresCatalogue::forget();  // a change it held may be undone
        runQuietly("rollback");
    }
}

void PostgresConnection::runQuietly(const char* sql) noexcept {
    if (m_silent || PQstatus(m_conn.get()) != CONNECTION_OK) return;
    try {
        runOnce(sql, {});
    } catch (const SAException&) {
        // Rolled back by the server when it finds the connection gone.
    } catch (const std::bad_alloc&) {
    }
}

bool PostgresConnection::usable() const noexcept {
    return !m_silent && PQstatus(m_conn.get()) == CONNECTION_OK &&
           PQpipelineStatus(m_conn.get()) == PQ_PIPELINE_OFF;
}

bool PostgresConnection::stillConnected() noexcept {
    // libpq's socket never blocks: this only takes in what the server already sent.
    return PQconsumeInput(m_conn.get()) == 1 && PQstatus(m_conn.get()) == CONNECTION_OK;
}

bool PostgresConnection::transactionOpen() const noexcept {
    const PGTransactionStatusType status = PQtransactionStatus(m_conn.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

}  // namespace kORTfmdb
