/*
 * Plays two holders of one schema lock against each other, once with the lease taken over and once
 * with it merely run out. The calling thread takes the lock and sleeps past the lease, and a
 * second mechanism on a short-lived thread tries to take it. Whether the stalled holder's alter
 * table went through is then judged by its return code and by the column's presence.
 */
#include "support/StalledLeaseHolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/SchemaLock.h"
#include "fmdb/engine/SchemaLockMechanism.h"
#include "fmdb/engine/postgres/PostgresSchemaLock.h"

namespace alarmdef_test {

namespace {

using kORTfmdb::CFMDBTools;
using std::chrono::milliseconds;

// The lease timing is shared by the process, so the destructor restores it even when an assertion
// leaves the test early.
class ShortLeases {
  public:
    ShortLeases() : m_before(kORTfmdb::leaseTiming()) {
        kORTfmdb::setLeaseTiming({milliseconds(1000), std::chrono::hours(1)});
    }
    ~ShortLeases() { kORTfmdb::setLeaseTiming(m_before); }

  private:
    kORTfmdb::LeaseTiming m_before;
};

// Another process's try at the lock: a mechanism of its own, asked from a thread of its own.
std::unique_ptr<kORTfmdb::SchemaLockMechanism> anotherTakes(const std::string& uri,
                                                            const std::string& table, bool* took) {
    // The join comes before the return, so both the result and *took are written by the time the
    // caller reads them.
    std::unique_ptr<kORTfmdb::SchemaLockMechanism> other;
    std::thread([&] {
        other = kORTfmdb::makeSchemaLockMechanism(uri, table);
        *took = other->tryAcquire();
    }).join();
    return other;
}

}  // namespace

void expectAStalledHolderChangesOnlyWhileTheLeaseIsItsOwn(const std::string& uri) {
    const ShortLeases shortLeases;
    // The process id keeps test processes that share a server off each other's table.
    const std::string table = "tbl_fence_" + std::to_string(::getpid());
    ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(uri));
    ASSERT_EQ(33000, CFMDBTools::ExecuteSQL(("drop table if exists " + table).c_str(), 5, false));
    ASSERT_EQ(33000, CFMDBTools::ExecuteSQL(
                         ("create table " + table + " (id int not null)").c_str(), 5, false));
    for (const bool takenOver : {true, false}) {
        SCOPED_TRACE(takenOver ? "its lease taken over" : "its lease ran out, no one took it");
        // Both passes alter the same table, so each adds a column of its own name.
        const std::string column = takenOver ? "after_takeover" : "after_stall";
        kORTfmdb::SchemaLock stalled(uri, table);
        // 1200 ms is 200 ms more than the lease set by ShortLeases.
        std::this_thread::sleep_for(milliseconds(1200));  // past its lease, not renewed
        bool took = false;
        std::unique_ptr<kORTfmdb::SchemaLockMechanism> other;
        if (takenOver) {
            other = anotherTakes(uri, table, &took);
            ASSERT_TRUE(took);
        }
        EXPECT_EQ(
            takenOver ? 33002 : 33000,
            CFMDBTools::ExecuteSQL(
                ("alter table " + table + " add column " + column + " int null").c_str(), 5, true));
        EXPECT_EQ(!takenOver, CFMDBTools::isColumnExist(table.c_str(), column.c_str()));
        if (!takenOver) {
            // Tried only after the change, since an earlier successful try would itself have taken
            // the lease over.
            other = anotherTakes(uri, table, &took);
            EXPECT_FALSE(took) << "the change did not renew the lease";
        }
    }
    EXPECT_EQ(33000, CFMDBTools::ExecuteSQL(("drop table " + table).c_str(), 5, false));
}

}  // namespace alarmdef_test
