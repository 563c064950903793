// A process in which libpq cannot be loaded (a deployment without libpq5): a PostgreSQL
// setting is refused saying so, and every database call on it fails as for a database that
// cannot be reached, without a crash and without a file made for it; an SQLite file works as
// ever. This program defines dlopen, which comes before the C library's for every library of
// the process, and refuses libpq there; the fault database loads libpq on its first PostgreSQL
// setting, so the whole program runs without it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "support/AlarmDefTest.h"
#include "support/FmdbTestSupport.h"

extern "C" void* dlopen(const char* file, int mode) {
    if (file != nullptr && std::strstr(file, "libpq.so") != nullptr) return nullptr;
    using Open = void* (*)(const char*, int);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    return next(file, mode);
}

namespace {

using kORTfmdb::CDBMaintain;
using kORTfmdb::DatabaseLocation;

TEST(WithoutLibpqTest, APostgreSQLSettingIsRefusedSayingSoAndNothingElseChanges) {
    const char* const settings[] = {
        "postgresql://alarm:s3cret@db.example/fm",
        "host=/run/pg dbname=fm password=s3cret",
    };
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        const DatabaseLocation location = kORTfmdb::locateDatabase(setting);
        EXPECT_EQ(DatabaseLocation::Kind::Refused, location.kind());
        EXPECT_NE(std::string::npos, location.why().find("libpq cannot be loaded"))
            << location.why();
        EXPECT_EQ(std::string::npos, location.why().find("s3cret")) << location.why();

        alarmdef_test::resetFaultDatabase();
        ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(setting));
        EXPECT_EQ(33002, CDBMaintain::instance()->Init());
        EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("select 1", 1, false));
        EXPECT_THROW(kORTfmdb::CFMDBTools::IsTableExist("tbl_alm_log"), SAException);
        SAConnection connection;
        EXPECT_THROW(connection.Connect(setting, 1000), SAException);
        alarmdef_test::resetFaultDatabase();
    }

    // An SQLite file beside it: opened, written and read.
    alarmdef_test::TempDir dir;
    const std::string file = dir.path() + "/fmdb.sqlite";
    EXPECT_EQ(DatabaseLocation::Kind::SqliteFile, kORTfmdb::locateDatabase(file).kind());
    alarmdef_test::resetFaultDatabase();
    ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(file));
    EXPECT_EQ(33000, CDBMaintain::instance()->Init());
    EXPECT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL("create table t (a int)", 1, false));
    EXPECT_TRUE(kORTfmdb::CFMDBTools::IsTableExist("t"));
    alarmdef_test::resetFaultDatabase();
    EXPECT_EQ(0, ::access(file.c_str(), F_OK));
}

}  // namespace
