/*
 * Forks a child that holds a schema lock and steers it through two pipes. The child sends one
 * byte, 'y' once it has the lock or 'n' if taking it threw; the parent later sends the delay as a
 * 64-bit count of milliseconds, and the child sleeps that long before it unlocks.
 */
#include "support/LockHoldingProcess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SchemaLock.h"

namespace alarmdef_test {

namespace {

bool readAll(int fd, void* data, size_t size) {
    return ::read(fd, data, size) == static_cast<ssize_t>(size);
}

bool writeAll(int fd, const void* data, size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}

// The child: takes the lock, says so, waits for the delay to let it go, lets it go and ends.
[[noreturn]] void holdInChild(const std::string& database, const std::string& table, int in,
                              int out) {
    char answer = 'n';
    try {
        // The lock ends with this try block, before _exit, which runs no destructors.
        kORTfmdb::SchemaLock lock(database, table);
        answer = 'y';
        if (writeAll(out, &answer, 1)) {
            std::int64_t delayMs = 0;
            if (readAll(in, &delayMs, sizeof delayMs)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            }
        }
    } catch (const SAException&) {
        if (!writeAll(out, &answer, 1)) ::_exit(2);
        ::_exit(1);
    }
    ::_exit(0);  // nothing of the test binary's own runs in the child
}

}  // namespace

LockHoldingProcess::LockHoldingProcess(const std::string& database, const std::string& table) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        // Does not return, so the child never reaches the parent's code below.
        holdInChild(database, table, toChild[0], fromChild[1]);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
    char answer = 'n';
    // Blocks until the child answers. The parent has closed its copy of the write end, so a child
    // that dies silently gives end of file, not a hang.
    m_holding = m_pid > 0 && readAll(m_fromChild, &answer, 1) && answer == 'y';
    EXPECT_TRUE(m_holding) << "the lock-holding process did not take the lock";
}

void LockHoldingProcess::releaseAfter(std::chrono::milliseconds delay) {
    // Only the first call counts: after releaseAfter(50 ms) the destructor's zero delay is
    // ignored, and it waits out the child's 50 ms.
    if (m_released) return;
    m_released = true;
    const std::int64_t delayMs = delay.count();
    EXPECT_TRUE(writeAll(m_toChild, &delayMs, sizeof delayMs));
}

LockHoldingProcess::~LockHoldingProcess() {
    releaseAfter(std::chrono::milliseconds(0));
    ::close(m_toChild);
    ::close(m_fromChild);
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

}  // namespace alarmdef_test
