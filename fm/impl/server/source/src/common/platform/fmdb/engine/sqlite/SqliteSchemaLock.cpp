/*
 * Keeps an exclusive flock on a lock file beside the database, so that one holder at a time has
 * the schema. The factory opens the file; tryAcquire() then asks for the lock without waiting, and
 * holder() reads back who has it. Destroying the object gives the lock up.
 */
#include "fmdb/engine/sqlite/SqliteSchemaLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "fmdb/base/FmdbTrace.h"
#include "fmdb/base/SAException.h"

namespace kORTfmdb {

namespace {

class SqliteSchemaLock : public SchemaLockMechanism {
  public:
    SqliteSchemaLock(const std::string& database, const std::string& name)
        : m_path(database + "." + name + ".schema-lock") {
        // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy
        // would keep the lock held after close().
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) fail("cannot open");
    }
    // Clears the text while the lock is still held: after close() the next holder may already have
    // written its own.
    ~SqliteSchemaLock() override {
        // The file stays for the next holder; who held it does not.
        if (m_held && ::ftruncate(m_fd, 0) != 0) {
            FMDB_TRACE(FMDB_LEVEL_DETAIL, "SchemaLock, cannot clear %s", m_path.c_str());
        }
        ::close(m_fd);  // releases the flock
    }

    bool tryAcquire() override {
        int rc;
        // A signal may interrupt the call, so EINTR tries again; EWOULDBLOCK below is an answer,
        // not an error.
        while ((rc = ::flock(m_fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            if (errno == EWOULDBLOCK) return false;
            fail("cannot lock");
        }
        m_held = true;
        const std::string me = thisProcessAsHolder() + "\n";
        // Truncating first removes the tail of a longer text left by a holder that died without
        // clearing it.
        if (::ftruncate(m_fd, 0) != 0 ||
            ::pwrite(m_fd, me.data(), me.size(), 0) != static_cast<ssize_t>(me.size())) {
            // Only the description of the holder is missing; the lock is held.
            FMDB_TRACE(FMDB_LEVEL_DETAIL, "SchemaLock, cannot write the holder into %s",
                       m_path.c_str());
        }
        return true;
    }

    std::string holder() override {
        char text[512] = {};
        const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
        std::string who = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
        while (!who.empty() && (who.back() == '\n' || who.back() == '\0')) who.pop_back();
        return (who.empty() ? std::string("a holder that has not said who it is") : who) +
               " (lock file " + m_path + ")";
    }

  private:
    [[noreturn]] void fail(const char* what) const {
        throw SAException(std::string("schema lock: ") + what + " " + m_path + ": " +
                          std::strerror(errno));
    }

    std::string m_path;
    int m_fd = -1;
    bool m_held = false;
};

}  // namespace

std::unique_ptr<SchemaLockMechanism> makeSqliteSchemaLock(const std::string& database,
                                                          const std::string& name) {
    return std::make_unique<SqliteSchemaLock>(database, name);
}

}  // namespace kORTfmdb
