// BoundedWait: measures a wait that a setting bounds, from the object's construction. A wait
// is checked against the time it took, not against the limit its message states (which is
// built from the setting): one that gives up early, or runs on past its setting (a deadline
// made ten times the limit), fails.
#ifndef ALARMDEF_TESTS_SUPPORT_BOUNDEDWAIT_H
#define ALARMDEF_TESTS_SUPPORT_BOUNDEDWAIT_H

#include <gtest/gtest.h>

#include <chrono>

namespace alarmdef_test {

class BoundedWait {
  public:
    using Clock = std::chrono::steady_clock;

    BoundedWait() : m_start(Clock::now()) {}

    // Holds when the time since construction is at least `limit` and at most twice it and a
    // second more (room for a loaded machine, a sanitizer, a process to start).
    ::testing::AssertionResult endedAtItsLimit(std::chrono::milliseconds limit) const {
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
        const std::chrono::milliseconds most = 2 * limit + std::chrono::seconds(1);
        if (took >= limit && took <= most) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the wait took " << took.count() << " ms for a limit of " << limit.count()
               << " ms (allowed " << limit.count() << " to " << most.count() << " ms)";
    }

  private:
    Clock::time_point m_start;
};

}  // namespace alarmdef_test

#endif
