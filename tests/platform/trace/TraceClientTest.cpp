// The trace client stand-in: the line format, the threshold, where lines go, the capture sink,
// a service's own sink and the function trace guard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TraceFixture.h"
#include "trace/FuncTraceWrapper.h"
#include "trace/TraceCapture.h"

namespace alarmdef_test {
namespace {

using kORTcommon::TraceCapture;
using kORTcommon::TraceRecord;

// Sends messages through the trace client and reads back where each one ended up. A message first
// has to pass a level, the threshold or that of an installed capture, and is then recorded by the
// capture, handed to the sink or written as a line to the current file. The fixture tests steer
// the client by its setters, so a sink is taken away again before the file is read. The death
// tests need a client not yet used, and read the file their child process leaves behind.
class TraceClientTest : public TraceFixture {};

TEST_F(TraceClientTest, LineCarriesUtcTimeLevelModuleAndBody) {
    // The stamp is compared in whole seconds, so the clock is read on both sides of the call: a
    // message sent at 100.9 and stamped 100 still lies between a before of 100 and an after of
    // 101.
    const std::time_t before = std::time(nullptr);
    emit(5, 16, "XML Verify Error, unknown type");
    const std::time_t after = std::time(nullptr);

    const std::vector<std::string> written = lines();
    ASSERT_EQ(1u, written.size());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(written[0], m, std::regex(kLinePattern))) << written[0];
    EXPECT_EQ("5", m[1].str());
    EXPECT_EQ("16", m[2].str());
    EXPECT_EQ("XML Verify Error, unknown type", m[3].str());

    // strptime sets only the fields its format names, so the rest start at zero. It stops after
    // the seconds and leaves the remainder of the line unread.
    std::tm utc = {};
    ASSERT_NE(nullptr, strptime(written[0].c_str(), "%Y-%m-%dT%H:%M:%S", &utc));
    const std::time_t stamped = timegm(&utc);  // UTC, not local time
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

TEST_F(TraceClientTest, ThresholdDecidesWhatIsWritten) {
    client()->setLevel(4);
    struct LevelCase {
        int level;
        bool passes;
    };
    // Levels on both sides of the threshold of 4: 3 is dropped and 4 itself passes, so the
    // comparison includes the threshold.
    const LevelCase cases[] = {{1, false}, {3, false}, {4, true}, {5, true}, {9, true}};
    for (const LevelCase& c : cases) {
        EXPECT_EQ(c.passes, client()->checkValid(c.level, 16)) << c.level;
        // trace() filters as well, for callers that skip the check.
        client()->trace(c.level, 16, client()->setBody("level %d", c.level));
    }
    std::vector<std::string> bodies;
    for (const std::string& line : lines()) bodies.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ((std::vector<std::string>{"4 16 level 4", "5 16 level 5", "9 16 level 9"}), bodies);
}

TEST_F(TraceClientTest, BodyIsWrittenAsFormattedNeverReformatted) {
    const std::string longText(20000, 'x');
    // If this text were used as a format again, %d, %s and %n would look for arguments that do not
    // exist, and %n would even store through one.
    emit(5, 16, "100%d %s %n");
    // The body comes to 20002 characters, 20000 of x plus "|7", so a smaller fixed buffer would
    // cut it and fail the comparison below.
    client()->trace(5, 16, client()->setBody("%s|%d", longText.c_str(), 7));
    client()->trace(5, 16, nullptr);  // nothing to write
    const std::vector<std::string> written = lines();
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ("5 16 100%d %s %n", written[0].substr(written[0].find(' ') + 1));
    EXPECT_EQ("5 16 " + longText + "|7", written[1].substr(written[1].find(' ') + 1));
}

TEST_F(TraceClientTest, SetFileAppendsAndKeepsTheOldFileOnFailure) {
    const std::string other = m_dir.path() + "/other.log";
    writeFile(other, "earlier line\n");
    ASSERT_TRUE(client()->setFile(other));
    emit(5, 16, "appended");
    EXPECT_FALSE(client()->setFile(m_dir.path() + "/no/such/dir/trace.log"));
    emit(5, 16, "still here");

    const std::string text = readFile(other);
    EXPECT_EQ(0u, text.find("earlier line\n"));
    EXPECT_NE(std::string::npos, text.find(" 5 16 appended\n"));
    EXPECT_NE(std::string::npos, text.find(" 5 16 still here\n"));
    // The fixture's own file got neither message: the failed setFile did not fall back to it.
    EXPECT_TRUE(lines().empty());
}

TEST_F(TraceClientTest, CaptureRecordsInsteadOfWritingWhileInstalled) {
    {
        TraceCapture capture(2);
        EXPECT_TRUE(client()->checkValid(2, 16));  // the capture's level, not the threshold
        EXPECT_FALSE(client()->checkValid(1, 16));
        emit(2, 16, "detail");
        emit(5, 7, "other module");
        // trace() applies the capture's level by itself, without a prior checkValid: 1 is below 2,
        // so no third record appears.
        client()->trace(1, 16, client()->setBody("below the capture"));
        EXPECT_EQ((std::vector<TraceRecord>{{2, 16, "detail"}, {5, 7, "other module"}}),
                  capture.records());
        EXPECT_EQ(1u, capture.count("detail"));
        capture.clear();
        EXPECT_TRUE(capture.records().empty());
    }
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(client()->checkValid(2, 16));  // the threshold again
    emit(5, 16, "after");
    ASSERT_EQ(1u, lines().size());
}

TEST_F(TraceClientTest, SinkTakesPassingMessagesInsteadOfTheFile) {
    std::vector<TraceRecord> received;
    client()->setSink([&](int level, int module, const std::string& body) {
        received.push_back(TraceRecord{level, module, body});
    });
    client()->setLevel(4);
    emit(3, 16, "below the threshold");
    emit(4, 16, "detail passes");
    emit(5, 7, "100%s literal");
    client()->setSink(nullptr);
    emit(5, 16, "to the file again");

    EXPECT_EQ((std::vector<TraceRecord>{{4, 16, "detail passes"}, {5, 7, "100%s literal"}}),
              received);
    const std::vector<std::string> written = lines();
    ASSERT_EQ(1u, written.size());
    EXPECT_NE(std::string::npos, written[0].find(" 5 16 to the file again"));
}

// What the sink cannot take is written, not lost: a message it traces itself (which must not
// come back into it) and a message it throws on.
TEST_F(TraceClientTest, SinkThatTracesOrThrowsLosesNothing) {
    std::vector<std::string> received;
    // The body is stored before the throw, so "throw" shows up in received and, as the message the
    // sink failed on, in the file too. For "nested" only the message traced from inside goes to
    // the file, and "plain" stays with the sink.
    client()->setSink([&](int, int, const std::string& body) {
        received.push_back(body);
        if (body == "throw") throw std::runtime_error("logger down");
        if (body == "nested") emit(5, 16, "traced by the sink");
    });
    emit(5, 16, "nested");
    emit(5, 16, "throw");
    emit(5, 16, "plain");
    client()->setSink(nullptr);

    EXPECT_EQ((std::vector<std::string>{"nested", "throw", "plain"}), received);
    std::vector<std::string> bodies;
    for (const std::string& line : lines()) bodies.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ((std::vector<std::string>{"5 16 traced by the sink", "5 16 throw"}), bodies);
}

TEST_F(TraceClientTest, FunctionGuardWritesEntryAndExitAtLevelOne) {
    { kORTcommon::FuncTraceWrapper guard(16, "Quiet::scope"); }
    // The Quiet::scope guard above ran while level 1 was still below the threshold, so neither of
    // its lines may appear in the list below.
    client()->setLevel(1);
    {
        kORTcommon::FuncTraceWrapper guard(16, "QZFMAlarmFieldPropManager::instance");
        emit(5, 16, "inside");
    }
    std::vector<std::string> bodies;
    for (const std::string& line : lines()) bodies.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(
        (std::vector<std::string>{"1 16 enter QZFMAlarmFieldPropManager::instance", "5 16 inside",
                                  "1 16 exit QZFMAlarmFieldPropManager::instance"}),
        bodies);
}

// The settings are read when the client is first used, so this runs in a fresh process: the
// child re-runs this test from the start, with the environment the parent set for it.
TEST(TraceEnvironmentDeathTest, FileAndLevelComeFromTheEnvironment) {
    // In the fast style the child would be forked with the client the parent may already have
    // used, and would not read the settings anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<TempDir> dir;
    const char* level = std::getenv("KORT_TRACE_LEVEL");
    const std::string savedLevel = level != nullptr ? level : "";
    // The variable also tells the two processes apart: the child inherits it, so it makes no
    // directory and takes the parent's path below.
    if (std::getenv("KORT_TRACE_FILE") == nullptr) {  // the parent
        dir.reset(new TempDir());
        ::setenv("KORT_TRACE_FILE", (dir->path() + "/env.log").c_str(), 1);
        ::setenv("KORT_TRACE_LEVEL", "4", 1);
    }
    const std::string file = std::getenv("KORT_TRACE_FILE");
    // The child reports the level it read through its exit code, 0 for 4. _Exit runs no
    // destructors or exit handlers, so "kept" must already have reached the file when trace()
    // returns.
    EXPECT_EXIT(
        {
            kORTcommon::TraceClient* c = kORTcommon::TraceClient::instance();
            c->trace(3, 16, c->setBody("dropped"));
            c->trace(4, 16, c->setBody("kept"));
            std::_Exit(c->level() == 4 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("KORT_TRACE_FILE");
    if (savedLevel.empty())
        ::unsetenv("KORT_TRACE_LEVEL");
    else
        ::setenv("KORT_TRACE_LEVEL", savedLevel.c_str(), 1);
    const std::string text = readFile(file);
    EXPECT_EQ(std::string::npos, text.find("dropped"));
    EXPECT_NE(std::string::npos, text.find(" 4 16 kept\n")) << text;
}

// A KORT_TRACE_FILE that cannot be opened is said once on standard error, and the traces go
// there. In a fresh process (the settings are read at first use), whose standard error is a
// file the parent reads afterwards.
TEST(TraceEnvironmentDeathTest, UnopenableFileIsReportedOnceOnStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: it finds the parent's directory here.
    const char* const kDirVariable = "ALARMDEF_TEST_TRACE_DIR";
    std::unique_ptr<TempDir> dir;
    if (std::getenv(kDirVariable) == nullptr) {  // the parent
        dir.reset(new TempDir());
        ::setenv(kDirVariable, dir->path().c_str(), 1);
    }
    const std::string base = std::getenv(kDirVariable);
    const std::string missing = base + "/no/such/dir/trace.log";
    const std::string errors = base + "/stderr.txt";
    // Order matters in the child: the variables and standard error have to be in place before
    // instance(), the first use. Exit code 2 marks a failed redirection, which keeps it apart from
    // a missing trace.
    EXPECT_EXIT(
        {
            ::setenv("KORT_TRACE_FILE", missing.c_str(), 1);
            ::setenv("KORT_TRACE_LEVEL", "3", 1);
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) std::_Exit(2);
            kORTcommon::TraceClient* c = kORTcommon::TraceClient::instance();
            c->trace(5, 16, c->setBody("first"));
            c->trace(5, 16, c->setBody("second"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv(kDirVariable);
    const std::string text = readFile(errors);
    const std::string notice = "trace: cannot open KORT_TRACE_FILE " + missing +
                               ": No such file or directory; tracing to standard error\n";
    // Offset 0 means the notice came before both messages; the search from 1 skips that copy and
    // would find only a second one.
    EXPECT_EQ(0u, text.find(notice)) << text;
    EXPECT_EQ(std::string::npos, text.find(notice, 1)) << text;
    EXPECT_NE(std::string::npos, text.find(" 5 16 first\n")) << text;
    EXPECT_NE(std::string::npos, text.find(" 5 16 second\n")) << text;
}

}  // namespace
}  // namespace alarmdef_test
