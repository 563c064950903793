// AlarmDefTest: the shared fixture of the library's tests.
//
// Every test starts and ends with the process-wide state reset: no field manager installed,
// no extension defaults, the main definition file closed, the fault-database settings back to
// their defaults, and a fresh, empty temporary KORT_ROOT (removed afterwards). Helpers write
// definition files into that root so that each test shows the few lines that matter.
#ifndef ALARMDEF_TESTS_SUPPORT_ALARMDEFTEST_H
#define ALARMDEF_TESTS_SUPPORT_ALARMDEFTEST_H

#include <gtest/gtest.h>

#include <string>

#include "utils/TempDirectory.h"

namespace alarmdef_test {

// Resets every piece of process-wide state the library and its stand-ins keep.
void resetProcessState();

// A fresh temporary directory, removed with everything in it when the object goes.
using TempDir = kORTfiles::TempDirectory;

// Writes `content` to `path`, creating parent directories.
void writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

class AlarmDefTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // $KORT_ROOT/common/alarm/conf
    std::string confDir() const;
    // Writes a file into the definition directory.
    void writeConf(const std::string& fileName, const std::string& content) const;
    // Writes the main definition file "dornsvc_alarm_define.xml".
    void writeMainFile(const std::string& content) const { writeConf(kMainFile, content); }

    static const char* const kMainFile;
    TempDir m_root;
};

}  // namespace alarmdef_test

#endif
