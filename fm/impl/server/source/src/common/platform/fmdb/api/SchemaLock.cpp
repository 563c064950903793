#include "fmdb/api/SchemaLock.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/FmdbTrace.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SqlIdentifier.h"
#include "fmdb/engine/DatabaseLocation.h"
#include "utils/KortText.h"

namespace kORTfmdb {

class SchemaLock::Holder {
  public:
    virtual ~Holder() = default;
};

namespace {

// The name every holder of a table agrees on: owner.name or name, lower case (SQL folds
// unquoted names, and the library writes names as given).
std::string lockName(const std::string& table) {
    TableName parsed;
    if (!TableName::parse(table, &parsed)) {
        throw SAException("schema lock: not a plain table name: " + table);
    }
    std::string name =
        parsed.owner().empty() ? parsed.name() : parsed.owner() + "." + parsed.name();
    return kORTtext::lowerAscii(std::move(name));
}

class FileLockHolder : public SchemaLock::Holder {
  public:
    FileLockHolder(const std::string& database, const std::string& name)
        : m_path(database + "." + name + ".schema-lock") {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) fail("cannot open");
        int rc;
        while ((rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int error = errno;
            ::close(m_fd);
            errno = error;
            fail("cannot lock");
        }
        FMDB_TRACE(FMDB_LEVEL_DETAIL, "SchemaLock, holding %s", m_path.c_str());
    }
    ~FileLockHolder() override {
        ::close(m_fd);  // releases the flock
        FMDB_TRACE(FMDB_LEVEL_DETAIL, "SchemaLock, released %s", m_path.c_str());
    }

  private:
    [[noreturn]] void fail(const char* what) const {
        throw SAException(std::string("schema lock: ") + what + " " + m_path + ": " +
                          std::strerror(errno));
    }

    std::string m_path;
    int m_fd = -1;
};

class AdvisoryLockHolder : public SchemaLock::Holder {
  public:
    AdvisoryLockHolder(const std::string& uri, const std::string& name)
        : m_conn(PQconnectdb(uri.c_str())),
          m_name(name),
          m_key(std::to_string(SchemaLock::advisoryKey(name))) {
        // The URI may carry a password, so it is never part of a message.
        if (m_conn == nullptr || PQstatus(m_conn) != CONNECTION_OK) {
            const std::string why = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            throw SAException("schema lock: cannot connect to the fault database: " + why);
        }
        const char* values[1] = {m_key.c_str()};
        PGresult* result = PQexecParams(m_conn, "select pg_advisory_lock($1::bigint)", 1, nullptr,
                                        values, nullptr, nullptr, 0);
        const bool locked = PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
        if (!locked) {
            const std::string why = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw SAException("schema lock: cannot lock table " + name + ": " + why);
        }
        FMDB_TRACE(FMDB_LEVEL_DETAIL, "SchemaLock, holding advisory lock %s of %s", m_key.c_str(),
                   m_name.c_str());
    }
    ~AdvisoryLockHolder() override {
        // The server drops a session's locks only once its backend has seen the connection
        // close, which may be after the next holder asked; the unlock makes the release
        // immediate. Should it fail, the end of the session still releases the lock.
        const char* values[1] = {m_key.c_str()};
        PQclear(PQexecParams(m_conn, "select pg_advisory_unlock($1::bigint)", 1, nullptr, values,
                             nullptr, nullptr, 0));
        PQfinish(m_conn);
        FMDB_TRACE(FMDB_LEVEL_DETAIL, "SchemaLock, released %s", m_name.c_str());
    }

  private:
    PGconn* m_conn;
    std::string m_name;
    std::string m_key;  // advisoryKey(m_name) as sent to the server
};

}  // namespace

std::int64_t SchemaLock::advisoryKey(const std::string& table) {
    // FNV-1a, 64 bits: stable across processes, builds and server versions.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : "alarmdef schema " + lockName(table)) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return static_cast<std::int64_t>(hash);
}

SchemaLock::SchemaLock(const std::string& table)
    : SchemaLock(CDBMaintain::instance()->databasePath(), table) {}

SchemaLock::SchemaLock(const std::string& database, const std::string& table) {
    const std::string name = lockName(table);
    const DatabaseLocation location = DatabaseLocation::parse(database);
    switch (location.kind()) {
        case DatabaseLocation::Kind::Postgres:
            m_holder = std::make_unique<AdvisoryLockHolder>(location.target(), name);
            return;
        case DatabaseLocation::Kind::SqliteFile:
            m_holder = std::make_unique<FileLockHolder>(location.target(), name);
            return;
        case DatabaseLocation::Kind::Refused:
            break;
    }
    throw SAException("schema lock: " + location.why());
}

SchemaLock::~SchemaLock() = default;

}  // namespace kORTfmdb
