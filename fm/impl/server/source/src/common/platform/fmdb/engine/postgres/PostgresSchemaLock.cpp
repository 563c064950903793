#include "fmdb/engine/postgres/PostgresSchemaLock.h"

#include <libpq-fe.h>

#include <cstdint>
#include <cstring>

#include "fmdb/api/SQLAPI.h"
#include "fmdb/api/SchemaLock.h"

namespace kORTfmdb {

namespace {

// PostgreSQL keeps at most 63 bytes of an application_name.
const size_t kApplicationNameBytes = 63;
const char* const kApplicationPrefix = "alarmdef schema lock, ";

// A result that is cleared however the scope is left.
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

class PostgresSchemaLock : public SchemaLockMechanism {
  public:
    PostgresSchemaLock(const std::string& uri, const std::string& name)
        : m_conn(PQconnectdb(uri.c_str())),
          m_name(name),
          m_key(std::to_string(SchemaLock::advisoryKey(name))) {
        // The URI may carry a password, so it is never part of a message.
        if (m_conn == nullptr || PQstatus(m_conn) != CONNECTION_OK) {
            const std::string why = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            throw SAException("schema lock: cannot connect to the fault database: " + why);
        }
        // Whoever waits reads from pg_stat_activity who this is.
        const std::string application =
            (kApplicationPrefix + thisProcessAsHolder()).substr(0, kApplicationNameBytes);
        query("select set_config('application_name', $1, false)", application);
    }
    ~PostgresSchemaLock() override {
        // The server drops a session's locks only once its backend has seen the connection
        // close, which may be after the next holder asked; the unlock makes the release
        // immediate. Should it fail, the end of the session still releases the lock.
        if (m_held) {
            const char* values[1] = {m_key.c_str()};
            PQclear(PQexecParams(m_conn, "select pg_advisory_unlock($1::bigint)", 1, nullptr,
                                 values, nullptr, nullptr, 0));
        }
        PQfinish(m_conn);
    }

    bool tryAcquire() override {
        const Result result = query("select pg_try_advisory_lock($1::bigint)", m_key);
        m_held = std::string(PQgetvalue(result.get(), 0, 0)) == "t";
        return m_held;
    }

    std::string holder() override {
        // A bigint key is held as classid (high 32 bits), objid (low 32 bits), objsubid 1.
        const std::uint64_t key = static_cast<std::uint64_t>(std::stoll(m_key));
        const std::string high = std::to_string(key >> 32);
        const std::string low = std::to_string(key & 0xffffffffu);
        const char* values[2] = {high.c_str(), low.c_str()};
        const Result result(
            PQexecParams(m_conn,
                         "select a.application_name, a.pid, a.usename, "
                         "coalesce(a.client_hostname, host(a.client_addr), 'a local socket'), "
                         "to_char(a.backend_start at time zone 'UTC', "
                         "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') "
                         "from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                         "where l.locktype = 'advisory' and l.granted and l.objsubid = 1 and "
                         "l.classid = $1::bigint::oid and l.objid = $2::bigint::oid",
                         2, nullptr, values, nullptr, nullptr, 0),
            &PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0) {
            return "a session that has just let it go (advisory lock " + m_key + ")";
        }
        auto cell = [&](int column) { return std::string(PQgetvalue(result.get(), 0, column)); };
        // A holder of this library named itself; any other session is named by its application.
        const std::string application = cell(0);
        std::string who = application.rfind(kApplicationPrefix, 0) == 0
                              ? application.substr(std::strlen(kApplicationPrefix))
                              : "a session \"" + application + "\"";
        return who + ": server process " + cell(1) + ", user " + cell(2) + ", from " + cell(3) +
               ", connected since " + cell(4) + " (advisory lock " + m_key + ")";
    }

  private:
    Result query(const char* sql, const std::string& value) {
        const char* values[1] = {value.c_str()};
        Result result(PQexecParams(m_conn, sql, 1, nullptr, values, nullptr, nullptr, 0), &PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            throw SAException("schema lock: cannot lock table " + m_name + ": " +
                              PQerrorMessage(m_conn));
        }
        return result;
    }

    PGconn* m_conn;
    std::string m_name;
    std::string m_key;  // advisoryKey(m_name) as sent to the server
    bool m_held = false;
};

}  // namespace

std::unique_ptr<SchemaLockMechanism> makePostgresSchemaLock(const std::string& uri,
                                                            const std::string& name) {
    return std::make_unique<PostgresSchemaLock>(uri, name);
}

}  // namespace kORTfmdb
