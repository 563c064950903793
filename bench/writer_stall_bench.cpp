// Writers beside schema changes: a writer inserts one row per millisecond (one transaction each,
// its own connection, the library's 5 s busy or lock time-out) into a 1,000,000-row
// tbl_alm_log while the fault database changes the table's schema, on SQLite
// (BM_WriterStall/sqlite/...) and on a PostgreSQL server (BM_WriterStall/postgres/..., at
// ALARMDEF_BENCH_PG_URI; skipped without it). Each iteration is one change:
//   add                a nullable column
//   widen              a text column made longer
//   add_behind_open    the same behind another client's open read transaction (held 1 s)
//   widen_behind_open
//   narrow             a text column made shorter (the values are counted first)
//   drop               a column dropped
//   close_behind_open  a column added, then the fault database closed (the pool's close, as at
//                      a tool's end or process exit: it writes the log back) behind another
//                      client's open read transaction (held 2 s); only the close is timed
// Counters: writer_longest_ms, the writer's longest insert from just before the change (the
// close) until it is done; writer_failures, the inserts that failed meanwhile; change_ms, the
// change's (the close's) own time.
// The goals (scripts/bench_goals.py): the longest insert at most 50 ms beside add, widen and
// the close, 250 ms behind an open transaction, no failure; narrow and drop are reported.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "gen/BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kRows = 1000000;
const int kBusyTimeOutMs = 5000;  // the library's own busy and lock time-out
const char* const kTable = "tbl_alm_log";

// A connection of the bench's own, outside the fault database: the writer, the client holding
// a transaction open, and the set-up.
class Client {
  public:
    virtual ~Client() = default;
    virtual bool exec(const std::string& sql) = 0;
};

class SqliteClient : public Client {
  public:
    explicit SqliteClient(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "writer_stall_bench: cannot open %s\n", path.c_str());
            std::abort();
        }
        sqlite3_busy_timeout(m_db, kBusyTimeOutMs);
        exec("PRAGMA journal_mode = WAL");
    }
    ~SqliteClient() override { sqlite3_close_v2(m_db); }
    bool exec(const std::string& sql) override {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

  private:
    sqlite3* m_db = nullptr;
};

class PostgresClient : public Client {
  public:
    explicit PostgresClient(const std::string& uri) : m_conn(PQconnectdb(uri.c_str())) {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            std::fprintf(stderr, "writer_stall_bench: cannot connect: %s", PQerrorMessage(m_conn));
            std::abort();
        }
        exec("set client_min_messages to warning");
        exec("set lock_timeout = " + std::to_string(kBusyTimeOutMs));
    }
    ~PostgresClient() override { PQfinish(m_conn); }
    bool exec(const std::string& sql) override {
        PGresult* result = PQexec(m_conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

  private:
    PGconn* m_conn;
};

// One database under test: its location, the bench's connections to it, and the widths the
// changes have reached (each iteration changes the table further).
struct Database {
    std::string location;
    bool postgres = false;
    int wideLength = 64;     // the widened column "wide"
    int narrowLength = 400;  // the narrowed column "note"; its values are 40 bytes
    int added = 0;           // columns added so far
    std::unique_ptr<Client> client() const {
        if (postgres) return std::make_unique<PostgresClient>(location);
        return std::make_unique<SqliteClient>(location);
    }
};

// Lays out the table once per database: kRows rows of 40-byte values.
bool layOut(const Database& db) {
    std::unique_ptr<Client> c = db.client();
    const std::string create = std::string("drop table if exists ") + kTable + "; create table " +
                               kTable +
                               " (logId int not null, note varchar(400) null, wide varchar(64) "
                               "null, spare int null)";
    if (!c->exec(create)) return false;
    if (db.postgres) {
        return c->exec(std::string("insert into ") + kTable +
                       " select i, lpad(i::text, 40, '0'), 'w', i from generate_series(1, " +
                       std::to_string(kRows) + ") i") &&
               c->exec(std::string("vacuum analyze ") + kTable);
    }
    return c->exec(std::string("insert into ") + kTable +
                   " with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                   std::to_string(kRows) + ") select i, printf('%040d', i), 'w', i from n");
}

Database* database(bool postgres, std::string* skip) {
    static std::unique_ptr<Database> sqlite;
    static std::unique_ptr<Database> server;
    static std::unique_ptr<alarmdef_bench::TempRoot> dir;
    std::unique_ptr<Database>& slot = postgres ? server : sqlite;
    if (slot) return slot.get();
    auto db = std::make_unique<Database>();
    db->postgres = postgres;
    if (postgres) {
        const char* uri = std::getenv("ALARMDEF_BENCH_PG_URI");
        if (uri == nullptr || *uri == '\0') {
            *skip = "no PostgreSQL server (ALARMDEF_BENCH_PG_URI; scripts/bench starts one)";
            return nullptr;
        }
        db->location = uri;
    } else {
        dir = std::make_unique<alarmdef_bench::TempRoot>();
        db->location = dir->path() + "/fmdb.sqlite";
    }
    if (!layOut(*db)) {
        *skip = "cannot lay out the table";
        return nullptr;
    }
    slot = std::move(db);
    return slot.get();
}

// Inserts one row per millisecond on a connection of its own until stopped, keeping the
// longest insert and the failed ones since the last reset. An insert still under way counts
// with the time it has taken so far, so that a stall still going on when it is read shows.
class Writer {
  public:
    explicit Writer(const Database& db) : m_client(db.client()) {
        m_thread = std::thread([this] { run(); });
    }
    ~Writer() {
        m_stop = true;
        m_thread.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void reset() {
        m_longestUs = 0;
        m_failures = 0;
    }
    double longestMs() const {
        long longest = m_longestUs.load();
        const long started = m_startedUs.load();
        if (started != 0) longest = std::max(longest, nowUs() - started);
        return static_cast<double>(longest) / 1000.0;
    }
    long failures() const { return m_failures.load(); }

  private:
    static long nowUs() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   Clock::now().time_since_epoch())
            .count();
    }

    void run() {
        Clock::time_point next = Clock::now();
        long id = kRows;
        while (!m_stop) {
            const long start = nowUs();
            m_startedUs = start;
            const bool done =
                m_client->exec(std::string("insert into ") + kTable + " (logId, note) values (" +
                               std::to_string(++id) + ", 'alarm')");
            m_startedUs = 0;
            const long us = nowUs() - start;
            long seen = m_longestUs.load();
            while (us > seen && !m_longestUs.compare_exchange_weak(seen, us)) {
            }
            if (!done) ++m_failures;
            next += std::chrono::milliseconds(1);
            if (next < Clock::now()) next = Clock::now();
            std::this_thread::sleep_until(next);
        }
    }

    std::unique_ptr<Client> m_client;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_longestUs{0};
    std::atomic<long> m_startedUs{0};  // the insert under way (steady clock), 0: none
    std::atomic<long> m_failures{0};
    std::thread m_thread;
};

// Another client's read transaction, open from construction for `holdMs`.
class OpenTransaction {
  public:
    OpenTransaction(const Database& db, int holdMs) : m_client(db.client()) {
        m_client->exec("begin");
        m_client->exec(std::string("select count(*) from ") + kTable + " where logId < 10");
        m_thread = std::thread([this, holdMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            m_client->exec("commit");
        });
    }
    ~OpenTransaction() { m_thread.join(); }
    OpenTransaction(const OpenTransaction&) = delete;
    OpenTransaction& operator=(const OpenTransaction&) = delete;

  private:
    std::unique_ptr<Client> m_client;
    std::thread m_thread;
};

enum class Change { Add, Widen, Narrow, Drop, CloseAfterAdd };

// The statement of the next change of `kind` (each iteration goes one step further).
std::string nextStatement(Database& db, Change kind) {
    const std::string alter = std::string("alter table ") + kTable;
    switch (kind) {
        case Change::Add:
        case Change::CloseAfterAdd:
            return alter + " add added_" + std::to_string(++db.added) + " int null";
        case Change::Widen:
            return alter + " alter column wide varchar(" + std::to_string(++db.wideLength) + ")";
        case Change::Narrow:
            return alter + " alter column note varchar(" + std::to_string(--db.narrowLength) + ")";
        case Change::Drop:
            // The last column the add benchmarks made (one is added first when none is left).
            return alter + " drop column added_" + std::to_string(db.added--);
    }
    return "";
}

void BM_WriterStall(benchmark::State& state, bool postgres, Change kind, bool behindOpen) {
    alarmdef_bench::quietTrace();
    std::string skip;
    Database* db = database(postgres, &skip);
    if (db == nullptr) {
        state.SkipWithError(skip.c_str());
        return;
    }
    kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
    maintain->reset();
    maintain->setDatabasePath(db->location);
    maintain->setClientType(0);
    if (kind == Change::Drop && db->added == 0) {
        // Something to drop: a column added before the timed part.
        kORTfmdb::CFMDBTools::ExecuteSQL(nextStatement(*db, Change::Add), 5, true);
    }
    Writer writer(*db);
    double longest = 0;
    long failures = 0;
    double changeMs = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the writer under way
        std::unique_ptr<OpenTransaction> open;
        const bool closing = kind == Change::CloseAfterAdd;
        if (behindOpen) open = std::make_unique<OpenTransaction>(*db, closing ? 2000 : 1000);
        const std::string statement = nextStatement(*db, kind);
        if (!closing) writer.reset();
        Clock::time_point start = Clock::now();
        const int result = kORTfmdb::CFMDBTools::ExecuteSQL(statement, 5, true);
        if (closing) {
            writer.reset();
            start = Clock::now();
            maintain->close();
        }
        changeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // inserts queued behind it
        longest = std::max(longest, writer.longestMs());
        failures += writer.failures();
        open.reset();
        if (result != 33000) {
            state.SkipWithError(("the change failed: " + statement).c_str());
            break;
        }
        state.SetIterationTime(changeMs / 1000.0);
    }
    state.counters["writer_longest_ms"] = longest;
    state.counters["writer_failures"] = static_cast<double>(failures);
    state.counters["change_ms"] = changeMs;
    maintain->reset();
}

void registerAll() {
    const struct {
        const char* name;
        Change kind;
        bool behindOpen;
    } changes[] = {
        {"add", Change::Add, false},
        {"widen", Change::Widen, false},
        {"add_behind_open", Change::Add, true},
        {"widen_behind_open", Change::Widen, true},
        {"narrow", Change::Narrow, false},
        {"drop", Change::Drop, false},
        {"close_behind_open", Change::CloseAfterAdd, true},
    };
    for (bool postgres : {false, true}) {
        for (const auto& c : changes) {
            const std::string name =
                std::string("BM_WriterStall/") + (postgres ? "postgres/" : "sqlite/") + c.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_WriterStall, postgres, c.kind,
                                         c.behindOpen)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const int kRegistered = (registerAll(), 0);

}  // namespace
