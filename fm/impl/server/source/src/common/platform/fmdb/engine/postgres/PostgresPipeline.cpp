/*
 * Queues a batch of statements in libpq's pipeline mode, syncs once, then reads results up to the
 * sync marker, keeping one chosen answer or the first real failure. Reading to the marker matters:
 * libpq refuses to leave pipeline mode while results are pending. A second function tells from a
 * failure whether its statement has to be sent outside a batch.
 */
#include "fmdb/engine/postgres/PostgresPipeline.h"

#include <cstring>

#include "fmdb/engine/postgres/ServerAnswer.h"

namespace kORTfmdb {

BatchOutcome runBatch(PGconn* conn, const std::vector<BatchStatement>& batch, size_t answerOf,
                      std::chrono::steady_clock::time_point& lastHeard) {
    BatchOutcome outcome;
    if (PQenterPipelineMode(conn) != 1) return outcome;
    for (const BatchStatement& statement : batch) {
        // Lives for one send only: libpq copies the values into its own buffer before returning.
        std::vector<const char*> texts;
        texts.reserve(statement.values.size());
        for (const auto& v : statement.values) texts.push_back(v ? v->c_str() : nullptr);
        if (PQsendQueryParams(conn, statement.sql.c_str(), static_cast<int>(texts.size()), nullptr,
                              texts.data(), nullptr, nullptr, 0) != 1) {
            break;  // what was queued is still synced and read, so that the mode can end
        }
    }
    const bool synced = PQpipelineSync(conn) == 1;
    // Each statement answers with one result followed by a null; the batch ends with the sync.
    // A broken connection answers nulls only.
    size_t answered = 0;
    bool lastWasNull = false;
    while (synced) {
        awaitAnswer(conn, lastHeard);
        PgResult result(PQgetResult(conn));
        if (result == nullptr) {
            if (lastWasNull || PQstatus(conn) != CONNECTION_OK) break;
            lastWasNull = true;
            continue;
        }
        lastWasNull = false;
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_PIPELINE_SYNC) break;
        const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
        // Statements after the failed one come back as PGRES_PIPELINE_ABORTED; they are counted
        // but carry no cause, so the first failure is kept.
        if (failed && outcome.failure == nullptr && status != PGRES_PIPELINE_ABORTED) {
            // answerOf counts from 0: with two statements and answerOf 1, the first result is
            // dropped and the second kept.
            outcome.failure = std::move(result);
        } else if (!failed && answered == answerOf) {
            outcome.answer = std::move(result);
        }
        ++answered;
    }
    PQexitPipelineMode(conn);
    // An answer read before a later statement failed belongs to work that was rolled back; a short
    // count means a send or the connection broke.
    if (outcome.failure != nullptr || answered != batch.size()) outcome.answer.reset();
    return outcome;
}

bool cannotRunInABatch(const PGresult* failure) {
    const char* state = PQresultErrorField(failure, PG_DIAG_SQLSTATE);
    const char* message = PQresultErrorField(failure, PG_DIAG_MESSAGE_PRIMARY);
    // SQLSTATE 25001 also covers refusals in an ordinary transaction block, so the message text
    // decides.
    return state != nullptr && std::strcmp(state, "25001") == 0 && message != nullptr &&
           std::strstr(message, "pipeline") != nullptr;
}

}  // namespace kORTfmdb
