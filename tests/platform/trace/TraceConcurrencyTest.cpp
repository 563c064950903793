// Many threads tracing at once: every message is one whole line of its own.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/TraceFixture.h"

namespace alarmdef_test {
namespace {

class TraceConcurrency : public TraceFixture {};

TEST_F(TraceConcurrency, EachMessageIsOneWholeLine) {
    const int kThreads = 8;
    const int kMessages = 200;
    const std::string padding(300, '.');  // long lines interleave more readily
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int m = 0; m < kMessages; ++m) {
                if (client()->checkValid(5, 16))
                    client()->trace(5, 16, client()->setBody("t%d m%d %s|", t, m, padding.c_str()));
            }
        });
    }
    for (std::thread& t : threads) t.join();

    const std::regex line(kLinePattern);
    const std::regex body("t([0-9]+) m([0-9]+) \\.{300}\\|");
    std::set<std::string> seen;
    const std::vector<std::string> written = lines();
    for (const std::string& l : written) {
        std::smatch m, b;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        const std::string text = m[3].str();
        ASSERT_TRUE(std::regex_match(text, b, body)) << text;
        seen.insert(b[1].str() + "/" + b[2].str());
    }
    EXPECT_EQ(static_cast<size_t>(kThreads * kMessages), written.size());
    EXPECT_EQ(static_cast<size_t>(kThreads * kMessages), seen.size());
}

}  // namespace
}  // namespace alarmdef_test
