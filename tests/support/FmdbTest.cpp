/*
 * Points the fault database at a new SQLite path for each test and resets it again afterwards. The
 * reset has to come before setDatabasePath(), because it also resets the CDBMaintain instance that
 * takes the path.
 */
#include "support/FmdbTest.h"

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "support/FmdbTestSupport.h"

namespace fmdb_test {

using alarmdef_test::resetFaultDatabase;

void FmdbTest::SetUp() {
    resetFaultDatabase();
    m_dbPath = m_dir.path() + "/fmdb.sqlite";
    ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(m_dbPath));
}

void FmdbTest::TearDown() { resetFaultDatabase(); }

void FmdbTest::exec(const std::string& sql) {
    ASSERT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL(sql, 5, false)) << sql;
}

Rows FmdbTest::rows(const std::string& sql) const {
    return alarmdef_test::queryRows(m_dbPath, sql);
}

}  // namespace fmdb_test
