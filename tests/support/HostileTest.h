// HostileTest: the fixture of the hostile-input catalogue.
//
// Each case first starts the module on a sound definition directory, so that a manager and an
// extension layout are installed, closes the main definition file, and empties the directory.
// The case then lays out its hostile files and starts the module again: the start must fail
// cleanly - 33002, the case's messages, the earlier manager and layout untouched, no success
// notice, the configuration mutex free and (in the sanitizer build) no leaked allocation.
#ifndef ALARMDEF_TESTS_SUPPORT_HOSTILETEST_H
#define ALARMDEF_TESTS_SUPPORT_HOSTILETEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/AlarmDefTest.h"

class QZFMAlarmFieldPropManager;

namespace alarmdef_test {

class HostileTest : public AlarmDefTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the module on the files laid out now and expects a clean failure in which every
    // message of `expected` was traced at level 5 (a text ending in "*" is a prefix, "{conf}"
    // stands for the definition directory).
    void expectCleanFailure(const std::vector<std::string>& expected);

    std::string mainPath() const { return confDir() + "/" + kMainFile; }
    // Removes everything in the definition directory, or the directory itself.
    void clearConf() const;
    void removeConfDir() const;

  private:
    QZFMAlarmFieldPropManager* m_installed = nullptr;
    unsigned m_intGroups = 0;
    unsigned m_strGroups = 0;
};

// A main definition file that builds: one group of each kind, three fields, tbl_alm_log.
std::string soundMainXml();

// True when no allocation is unreachable (always true without LeakSanitizer).
bool noLeaks();

}  // namespace alarmdef_test

#endif
