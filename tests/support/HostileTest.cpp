/*
 * Checks that a start-up on bad definition files fails without disturbing what was installed
 * before. Set-up first performs a good start-up, remembers the manager and the record layout it
 * produced, then closes the configuration and empties the definition directory for the test to
 * fill. The failure check runs the start-up again and compares traces, manager, layout, mutex and
 * leaks against that remembered state.
 */
#include "support/HostileTest.h"

#include <ftw.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdio>

#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"
#include "support/DefinitionXml.h"
#include "support/FactoryPeer.h"
#include "trace/TraceCapture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__. Both
// blocks define the same value, so a compiler that offers both raises no redefinition error.
#define ALARMDEF_HAVE_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ALARMDEF_HAVE_LSAN 1
#endif
#ifdef ALARMDEF_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace alarmdef_test {

namespace {

// Returning the result of remove() makes nftw stop at the first entry that cannot be deleted.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::string::size_type at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

bool noLeaks() {
#ifdef ALARMDEF_HAVE_LSAN
    // The recoverable check returns its finding instead of ending the process, so it can run in
    // many tests. Builds without the sanitizer always report no leaks.
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

// Holds three fields, one plain and one in each extension group; the property count of 3 and the
// single integer group expected elsewhere in the fixture depend on this.
std::string soundMainXml() {
    return mainXml({1}, {1},
                   field("alarmId", "Integer", 4) + field("i00", "IntExt", 4, 0, 0) +
                       field("s00", "StrExt", 32, 0, 0),
                   "<tbl_alm_log><alarmId/><i00/><s00/></tbl_alm_log>");
}

void HostileTest::SetUp() {
    AlarmDefTest::SetUp();
    kORTfm::AlmRecord_t::intExtMetadata.init(0, nullptr);
    kORTfm::AlmRecord_t::strExtMetadata.init(0, nullptr, nullptr);
    writeMainFile(soundMainXml());
    ASSERT_EQ(33000, QZFMAlarmDefineModule::initialize());
    m_installed = QZFMAlarmFieldPropManager::instance();
    m_intGroups = kORTfm::AlmRecord_t::intExtMetadata.groupCount();
    m_strGroups = kORTfm::AlmRecord_t::strExtMetadata.groupCount();
    ASSERT_EQ(1u, m_intGroups);
    // The main file is closed before its directory is emptied, so the next start-up has to read
    // what the test puts there.
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    clearConf();
}

void HostileTest::TearDown() {
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::AlmRecord_t::intExtMetadata.init(0, nullptr);
    kORTfm::AlmRecord_t::strExtMetadata.init(0, nullptr, nullptr);
    // Give back what a case took away, so that the temporary root can be removed.
    ::chmod(confDir().c_str(), 0755);
    AlarmDefTest::TearDown();
}

// FTW_DEPTH visits contents before their directory, which remove() needs, and FTW_PHYS deletes
// symbolic links without following them.
void HostileTest::clearConf() const {
    ::nftw(confDir().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir(confDir().c_str(), 0755);
}

void HostileTest::removeConfDir() const {
    ::nftw(confDir().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Each expected text must equal a whole trace body, or only its beginning when it ends in *.
// {conf} stands for the definition directory, so "{conf}/a*" matches a body starting with that
// directory followed by /a.
void HostileTest::expectCleanFailure(const std::vector<std::string>& expected) {
    using ::testing::Contains;
    using ::testing::Not;
    using ::testing::StartsWith;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(33002, QZFMAlarmDefineModule::initialize());

    const std::vector<std::string> bodies = capture.bodies();
    for (std::string text : expected) {
        replaceAll(text, "{conf}", confDir());
        if (!text.empty() && text.back() == '*')
            EXPECT_THAT(bodies, Contains(StartsWith(text.substr(0, text.size() - 1))));
        else
            EXPECT_THAT(bodies, Contains(text));
    }
    EXPECT_THAT(bodies, Contains("QZFMAlarmDefineModule::initialize, get "
                                 "QZFMAlarmFieldPropManager instance fail!"));
    EXPECT_THAT(bodies, Not(Contains("QZFMAlarmFieldPropManagerXMLFactory init successful")));

    // Nothing installed: the earlier manager and layout stay as they were.
    EXPECT_EQ(m_installed, QZFMAlarmFieldPropManager::instance());
    // The installed manager must still be usable with its three fields, not merely have the same
    // address.
    EXPECT_EQ(3, m_installed->getPropCount());
    EXPECT_EQ(m_intGroups, kORTfm::AlmRecord_t::intExtMetadata.groupCount());
    EXPECT_EQ(m_strGroups, kORTfm::AlmRecord_t::strExtMetadata.groupCount());
    // A failing start-up must give the configuration mutex back on its way out, or the next one
    // would hang.
    EXPECT_TRUE(QZFMAlarmFieldPropManagerFactoryPeer::configMutexFree());
    EXPECT_TRUE(noLeaks());
}

}  // namespace alarmdef_test
