/*
 * Stands between a client and the PostgreSQL server, accepting TCP on loopback and passing bytes
 * to and from the server's Unix socket. The constructor finds that socket, opens the listener and
 * starts one thread, which serves all connections in run(). Clients reach it with the URI from
 * uriThrough. While m_frozen is set nothing is read or accepted, so connections stay open but
 * silent. After refuseAs, new connections are answered by the proxy itself with a PostgreSQL
 * error.
 */
#include "support/StallingProxy.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

namespace alarmdef_test {

namespace {

// The Unix socket `uri` connects to, empty when it does not reach one.
std::string socketPathOf(const std::string& uri) {
    // A real connection lets libpq apply its own defaults for host and port. A host that starts
    // with a slash is a socket directory: /tmp with port 5433 gives /tmp/.s.PGSQL.5433.
    PGconn* conn = PQconnectdb(uri.c_str());
    std::string path;
    if (PQstatus(conn) == CONNECTION_OK && PQhost(conn) != nullptr && PQhost(conn)[0] == '/') {
        path = std::string(PQhost(conn)) + "/.s.PGSQL." + PQport(conn);
    }
    // PQfinish is due even after a failed connection. The path is built before it because the host
    // and port strings belong to the connection.
    PQfinish(conn);
    return path;
}

// Returns a descriptor the caller must close, or -1 with nothing left open.
int connectUnix(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {  // NOLINT
        return fd;
    }
    if (fd >= 0) close(fd);
    return -1;
}

// Copies what `from` has to `to`; false at the end of either.
bool relay(int from, int to) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    // write may take less than asked: if 600 of 1000 bytes go out, the next round sends 400 from
    // offset 600.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = write(to, buffer + sent, static_cast<size_t>(got - sent));
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

}  // namespace

// Without a Unix socket or a working listener no thread is started. The port is left at 0 for
// bind, so the kernel picks a free one and getsockname reads it back.
StallingProxy::StallingProxy(const std::string& uri) : m_socketPath(socketPathOf(uri)) {
    if (m_socketPath.empty()) return;
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 ||
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||  // NOLINT
        listen(m_listen, 64) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {  // NOLINT
        if (m_listen >= 0) close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

// The thread is joined before the listener is closed because run() still polls it. When idle or
// frozen, run() looks at m_stop about every 20 ms.
StallingProxy::~StallingProxy() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) close(m_listen);
}

// libpq lets a later parameter replace an earlier one, so the appended host and port win over
// those already in the URI.
std::string StallingProxy::uriThrough(const std::string& uri) const {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") +
           "host=127.0.0.1&port=" + std::to_string(m_port);
}

// run() takes one off the count for each connection it refuses: with 2, two are refused and the
// third is relayed.
void StallingProxy::refuseAs(const std::string& message, int connections) {
    m_refusal = message;
    m_refusals = connections;
}

namespace {

// Reads exactly `n` bytes within a few seconds; false otherwise.
bool readExactly(int fd, char* buffer, size_t n) {
    for (size_t got = 0; got < n;) {
        pollfd p{fd, POLLIN, 0};
        // The 3 seconds apply to each wait for data, not to the whole read.
        if (poll(&p, 1, 3000) <= 0) return false;
        const ssize_t r = read(fd, buffer + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// The protocol sends integers in network byte order, so 8 goes out as the bytes 0, 0, 0, 8.
void put32(std::string& out, uint32_t v) {
    const uint32_t n = htonl(v);
    out.append(reinterpret_cast<const char*>(&n), 4);  // NOLINT
}

// There is no retry: a partial write counts as failure.
bool sendAll(int fd, const std::string& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

// Runs on the relay thread, so other connections wait until it returns. It takes over the
// descriptor, and each way out of the loop leads to the close at the end.
void StallingProxy::refuse(int client) {
    // The start-up: an optional SSL or GSS request (refused with 'N'), then the start-up
    // message, answered as a pooler answers a login it accepts.
    char head[8];
    for (;;) {
        if (!readExactly(client, head, 8)) break;
        uint32_t length = 0;
        uint32_t code = 0;
        std::memcpy(&length, head, 4);
        std::memcpy(&code, head + 4, 4);
        length = ntohl(length);
        code = ntohl(code);
        if (code == 80877103 || code == 80877104) {  // SSLRequest, GSSENCRequest
            if (!sendAll(client, "N")) break;
            // After the 'N' the client may go on unencrypted on the same connection, so the next
            // eight bytes are read as a new head.
            continue;
        }
        // The length counts the eight bytes already read: a message of 50 has 42 left.
        std::string rest(length > 8 ? length - 8 : 0, '\0');
        if (!rest.empty() && !readExactly(client, rest.data(), rest.size())) break;
        std::string welcome = "R";
        // A message length includes its own four bytes but not the type letter: 4 + 4 here, and 4
        // + 1 for the ReadyForQuery below.
        put32(welcome, 8);
        put32(welcome, 0);  // AuthenticationOk
        welcome += "Z";
        put32(welcome, 5);
        welcome += "I";  // ReadyForQuery, idle
        if (!sendAll(client, welcome)) break;
        // The first statement (whatever its messages) is refused before any server sees it.
        char kind = 0;
        // Waiting for one byte makes the error the answer to a statement and not to the login.
        if (!readExactly(client, &kind, 1)) break;
        // Each field is a type letter, its text and a zero byte; one more zero ends the list.
        std::string fields;
        fields += 'S';
        fields += "FATAL";
        fields += '\0';
        fields += 'V';
        fields += "FATAL";
        fields += '\0';
        fields += 'C';
        fields += "08P01";
        fields += '\0';
        fields += 'M';
        fields += m_refusal;
        fields += '\0';
        fields += '\0';
        std::string error = "E";
        put32(error, static_cast<uint32_t>(4 + fields.size()));
        error += fields;
        sendAll(client, error);
        // Closed as a pooler closes it: what the client still sends is read, so that the
        // kernel does not reset the connection before the error is read.
        shutdown(client, SHUT_WR);
        char drain[4096];
        // Ends when the client closes or stays quiet for a second.
        for (pollfd p{client, POLLIN, 0}; poll(&p, 1, 1000) > 0;) {
            if (read(client, drain, sizeof drain) <= 0) break;
        }
        break;
    }
    close(client);
}

void StallingProxy::run() {
    std::vector<std::pair<int, int>> pairs;  // client, server
    while (!m_stop) {
        // Unread bytes wait in the kernel and are passed on after the freeze, and new clients can
        // still connect through the listen backlog.
        if (m_frozen) {
            usleep(20000);
            continue;
        }
        // The listener is entry 0 and pair i has entries 1 + 2i and 2 + 2i, so pair 2 is at 5 and
        // 6.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const auto& p : pairs) {
            fds.push_back({p.first, POLLIN, 0});
            fds.push_back({p.second, POLLIN, 0});
        }
        // The 20 ms limit lets the loop notice m_stop and m_frozen without traffic.
        if (poll(fds.data(), fds.size(), 20) <= 0) continue;
        std::vector<std::pair<int, int>> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            bool alive = true;
            // Any event counts, not just POLLIN, so that a hang-up or error also reaches relay,
            // whose read then reports the end.
            if (fds[1 + 2 * i].revents != 0) alive = relay(pairs[i].first, pairs[i].second);
            if (alive && fds[2 + 2 * i].revents != 0) {
                alive = relay(pairs[i].second, pairs[i].first);
            }
            if (alive) {
                open.push_back(pairs[i]);
            } else {
                close(pairs[i].first);
                close(pairs[i].second);
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int client = accept(m_listen, nullptr, nullptr);
            if (client >= 0 && m_refusals > 0) {
                --m_refusals;
                refuse(client);
                continue;
            }
            // When the server cannot be reached the client is closed at once instead of being left
            // waiting.
            const int server = client >= 0 ? connectUnix(m_socketPath) : -1;
            if (server >= 0) {
                open.emplace_back(client, server);
            } else if (client >= 0) {
                close(client);
            }
        }
        pairs.swap(open);
    }
    for (const auto& p : pairs) {
        close(p.first);
        close(p.second);
    }
}

}  // namespace alarmdef_test
