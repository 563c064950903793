// LockHoldingProcess: a process of its own (forked) that holds the schema lock of one table,
// as another service or tool run would, until the test lets it go. The constructor returns once
// the child holds the lock (or fails the test when it cannot take it); the destructor lets it
// go and waits for the child.
#ifndef ALARMDEF_TESTS_SUPPORT_LOCKHOLDINGPROCESS_H
#define ALARMDEF_TESTS_SUPPORT_LOCKHOLDINGPROCESS_H

#include <sys/types.h>

#include <chrono>
#include <string>

namespace alarmdef_test {

class LockHoldingProcess {
  public:
    LockHoldingProcess(const std::string& database, const std::string& table);
    ~LockHoldingProcess();
    LockHoldingProcess(const LockHoldingProcess&) = delete;
    LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool holding() const { return m_holding; }
    // The child lets the lock go after `delay`; returns at once.
    void releaseAfter(std::chrono::milliseconds delay);

  private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    bool m_holding = false;
    bool m_released = false;
};

}  // namespace alarmdef_test

#endif
