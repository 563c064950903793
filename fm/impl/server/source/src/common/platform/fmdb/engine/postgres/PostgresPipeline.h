// Sends a few statements to a PostgreSQL server in one round trip (libpq's pipeline mode) and
// reads their answers. Outside a transaction block the statements of one batch run in one
// implicit transaction, committed at its end when every one succeeded and rolled back when one
// failed: what one of them sets locally (set_config(..., true)) holds for the others and ends
// with the batch. A statement that cannot run in a transaction block (VACUUM, CREATE
// DATABASE, ... CONCURRENTLY) is refused in a batch (cannotRunInABatch).
//
// Meant for a handful of short statements: nothing is read until all of them are sent.
#ifndef KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESPIPELINE_H
#define KORT_PLATFORM_FMDB_ENGINE_POSTGRES_POSTGRESPIPELINE_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fmdb/engine/postgres/PostgresEngine.h"

namespace kORTfmdb {

struct BatchStatement {
    const std::string& sql;
    const std::vector<std::optional<std::string>>& values;  // $1, $2, ...; nullopt is NULL
};

// What a batch came to: the answer of the statement asked for when every statement succeeded,
// else the first failure (null as well when the connection broke before any answer: the
// connection's own error message says why).
struct BatchOutcome {
    PgResult answer;
    PgResult failure;
};

// Sends `batch` on `conn` and returns the outcome; the connection is out of pipeline mode
// again afterwards unless it broke. Each answer is awaited as ServerAnswer.h says (`lastHeard`
// kept up to date); throws SAException when the server stopped answering.
BatchOutcome runBatch(PGconn* conn, const std::vector<BatchStatement>& batch, size_t answerOf,
                      std::chrono::steady_clock::time_point& lastHeard);

// True when `failure` says that its statement cannot run inside a batch.
bool cannotRunInABatch(const PGresult* failure);

}  // namespace kORTfmdb

#endif
