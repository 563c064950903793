#include "fmdb/engine/postgres/ServerAnswer.h"

#include <poll.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fmdb/base/SAException.h"
#include "fmdb/engine/EngineWaits.h"

namespace kORTfmdb {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a statement may be silent before the server is asked whether it is still there,
// and how often it is asked again while the statement runs.
const milliseconds kSilenceBeforeProbe(1000);

milliseconds probeLimit() {
    const milliseconds quarter(engineWaits::failoverWaitMs() / 4);
    return std::clamp(quarter, milliseconds(1000), milliseconds(5000));
}

// The defaults every connection starts from, as libpq keyword/value pairs placed before the
// URI, so that the URI's own values win.
class BoundedDefaults {
  public:
    BoundedDefaults() {
        const int waitSeconds = engineWaits::failoverWaitMs() / 1000;
        // libpq takes anything below 2 s as 2 s.
        add("connect_timeout", std::to_string(std::clamp(waitSeconds / 4, 2, 10)));
        add("keepalives", "1");
        add("keepalives_idle", "5");
        add("keepalives_interval", "2");
        add("keepalives_count", "3");
        add("tcp_user_timeout", std::to_string(std::max(engineWaits::failoverWaitMs(), 2000)));
    }
    // The pairs with `uri` as the expanded dbname, then `after` (which override the URI).
    void finish(const std::string& uri,
                const std::vector<std::pair<std::string, std::string>>& after = {}) {
        add("dbname", uri);
        for (const auto& pair : after) add(pair.first, pair.second);
        for (size_t i = 0; i < m_keys.size(); ++i) {
            m_keywords.push_back(m_keys[i].c_str());
            m_values.push_back(m_texts[i].c_str());
        }
        m_keywords.push_back(nullptr);
        m_values.push_back(nullptr);
    }
    const char* const* keywords() const { return m_keywords.data(); }
    const char* const* values() const { return m_values.data(); }

  private:
    void add(std::string key, std::string value) {
        m_keys.push_back(std::move(key));
        m_texts.push_back(std::move(value));
    }
    std::vector<std::string> m_keys;
    std::vector<std::string> m_texts;
    std::vector<const char*> m_keywords;
    std::vector<const char*> m_values;
};

// Waits for `events` on the socket until `deadline`; true when they came.
bool waitFor(int socket, short events, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{socket, events, 0};
    return poll(&fd, 1, static_cast<int>(left)) > 0;
}

struct ConnFinisher {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};

}  // namespace

PGconn* connectBounded(const std::string& uri) {
    BoundedDefaults defaults;
    defaults.finish(uri);
    return PQconnectdbParams(defaults.keywords(), defaults.values(), 1);
}

PGPing pingBounded(const std::string& uri) {
    BoundedDefaults defaults;
    defaults.finish(uri);
    return PQpingParams(defaults.keywords(), defaults.values(), 1);
}

bool serverAnswers(PGconn* conn, milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    if (host == nullptr || port == nullptr) return false;
    // The same host and port only, whatever else the URI lists, and any server there.
    BoundedDefaults defaults;
    defaults.finish(PQdb(conn) == nullptr ? "" : PQdb(conn),
                    {{"host", host}, {"port", port}, {"target_session_attrs", "any"}});
    // The rest of the login (user, password file, TLS) as the connection has it.
    PQconninfoOption* options = PQconninfo(conn);
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    for (PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
        const std::string key = o->keyword;
        if (o->val == nullptr || key == "host" || key == "hostaddr" || key == "port" ||
            key == "dbname" || key == "target_session_attrs" || key == "connect_timeout") {
            continue;
        }
        keys.push_back(key);
        texts.push_back(o->val);
    }
    PQconninfoFree(options);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (size_t i = 0; i < keys.size(); ++i) {
        keywords.push_back(keys[i].c_str());
        values.push_back(texts[i].c_str());
    }
    for (const char* const* k = defaults.keywords(); *k != nullptr; ++k) keywords.push_back(*k);
    for (const char* const* v = defaults.values(); *v != nullptr; ++v) values.push_back(*v);
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    std::unique_ptr<PGconn, ConnFinisher> probe(
        PQconnectStartParams(keywords.data(), values.data(), 0));
    if (probe == nullptr || PQstatus(probe.get()) == CONNECTION_BAD) return false;
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED) {
            // Refused outright (nothing listens) is no answer; anything the server said is.
            const std::string why = PQerrorMessage(probe.get());
            return why.find("Connection refused") == std::string::npos &&
                   why.find("No such file or directory") == std::string::npos &&
                   why.find("timeout expired") == std::string::npos;
        }
        const short events = polling == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        if (!waitFor(PQsocket(probe.get()), events, deadline)) return false;
        polling = PQconnectPoll(probe.get());
    }
    if (PQsendQuery(probe.get(), "select 1") != 1) return false;
    while (PQisBusy(probe.get()) != 0) {
        if (!waitFor(PQsocket(probe.get()), POLLIN, deadline)) return false;
        if (PQconsumeInput(probe.get()) != 1) return true;  // it answered by closing: a refusal
    }
    return true;
}

void awaitAnswer(PGconn* conn, Clock::time_point& lastHeard) {
    // Called when something was just sent or answered: the silence counts from here.
    lastHeard = Clock::now();
    Clock::time_point nextProbe = lastHeard + kSilenceBeforeProbe;
    for (;;) {
        const int flushed = PQflush(conn);  // 0: all sent, 1: more to send, -1: failed
        if (flushed < 0 || PQisBusy(conn) == 0) return;
        const short events = static_cast<short>(POLLIN | (flushed == 1 ? POLLOUT : 0));
        if (waitFor(PQsocket(conn), events, nextProbe)) {
            if (PQconsumeInput(conn) != 1) return;  // the connection failed: PQgetResult says so
            lastHeard = Clock::now();
            nextProbe = lastHeard + kSilenceBeforeProbe;
            continue;
        }
        if (Clock::now() < nextProbe) continue;  // interrupted
        if (serverAnswers(conn, probeLimit())) {
            lastHeard = Clock::now();
            nextProbe = lastHeard + kSilenceBeforeProbe;
            continue;
        }
        const long long silentMs =
            std::chrono::duration_cast<milliseconds>(Clock::now() - lastHeard).count();
        char text[160];
        std::snprintf(text, sizeof text,
                      "the fault database stopped answering: nothing for %lld ms, and a new "
                      "connection to the same server got no answer either",
                      silentMs);
        throw SAException(text, SQLITE_IOERR);
    }
}

}  // namespace kORTfmdb
