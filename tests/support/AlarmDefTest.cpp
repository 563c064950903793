#include "support/AlarmDefTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMSchemaChangeSettings.h"
#include "alarmdef_env/StandInEnv.h"
#include "almrecord/AlmRecord.h"
#include "os/KortGetenv.h"
#include "support/FmdbTestSupport.h"

namespace alarmdef_test {

const char* const AlarmDefTest::kMainFile = "dornsvc_alarm_define.xml";

namespace {

// Every test binary runs the library on the stand-ins with their platform interface from the
// start, also the suites that make their own fixtures.
const bool g_standInEnvInstalled = (kORTglue::installStandInEnv(), true);

}  // namespace

void resetProcessState() {
    // The library runs on the stand-ins as a service on them would: with their platform
    // interface installed (a test of the library without it removes it after the reset).
    kORTglue::installStandInEnv();
    // The installed manager, the sets start-ups and reloads replaced, the fields made live.
    QZFMAlarmDefineModule::cleanup();
    // A manager installed without ownership stays after destroy(); tests own such managers.
    QZFMAlarmFieldPropManager::instance(nullptr, false);
    kORTfm::CExtParaHolder::destroy();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    QZFMAlarmFieldPropManager::setAlmAppendInfoLimit(250);
    QZFMSchemaChangeSettings::reset();
    // The record layout a start-up published, back to the empty one records start with.
    kORTfm::AlmRecord_t::intExtMetadata.init(0, nullptr);
    kORTfm::AlmRecord_t::strExtMetadata.init(0, nullptr, nullptr);
    resetFaultDatabase();
    kORTCommonUtils::kORTresetenv("KORT_ROOT");
}

namespace {

// Works one prefix at a time: /tmp/a/b makes /tmp, then /tmp/a, then /tmp/a/b. The search starts
// at index 1, so a leading slash gives no empty prefix. The results of mkdir are not looked at,
// because a prefix that already exists fails as a matter of course.
void makeDirectories(const std::string& path) {
    std::string::size_type pos = 0;
    while ((pos = path.find('/', pos + 1)) != std::string::npos)
        ::mkdir(path.substr(0, pos).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

}  // namespace

void writeFile(const std::string& path, const std::string& content) {
    std::string::size_type slash = path.rfind('/');
    // A bare file name, or a file directly under /, has no parent to create.
    if (slash != std::string::npos && slash > 0) makeDirectories(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string; fileExists() tells a missing file
    // from an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void AlarmDefTest::SetUp() {
    resetProcessState();
    ::setenv("KORT_ROOT", m_root.path().c_str(), 1);
    makeDirectories(confDir());
}

void AlarmDefTest::TearDown() {
    // The temporary root still exists here, as m_root goes only with the fixture object.
    resetProcessState();
    ::unsetenv("KORT_ROOT");
}

std::string AlarmDefTest::confDir() const { return m_root.path() + "/common/alarm/conf"; }

void AlarmDefTest::writeConf(const std::string& fileName, const std::string& content) const {
    writeFile(confDir() + "/" + fileName, content);
}

}  // namespace alarmdef_test
