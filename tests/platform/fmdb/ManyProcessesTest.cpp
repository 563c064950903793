// One SQLite database file used by several processes, as the services of one host use it:
// processes that open a file that does not exist yet, all at once, each get it; and a process
// that ends (through the module's clean-up, or simply by exiting) leaves the file complete on
// its own, the write-ahead log written back. The processes are forked children of the test;
// the test reads the file through a connection of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "QZFMAlarmDefineModule.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "support/AlarmDefTest.h"
#include "support/FmdbTestSupport.h"

namespace fmdb_test {
namespace {

using kORTfmdb::CDBMaintain;
using kORTfmdb::CFMDBTools;

// A child that has not ended by then is killed, so that a hang fails the test instead of
// holding it up.
const unsigned kChildSeconds = 30;

enum class Ending { kExit, kModuleCleanupThenExit };

// Forks `count` children that wait at one start line, so that they begin together, each run
// `work` and end with its result as exit status: through exit() (the process's own clean-up
// runs, as when a service ends) or _exit(). Returns the exit statuses, -1 for a child that
// did not exit normally.
std::vector<int> runChildren(int count, const std::function<int()>& work, bool cleanExit) {
    int gate[2];
    if (::pipe(gate) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            ::alarm(kChildSeconds);
            char byte;
            while (::read(gate[0], &byte, 1) > 0) {
            }
            const int status = work();
            if (cleanExit) std::exit(status);
            ::_exit(status);
        }
        if (pid > 0) children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // every child starts now
    std::vector<int> statuses;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    EXPECT_EQ(static_cast<size_t>(count), children.size()) << "fork";
    return statuses;
}

// What a service does first with the fault database: open it, make its table if there is
// none, store a row. 0 on success; which step failed otherwise.
int openAndWrite(const std::string& database) {
    alarmdef_test::resetFaultDatabase();
    if (!CDBMaintain::instance()->setDatabasePath(database)) return 1;
    if (CDBMaintain::instance()->Init() != 33000) return 2;
    if (CFMDBTools::ExecuteSQL("create table if not exists tbl_probe (pid int)") != 33000) return 3;
    const std::string insert = "insert into tbl_probe values (" + std::to_string(::getpid()) + ")";
    if (CFMDBTools::ExecuteSQL(insert.c_str()) != 33000) return 4;
    return 0;
}

TEST(ManyProcessesTest, EveryProcessOpensANewDatabaseFileAtOnce) {
    // The clash of two first openings is a matter of microseconds: enough rounds to meet it.
    const int kRounds = 25;
    const int kProcesses = 8;
    alarmdef_test::resetFaultDatabase();
    alarmdef_test::TempDir tmp;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string database = tmp.path() + "/fmdb" + std::to_string(round) + ".sqlite";
        const std::vector<int> statuses = runChildren(
            kProcesses, [&] { return openAndWrite(database); }, false);
        EXPECT_EQ(std::vector<int>(kProcesses, 0), statuses);
        EXPECT_EQ((alarmdef_test::Rows{{std::to_string(kProcesses)}}),
                  alarmdef_test::queryRows(database, "select count(*) from tbl_probe"));
        if (HasFailure()) break;
    }
}

TEST(ManyProcessesTest, AnEndedProcessLeavesTheWholeDatabaseInTheFile) {
    alarmdef_test::resetFaultDatabase();
    alarmdef_test::TempDir tmp;
    const struct {
        const char* name;
        Ending ending;
    } cases[] = {
        {"exit", Ending::kExit},
        {"module clean-up, then exit", Ending::kModuleCleanupThenExit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string database = tmp.path() + "/" + std::to_string(&c - cases) + ".sqlite";
        const std::vector<int> statuses = runChildren(
            1,
            [&] {
                const int status = openAndWrite(database);
                // The pool is the process's, not the module's: it outlives the clean-up, and
                // the end of the process writes it back.
                if (c.ending == Ending::kModuleCleanupThenExit) {
                    QZFMAlarmDefineModule::cleanup();
                    if (CDBMaintain::instance()->GetDBPool() == nullptr) return 10;
                }
                return status;
            },
            true);
        EXPECT_EQ(std::vector<int>{0}, statuses);
        // A copy of the file alone, as a backup that takes only the file.
        const std::string copy = database + ".copy";
        alarmdef_test::writeFile(copy, alarmdef_test::readFile(database));
        EXPECT_EQ((alarmdef_test::Rows{{"1"}}),
                  alarmdef_test::queryRows(copy, "select count(*) from tbl_probe"));
        EXPECT_FALSE(alarmdef_test::fileExists(database + "-wal"));
    }
}

}  // namespace
}  // namespace fmdb_test
