// TraceFixture: points the process-wide trace client at a fresh file with a known threshold
// for one test, and puts standard error and the earlier threshold back afterwards.
#ifndef ALARMDEF_TESTS_SUPPORT_TRACEFIXTURE_H
#define ALARMDEF_TESTS_SUPPORT_TRACEFIXTURE_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/AlarmDefTest.h"
#include "trace/TraceClient.h"

namespace alarmdef_test {

// <UTC ISO 8601 time with milliseconds> <level> <module> <body>
const char* const kLinePattern =
    "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z "
    "(-?[0-9]+) (-?[0-9]+) (.*)$";

class TraceFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        m_savedLevel = client()->level();
        m_file = m_dir.path() + "/trace.log";
        ASSERT_TRUE(client()->setFile(m_file));
        client()->setLevel(3);
    }
    void TearDown() override {
        client()->setSink(nullptr);  // also after a failed test, whose sink may point at its locals
        client()->setFile("");
        client()->setLevel(m_savedLevel);
    }

    static kORTcommon::TraceClient* client() { return kORTcommon::TraceClient::instance(); }

    // The way the library traces: check, format, trace.
    static void emit(int level, int module, const char* text) {
        if (client()->checkValid(level, module))
            client()->trace(level, module, client()->setBody("%s", text));
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(readFile(m_file));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    TempDir m_dir;
    std::string m_file;
    int m_savedLevel = 3;
};

}  // namespace alarmdef_test

#endif
