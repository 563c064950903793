// How the PostgreSQL engine waits for a server without ever waiting for ever. libpq's own calls
// wait as long as a connection stays open, and a server that stops answering (frozen, cut off,
// or a pooler queueing for a server it cannot reach) keeps it open: on loopback the kernel even
// acknowledges what is sent to a stopped process, so TCP never notices. So:
//
//   connecting  every connection and ping starts from bounded defaults that the URI may
//               override: connect_timeout (per host attempt), TCP keepalives and
//               tcp_user_timeout (a peer cut off is noticed), all from the failover wait
//   a statement is sent without blocking and its answer awaited on the socket. A statement may
//               run long on a server that is alive (a rewrite of a large table), so silence
//               alone proves nothing: after a second without a byte, a fresh connection to the
//               same host and port asks `select 1` (within a quarter of the failover wait, 1 to
//               5 s), and again each second while the statement runs. Unanswered, the server
//               has stopped answering: the wait ends with ServerSilence, and the caller treats
//               the connection as lost (FailoverConnection.h: what may have run is not sent
//               again blindly). Nothing is cancelled: a cancel request to a frozen server would
//               wait as well; the server ends the statement's transaction when it finds the
//               connection gone.
//
// Results: awaitAnswer() throws SAException (SQLITE_IOERR) naming how long the server was
// silent; the connect and ping helpers never throw. std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_ENGINE_POSTGRES_SERVERANSWER_H
#define KORT_PLATFORM_FMDB_ENGINE_POSTGRES_SERVERANSWER_H

#include <libpq-fe.h>

#include <chrono>
#include <string>

namespace kORTfmdb {

// A blocking connection to `uri` with the bounded defaults; never null (libpq's own failure
// object when out of memory is null, checked by the caller).
PGconn* connectBounded(const std::string& uri);
// PQping with the bounded defaults.
PGPing pingBounded(const std::string& uri);

// Waits until `conn` holds its next result (PQgetResult does not block) or the connection
// failed (PQgetResult then reports it). `lastHeard` is set whenever the server showed it is
// alive. Throws SAException when the server stopped answering, as above.
void awaitAnswer(PGconn* conn, std::chrono::steady_clock::time_point& lastHeard);

// Whether a fresh connection to the host and port `conn` is connected to answers `select 1`
// within `limit`: a server or pooler that says anything at all (also a refusal) answers.
bool serverAnswers(PGconn* conn, std::chrono::milliseconds limit);

}  // namespace kORTfmdb

#endif
