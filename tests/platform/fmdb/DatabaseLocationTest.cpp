// Which database a setting names (an SQLite file, a PostgreSQL connection string, or neither)
// and how it may be shown: a secret libpq would read from the setting never reaches a message,
// a trace, an error or a file name, and a setting that is no file path never becomes a file.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <dirent.h>

#include <cctype>
#include <string>
#include <vector>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SchemaLock.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "support/AlarmDefTest.h"
#include "support/FmdbTestSupport.h"
#include "support/PostgresTestServer.h"
#include "trace/TraceCapture.h"

namespace fmdb_test {
namespace {

using kORTfmdb::CDBMaintain;
using kORTfmdb::DatabaseLocation;
using Kind = DatabaseLocation::Kind;

const char kSecret[] = "s3cret";

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Runs the test's body with the working directory in a fresh directory, where a relative file
// name would be made.
class InDirectory {
  public:
    InDirectory() : m_previous(getcwd(nullptr, 0)) { EXPECT_EQ(0, ::chdir(m_dir.path().c_str())); }
    ~InDirectory() {
        EXPECT_EQ(0, ::chdir(m_previous));
        std::free(m_previous);
    }
    const std::string& path() const { return m_dir.path(); }

  private:
    alarmdef_test::TempDir m_dir;
    char* m_previous;
};

TEST(DatabaseLocationTest, EachSettingNamesOneKindAndIsShownWithoutItsSecret) {
    const struct {
        const char* setting;
        Kind kind;
        const char* target;  // what the engine is given; null: the setting itself
        const char* shown;   // null: not compared (refused settings), only checked for secrets
    } cases[] = {
        // SQLite files: anything that is no URI and does not begin with "word=".
        {"/var/lib/fm/fmdb.sqlite", Kind::SqliteFile, nullptr, "/var/lib/fm/fmdb.sqlite"},
        {"fmdb.sqlite", Kind::SqliteFile, nullptr, "fmdb.sqlite"},
        {"./a=b.sqlite", Kind::SqliteFile, nullptr, "./a=b.sqlite"},
        {"/tmp/host=h password=p", Kind::SqliteFile, nullptr, "/tmp/host=h password=p"},
        {"file:fmdb.sqlite", Kind::SqliteFile, nullptr, "file:fmdb.sqlite"},
        // URIs, the scheme in any letter case; libpq is given it in lower case.
        {"postgresql://alarm:s3cret@db.example/fm", Kind::Postgres, nullptr,
         "postgresql://alarm:***@db.example/fm"},
        {"PostgreSQL://alarm:s3cret@db.example/fm", Kind::Postgres,
         "postgresql://alarm:s3cret@db.example/fm", "PostgreSQL://alarm:***@db.example/fm"},
        {"POSTGRES:///fm?host=/run/pg", Kind::Postgres, "postgres:///fm?host=/run/pg",
         "POSTGRES:///fm?host=/run/pg"},
        {"postgresql:///fm?host=/run/pg&pass%77ord=s3cret&user=alarm", Kind::Postgres, nullptr,
         "postgresql:///fm?host=/run/pg&pass%77ord=***&user=alarm"},
        {"postgresql:///fm?sslpassword=s3cret", Kind::Postgres, nullptr,
         "postgresql:///fm?sslpassword=***"},
        {"postgresql://alarm:s3%40cret@db.example/fm", Kind::Postgres, nullptr,
         "postgresql://alarm:***@db.example/fm"},
        {"postgresql://db.example,db2.example/fm?password=s3cret&password=s3cret", Kind::Postgres,
         nullptr, "postgresql://db.example,db2.example/fm?password=***&password=***"},
        // The secret masked where libpq reads it; the same text as another value is that value.
        {"postgresql://alarm:fm@/fm?host=/run/pg&application_name=fm", Kind::Postgres, nullptr,
         "postgresql://alarm:***@/fm?host=/run/pg&application_name=fm"},
        // key=value strings, shown as libpq read them.
        {"host=/run/pg dbname=fm password=s3cret", Kind::Postgres, nullptr,
         "password=*** dbname=fm host=/run/pg"},
        {"  user = alarm   password = 's3cret and more' application_name='a b'", Kind::Postgres,
         nullptr, "user=alarm password=*** application_name='a b'"},
        // Neither: refused, never a file.
        {"host=/run/pg pasword=s3cret", Kind::Refused, nullptr, nullptr},
        {"a=b.sqlite", Kind::Refused, nullptr, nullptr},
        {"postgresql:///fm?password=%zzs3cret", Kind::Refused, nullptr, nullptr},
        {"postgresql:///fm?passwd=s3cret", Kind::Refused, nullptr, nullptr},
        {"PostgreSQL://alarm:s3cret@db.example/fm?x=1", Kind::Refused, nullptr, nullptr},
        {"mysql://alarm:s3cret@db.example/fm", Kind::Refused, nullptr, nullptr},
        {"file:///var/lib/fm/fmdb.sqlite", Kind::Refused, nullptr, nullptr},
        {"", Kind::Refused, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const DatabaseLocation location = kORTfmdb::locateDatabase(c.setting);
        EXPECT_EQ(c.kind, location.kind());
        if (c.kind == Kind::Refused) {
            EXPECT_EQ("", location.target());
            EXPECT_FALSE(location.why().empty());
        } else {
            EXPECT_EQ(c.target != nullptr ? c.target : c.setting, location.target());
            EXPECT_EQ("", location.why());
        }
        if (c.shown != nullptr) {
            EXPECT_EQ(c.shown, location.shown());
        }
        EXPECT_EQ(std::string::npos, location.shown().find(kSecret)) << location.shown();
        EXPECT_EQ(std::string::npos, location.why().find(kSecret)) << location.why();
    }
}

// The engines' table: every engine is found by its kind and keeps its own name limit, and a
// URI that no engine takes is refused naming the settings of every engine (the text callers
// and people have seen since there were two).
TEST(DatabaseLocationTest, EveryEngineIsFoundByItsKindAndAForeignUriNamesThemAll) {
    for (const kORTfmdb::EngineDescriptor& engine : kORTfmdb::registeredEngines()) {
        EXPECT_EQ(&engine, kORTfmdb::engineOfKind(engine.kind));
    }
    EXPECT_EQ(nullptr, kORTfmdb::engineOfKind(Kind::Refused));
    EXPECT_EQ(63u, kORTfmdb::engineLongestName(kORTfmdb::locateDatabase("host=/run/pg dbname=fm")));
    EXPECT_EQ(0u, kORTfmdb::engineLongestName(kORTfmdb::locateDatabase("fmdb.sqlite")));
    EXPECT_EQ(0u, kORTfmdb::engineLongestName(kORTfmdb::locateDatabase("mysql://db.example/fm")));
    EXPECT_EQ(
        "a URI of scheme mysql, which names no database the fault database opens "
        "(postgresql:// or postgres://, or an SQLite file path)",
        kORTfmdb::locateDatabase("mysql://db.example/fm").why());
}

// Through the pool, the schema lock and the tools: a failure names the database without its
// secret, and no file is made for a setting that is no file path.
TEST(DatabaseLocationTest, NoSecretInAnyMessageAndNoFileForAConnectionString) {
    const char* const settings[] = {
        "postgresql:///fm?host=/nonexistent-dir&connect_timeout=2&pass%77ord=s3cret",
        "PostgreSQL://alarm:s3cret@/fm?host=/nonexistent-dir&connect_timeout=2",
        "host=/nonexistent-dir connect_timeout=2 dbname=fm password=s3cret",
        "host=/nonexistent-dir pasword=s3cret",
        "mysql://alarm:s3cret@localhost/fm",
    };
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        InDirectory directory;
        alarmdef_test::resetFaultDatabase();
        ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(setting));
        std::vector<std::string> texts;
        {
            kORTcommon::TraceCapture capture;
            EXPECT_EQ(33002, CDBMaintain::instance()->Init());
            EXPECT_EQ(33002, kORTfmdb::CFMDBTools::ExecuteSQL("select 1", 1, false));
            std::string lookUpError;
            try {
                kORTfmdb::CFMDBTools::IsTableExist("tbl_alm_log");
                ADD_FAILURE() << "a table lookup without a database answered";
            } catch (const SAException& e) {
                lookUpError = e.ErrText().str();
            }
            texts = capture.bodies();
            texts.push_back(lookUpError);
        }
        EXPECT_FALSE(texts.empty());
        try {
            kORTfmdb::SchemaLock lock("tbl_alm_log");
            ADD_FAILURE() << "locked";
        } catch (const SAException& e) {
            texts.push_back(e.ErrText().str());
        }
        try {
            SAConnection connection;
            connection.Connect(setting, 1000);
            ADD_FAILURE() << "connected";
        } catch (const SAException& e) {
            texts.push_back(e.ErrText().str());
        }
        for (const std::string& text : texts) {
            EXPECT_EQ(std::string::npos, text.find(kSecret)) << text;
        }
        EXPECT_EQ(std::vector<std::string>{}, filesIn(directory.path()));
        alarmdef_test::resetFaultDatabase();
    }
}

// The test server's own URI written with the scheme in other letter cases, and as a key=value
// string: each reaches the server.
TEST(DatabaseLocationTest, EveryFormOfAConnectionStringReachesTheServer) {
    ALARMDEF_REQUIRE_POSTGRES(uri);
    const size_t scheme = uri.find("://");
    ASSERT_NE(std::string::npos, scheme);
    std::string upper = uri;
    for (size_t i = 0; i < scheme; ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
    std::string mixed = "PostgreSQL" + uri.substr(scheme);
    // The key=value form of the same settings, as the test writes it from libpq's reading.
    std::string keyValue;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    ASSERT_NE(nullptr, options) << error;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr) continue;
        std::string value;
        for (const char* p = o->val; *p != '\0'; ++p) {
            if (*p == '\'' || *p == '\\') value += '\\';
            value += *p;
        }
        keyValue += std::string(o->keyword) + "='" + value + "' ";
    }
    PQconninfoFree(options);

    InDirectory directory;
    for (const std::string& setting : {upper, mixed, keyValue}) {
        SCOPED_TRACE(setting);
        alarmdef_test::resetFaultDatabase();
        ASSERT_TRUE(CDBMaintain::instance()->setDatabasePath(setting));
        ASSERT_EQ(33000, CDBMaintain::instance()->Init());
        EXPECT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL("select 1", 1, false));
        { kORTfmdb::SchemaLock lock("tbl_location_probe"); }
        alarmdef_test::resetFaultDatabase();
    }
    EXPECT_EQ(std::vector<std::string>{}, filesIn(directory.path()));
}

}  // namespace
}  // namespace fmdb_test
