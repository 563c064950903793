// Many threads tracing at once: every message is one whole line of its own, also while the
// threshold, the file and the sink are changed under them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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

// Another thread replaces the sink, the file and the threshold while eight threads trace.
// Every message that passes reaches one sink or one file, whole; a sink is never called after
// setSink has replaced it (its owner may then destroy what it writes to).
TEST_F(TraceConcurrency, SettingsChangeWhileThreadsTrace) {
    const int kThreads = 8;
    const int kMessages = 400;
    struct CountingSink {
        std::atomic<int> received{0};
        std::atomic<bool> retired{false};
        std::atomic<int> afterRetired{0};
    };
    std::vector<std::unique_ptr<CountingSink>> sinks;
    for (int i = 0; i < 20; ++i) sinks.emplace_back(new CountingSink());
    const std::string second = m_dir.path() + "/second.log";

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int m = 0; m < kMessages; ++m) {
                if (client()->checkValid(5, 16))
                    client()->trace(5, 16, client()->setBody("t%d m%d|", t, m));
                client()->trace(1, 16, client()->setBody("never passes"));
            }
        });
    }
    for (size_t i = 0; i < sinks.size(); ++i) {
        CountingSink* sink = sinks[i].get();
        client()->setSink([sink](int, int, const std::string& body) {
            if (sink->retired.load()) ++sink->afterRetired;
            if (body.back() == '|') ++sink->received;
        });
        ASSERT_TRUE(client()->setFile(i % 2 ? m_file : second));
        client()->setLevel(i % 2 ? 3 : 4);
        std::this_thread::yield();
        client()->setSink(nullptr);
        sink->retired.store(true);
    }
    for (std::thread& t : threads) t.join();
    ASSERT_TRUE(client()->setFile(m_file));

    int received = 0;
    for (const std::unique_ptr<CountingSink>& sink : sinks) {
        EXPECT_EQ(0, sink->afterRetired.load());
        received += sink->received.load();
    }
    const std::regex line(kLinePattern);
    const std::regex body("t[0-9]+ m[0-9]+\\|");
    size_t written = 0;
    for (const std::string& file : {m_file, second}) {
        std::istringstream in(readFile(file));
        for (std::string l; std::getline(in, l); ++written) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            const std::string text = m[3].str();
            ASSERT_TRUE(std::regex_match(text, body)) << text;
        }
    }
    EXPECT_EQ(static_cast<size_t>(kThreads * kMessages), written + received);
}

// The interleaving the rule above is about, forced: setSink replaces a sink that is in the
// middle of a call. It returns only once that call has ended, so the call never sees its sink
// retired. The sink holds its call open until it is retired or 300 ms have passed: a setSink
// that does not wait for it returns meanwhile, and the call sees it.
TEST_F(TraceConcurrency, SetSinkReturnsOnlyOnceTheReplacedSinksCallHasEnded) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool retired = false;
    bool ranRetired = false;
    client()->setSink([&](int, int, const std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return retired; });
        ranRetired = retired;
    });
    std::thread tracing([] { emit(5, 16, "held in the sink"); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    client()->setSink(nullptr);  // while the sink's call is open
    {
        std::lock_guard<std::mutex> lock(mutex);
        retired = true;
    }
    changed.notify_all();
    tracing.join();
    EXPECT_FALSE(ranRetired) << "the replaced sink was still running when setSink returned";
}

}  // namespace
}  // namespace alarmdef_test
