// ServerStatementLog: while a recording lives, every statement text the PostgreSQL engine sends
// to the server (its own catalogue reads and value counts included, which the StatementJournal
// does not see), in order. For tests that show what reaches the server: which statements read a
// column's values, how often the catalogue is listed.
//
// Results: none; recording never throws but std::bad_alloc. Recordings do not nest.
#ifndef KORT_PLATFORM_FMDB_SERVERSTATEMENTLOG_H
#define KORT_PLATFORM_FMDB_SERVERSTATEMENTLOG_H

#include <string>
#include <vector>

namespace kORTfmdb {

class ServerStatementRecording {
  public:
    ServerStatementRecording();
    ~ServerStatementRecording();
    ServerStatementRecording(const ServerStatementRecording&) = delete;
    ServerStatementRecording& operator=(const ServerStatementRecording&) = delete;

    // The texts sent since the recording began.
    std::vector<std::string> statements() const;
};

// Each text the engine sends (through the hooks, HarnessHooks.h); does nothing while no
// recording lives.
void noteServerStatement(const char* sql);

}  // namespace kORTfmdb

#endif
