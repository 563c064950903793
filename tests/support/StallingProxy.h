// StallingProxy: a TCP port on 127.0.0.1 that relays every connection to a PostgreSQL server's
// Unix socket, and that can stop relaying at any moment while keeping every connection open:
// to a client, the server then stops answering mid-statement, as a frozen (SIGSTOP) or cut-off
// server does, while the real test server goes on serving the other tests. New connections
// are taken by the kernel and then get no answer either. thaw() relays again, including what
// was sent meanwhile.
//
// It can also stand in for a pooler that refuses before any server sees the statement
// (refuseAs): the next connections it takes log in at the proxy itself, and their first
// statement is answered with PgBouncer's FATAL error (SQLSTATE 08P01) and the connection closed,
// as PgBouncer does when it cannot reach a server; later connections are relayed again.
#ifndef ALARMDEF_TESTS_SUPPORT_STALLINGPROXY_H
#define ALARMDEF_TESTS_SUPPORT_STALLINGPROXY_H

#include <atomic>
#include <string>
#include <thread>

namespace alarmdef_test {

class StallingProxy {
  public:
    // Relays to the server `uri` reaches over a Unix socket (the test server's kind).
    explicit StallingProxy(const std::string& uri);
    ~StallingProxy();
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    bool ok() const { return m_listen >= 0; }
    // `uri` with the proxy as its host and port.
    std::string uriThrough(const std::string& uri) const;
    void freeze() { m_frozen = true; }
    void thaw() { m_frozen = false; }
    // The next `connections` connections are refused with `message` as above.
    void refuseAs(const std::string& message, int connections);

  private:
    void run();
    void refuse(int client);

    std::string m_socketPath;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_frozen{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refusals{0};
    std::string m_refusal;  // set before m_refusals
    std::thread m_thread;
};

}  // namespace alarmdef_test

#endif
