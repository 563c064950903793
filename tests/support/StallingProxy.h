// StallingProxy: a TCP port on 127.0.0.1 that relays every connection to a PostgreSQL server's
// Unix socket, and that can stop relaying at any moment while keeping every connection open:
// to a client, the server then stops answering mid-statement, as a frozen (SIGSTOP) or cut-off
// server does, while the real test server goes on serving the other tests. New connections
// are taken by the kernel and then get no answer either. thaw() relays again, including what
// was sent meanwhile.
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

  private:
    void run();

    std::string m_socketPath;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_frozen{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace alarmdef_test

#endif
