// The outage the library sees in an unplanned failover, beside the formation's own promotion
// time: on the formation of ALARMDEF_BENCH_HA_DIR / ALARMDEF_BENCH_HA_URI (scripts/bench starts
// one with scripts/pg-cluster start --ha), the primary's postgres and keeper are killed with
// -9 while the library inserts rows and asks the catalogue: BM_UnplannedFailover with the
// library connected to the nodes (ALARMDEF_BENCH_HA_URI), BM_UnplannedFailoverThroughPooler
// through PgBouncer (ALARMDEF_BENCH_HA_BOUNCER_URI), whose refusals while it cannot reach a
// server the library waits out. Counters (milliseconds from the kill):
//   promotion_ms  the first moment a plain libpq connection (polled every 10 ms) reaches a
//                 primary again: the formation's own promotion time
//   outage_ms     the end of the library's first successful call after the kill
//   added_ms      outage_ms - promotion_ms: what the library adds (goal: at most 1000)
//   rows_lost     inserts the library acknowledged that the new primary does not hold (goal: 0)
// One failover per run (each costs seconds), and the killed node is brought back afterwards.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"

namespace {

using Clock = std::chrono::steady_clock;
using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

// Runs scripts/pg-cluster COMMAND DIR; true when it succeeded.
bool control(const std::string& command, const std::string& dir) {
    const std::string line = "scripts/pg-cluster " + command + " '" + dir + "' >/dev/null";
    return std::system(line.c_str()) == 0;
}

bool primaryAnswers(const std::string& uri) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    return PQstatus(conn.get()) == CONNECTION_OK;
}

// The ids the new primary holds.
std::set<int> rowsHeld(const std::string& uri) {
    std::set<int> held;
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexec(conn.get(), "select id from bench_failover"), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return held;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        held.insert(std::atoi(PQgetvalue(result.get(), row, 0)));
    }
    return held;
}

double msSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// One failover with the library at `library` (the nodes, or the pooler in front of them); the
// promotion and the rows held are read from the nodes.
void unplannedFailover(benchmark::State& state, const char* librarySetting) {
    const std::string dir = environment("ALARMDEF_BENCH_HA_DIR");
    const std::string uri = environment("ALARMDEF_BENCH_HA_URI");
    const std::string library = environment(librarySetting);
    if (dir.empty() || uri.empty() || library.empty()) {
        state.SkipWithError(
            (std::string("no high-availability formation (") + librarySetting + ")").c_str());
        return;
    }
    CDBMaintain* maintain = CDBMaintain::instance();
    maintain->close();
    maintain->setDatabasePath(library);
    if (CFMDBTools::ExecuteSQL("drop table if exists bench_failover", 5, true) != 33000 ||
        CFMDBTools::ExecuteSQL("create table bench_failover (id int not null)", 5, true) != 33000) {
        state.SkipWithError("cannot make the table bench_failover");
        return;
    }
    for (auto _ : state) {
        std::atomic<bool> killed{false};
        std::atomic<bool> stop{false};
        Clock::time_point killedAt;
        std::atomic<Clock::rep> firstSuccess{0};  // since the clock's epoch; 0: none yet
        std::vector<int> acknowledged;            // the caller's own until it ended
        std::thread caller([&] {
            for (int id = 1; !stop; ++id) {
                const Clock::time_point started = Clock::now();
                const bool wasKilled = killed;
                const bool inserted =
                    CFMDBTools::ExecuteSQL(
                        "insert into bench_failover (id) values (" + std::to_string(id) + ")", 5,
                        true) == 33000;
                if (inserted) acknowledged.push_back(id);
                bool ok = inserted;
                try {
                    ok = ok && CFMDBTools::IsTableExist("bench_failover");
                } catch (const SAException&) {
                    ok = false;  // a lookup that failed is no success, as a false one
                }
                if (ok && wasKilled && firstSuccess == 0) {
                    firstSuccess = Clock::now().time_since_epoch().count();
                }
                if (!wasKilled)
                    std::this_thread::sleep_until(started + std::chrono::milliseconds(5));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        killedAt = Clock::now();
        const bool gone = control("kill-primary", dir);  // returns once the server is gone
        killed = true;                                   // calls that start from here on count
        if (!gone) {
            stop = true;
            caller.join();
            state.SkipWithError("scripts/pg-cluster kill-primary failed");
            return;
        }
        Clock::time_point promotedAt;
        const Clock::time_point deadline = killedAt + std::chrono::seconds(60);
        while (!primaryAnswers(uri) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        promotedAt = Clock::now();
        while (firstSuccess == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
        caller.join();
        const double promotion = msSince(killedAt, promotedAt);
        if (firstSuccess == 0) {
            state.SkipWithError("no call succeeded within 60 s of the kill");
            control("heal", dir);
            return;
        }
        const double outage =
            msSince(killedAt, Clock::time_point(Clock::duration(firstSuccess.load())));
        state.counters["promotion_ms"] = promotion;
        state.counters["outage_ms"] = outage;
        state.counters["added_ms"] = outage - promotion;
        const std::set<int> held = rowsHeld(uri);
        int lost = 0;
        for (int id : acknowledged) lost += held.count(id) == 0 ? 1 : 0;
        state.counters["rows_lost"] = lost;
        state.SetIterationTime(outage / 1000.0);
        if (!control("heal", dir)) state.SkipWithError("scripts/pg-cluster heal failed");
    }
    maintain->close();
}
void BM_UnplannedFailover(benchmark::State& state) {
    unplannedFailover(state, "ALARMDEF_BENCH_HA_URI");
}
void BM_UnplannedFailoverThroughPooler(benchmark::State& state) {
    unplannedFailover(state, "ALARMDEF_BENCH_HA_BOUNCER_URI");
}
// Counted in wall-clock time: the outage is the server's, not the program's CPU time.
BENCHMARK(BM_UnplannedFailover)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnplannedFailoverThroughPooler)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
