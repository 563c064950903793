// The two singletons of the field model under contention: many threads asking for the
// process-wide manager for the first time at once all get the same, whole object; records
// filled while defaults are being registered each see one consistent set of them. Run under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmFieldPropManager.h"
#include "almrecord/AlmRecord.h"
#include "support/AlarmDefTest.h"
#include "support/ExtParaHolderFixture.h"

namespace alarmdef_test {
namespace {

const int kThreads = 12;

// Starts `count` threads that each wait for one common start signal, then run `body(i)`. The
// signal is given right after the last thread is made, so the wait for it needs no deadline.
template <typename Body>
void runTogether(int count, Body body) {
    std::atomic<bool> go(false);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&go, &body, i] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            body(i);
        });
    }
    go.store(true, std::memory_order_release);
    for (std::thread& t : threads) t.join();
}

class FieldPropManagerConcurrency : public AlarmDefTest {};

TEST_F(FieldPropManagerConcurrency, FirstInstanceCallsAllGetTheSameManager) {
    for (int round = 0; round < 20; ++round) {
        QZFMAlarmFieldPropManager::destroy();
        std::vector<QZFMAlarmFieldPropManager*> seen(kThreads, nullptr);
        std::vector<long> limits(kThreads, 0);
        runTogether(kThreads, [&](int i) {
            seen[i] = QZFMAlarmFieldPropManager::instance();
            limits[i] = seen[i]->getAlmLocInfoLimit();  // a half-built manager shows here
        });
        EXPECT_EQ(1u, std::set<QZFMAlarmFieldPropManager*>(seen.begin(), seen.end()).size());
        EXPECT_NE(nullptr, seen[0]);
        EXPECT_EQ(std::vector<long>(kThreads, 255), limits);
    }
}

class ExtParaHolderConcurrency : public ExtParaHolderFixture {};

TEST_F(ExtParaHolderConcurrency, RecordsFilledDuringRegistrationSeeAPrefix) {
    // The writer registers integer slot i, then text slot i, for i = 0, 1, ...; a record filled
    // meanwhile must hold the integer defaults 0..k-1 and the text defaults 0..k-1 or 0..k-2.
    const int kSlots = 48;
    publishLayout({kSlots}, {std::vector<unsigned>(kSlots, 4)});
    std::atomic<bool> writing(true);
    std::atomic<int> inconsistent(0);
    std::atomic<int> fills(0);

    runTogether(5, [&](int role) {
        if (role == 0) {
            for (int i = 0; i < kSlots; ++i) {
                kORTfm::ExtParaIndex slot(0, i);
                kORTfm::CExtParaHolder::instance()->insertIntExtValue(slot, i + 1);
                kORTfm::CExtParaHolder::instance()->insertStrExtValue(slot, std::to_string(i));
            }
            writing.store(false, std::memory_order_release);
            return;
        }
        bool last = false;
        while (!last) {
            last = !writing.load(std::memory_order_acquire);
            kORTfm::AlmRecord_t record;
            kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
            fills.fetch_add(1);
            int ints = 0, strs = 0;
            while (ints < kSlots && record.getIntExtParam(0, ints) == ints + 1) ++ints;
            while (strs < kSlots && record.getStrExtParam(0, strs) == std::to_string(strs)) ++strs;
            bool prefix = true;
            for (int i = ints; i < kSlots; ++i) prefix = prefix && record.getIntExtParam(0, i) == 0;
            for (int i = strs; i < kSlots; ++i)
                prefix = prefix && record.getStrExtParam(0, i).empty();
            if (!prefix || (strs != ints && strs != ints - 1)) inconsistent.fetch_add(1);
            if (last && ints != kSlots) inconsistent.fetch_add(1);  // all in once writing ended
        }
    });
    EXPECT_EQ(0, inconsistent.load());
    EXPECT_GE(fills.load(), 4);
}

}  // namespace
}  // namespace alarmdef_test
