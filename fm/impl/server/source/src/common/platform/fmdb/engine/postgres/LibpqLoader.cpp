/*
 * Puts a forwarding layer between the engine and libpq: one macro list of signatures and fallback
 * answers is expanded three times, into a struct of function pointers, into the dlsym lookups that
 * fill them, and into exported C functions. A call to one of those functions fetches the shared
 * Libpq object, built at the first such call, and goes through the matching pointer or returns the
 * list's fallback. libpqAvailable() reads the same object, so its answer and the forwarding agree.
 * The outcome is settled once: a failed load is not tried again in the same process.
 */
#include "fmdb/engine/postgres/LibpqLoader.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <string>

namespace {

// Every libpq function the engine calls: its result type, name, parameters, the arguments
// handed on, and what it answers while libpq cannot be loaded (as libpq does for a connection
// that could not be made: no connection exists then, so nothing else is reached).
#define KORT_LIBPQ_FUNCTIONS(X)                                                                    \
    X(void, PQclear, (PGresult * res), (res), void())                                              \
    X(PostgresPollingStatusType, PQconnectPoll, (PGconn * conn), (conn), PGRES_POLLING_FAILED)     \
    X(PGconn*, PQconnectStartParams,                                                               \
      (const char* const* keywords, const char* const* values, int expand_dbname),                 \
      (keywords, values, expand_dbname), nullptr)                                                  \
    X(PGconn*, PQconnectdbParams,                                                                  \
      (const char* const* keywords, const char* const* values, int expand_dbname),                 \
      (keywords, values, expand_dbname), nullptr)                                                  \
    X(PQconninfoOption*, PQconninfo, (PGconn * conn), (conn), nullptr)                             \
    X(void, PQconninfoFree, (PQconninfoOption * options), (options), void())                       \
    X(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg),                   \
      (conninfo, errmsg), nullptr)                                                                 \
    X(int, PQconsumeInput, (PGconn * conn), (conn), 0)                                             \
    X(char*, PQdb, (const PGconn* conn), (conn), nullptr)                                          \
    X(int, PQenterPipelineMode, (PGconn * conn), (conn), 0)                                        \
    X(char*, PQerrorMessage, (const PGconn* conn), (conn), notLoadedMessage())                     \
    X(char*, PQescapeLiteral, (PGconn * conn, const char* str, size_t len), (conn, str, len),      \
      nullptr)                                                                                     \
    X(int, PQexitPipelineMode, (PGconn * conn), (conn), 0)                                         \
    X(void, PQfinish, (PGconn * conn), (conn), void())                                             \
    X(int, PQflush, (PGconn * conn), (conn), -1)                                                   \
    X(char*, PQfname, (const PGresult* res, int field), (res, field), nullptr)                     \
    X(void, PQfreemem, (void* ptr), (ptr), void())                                                 \
    X(Oid, PQftable, (const PGresult* res, int field), (res, field), InvalidOid)                   \
    X(int, PQftablecol, (const PGresult* res, int field), (res, field), 0)                         \
    X(PGresult*, PQgetResult, (PGconn * conn), (conn), nullptr)                                    \
    X(int, PQgetisnull, (const PGresult* res, int row, int field), (res, row, field), 1)           \
    X(char*, PQgetvalue, (const PGresult* res, int row, int field), (res, row, field), nullptr)    \
    X(char*, PQhost, (const PGconn* conn), (conn), nullptr)                                        \
    X(int, PQisBusy, (PGconn * conn), (conn), 0)                                                   \
    X(int, PQnfields, (const PGresult* res), (res), 0)                                             \
    X(int, PQntuples, (const PGresult* res), (res), 0)                                             \
    X(PGPing, PQpingParams,                                                                        \
      (const char* const* keywords, const char* const* values, int expand_dbname),                 \
      (keywords, values, expand_dbname), PQPING_NO_ATTEMPT)                                        \
    X(PGpipelineStatus, PQpipelineStatus, (const PGconn* conn), (conn), PQ_PIPELINE_OFF)           \
    X(int, PQpipelineSync, (PGconn * conn), (conn), 0)                                             \
    X(char*, PQport, (const PGconn* conn), (conn), nullptr)                                        \
    X(char*, PQresultErrorField, (const PGresult* res, int code), (res, code), nullptr)            \
    X(ExecStatusType, PQresultStatus, (const PGresult* res), (res), PGRES_FATAL_ERROR)             \
    X(int, PQsendQuery, (PGconn * conn, const char* query), (conn, query), 0)                      \
    X(int, PQsendQueryParams,                                                                      \
      (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,                     \
       const char* const* paramValues, const int* paramLengths, const int* paramFormats,           \
       int resultFormat),                                                                          \
      (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat), \
      0)                                                                                           \
    X(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void* arg), \
      (conn, proc, arg), nullptr)                                                                  \
    X(int, PQsocket, (const PGconn* conn), (conn), -1)                                             \
    X(ConnStatusType, PQstatus, (const PGconn* conn), (conn), CONNECTION_BAD)                      \
    X(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn), PQTRANS_UNKNOWN)

// Without a slash in the name, dlopen searches the dynamic linker's usual places.
// notLoadedMessage() spells the name out again, so the two change together.
const char kLibpq[] = "libpq.so.5";

// PQerrorMessage returns a non-const char* that its caller does not free, hence a static writable
// array, which stays valid after the return. The closing newline matches libpq's own messages; the
// engine's callers strip trailing white space.
char* notLoadedMessage() {
    static char message[] = "libpq (libpq.so.5) cannot be loaded\n";
    return message;
}

// The list's parameter lists and argument lists are spliced whole into declarations and calls,
// where parentheses around them would change their meaning.
// NOLINTBEGIN(bugprone-macro-parentheses)

// libpq's own functions, resolved in its handle (never by name in the process, where the name
// is this file's own definition).
struct Libpq {
// For PQntuples this yields "int(*PQntuples)(const PGresult* res) = nullptr;". The member bears
// the function's own name, which the two later expansions rely on.
#define KORT_LIBPQ_POINTER(result, name, params, args, otherwise) result(*name) params = nullptr;
    KORT_LIBPQ_FUNCTIONS(KORT_LIBPQ_POINTER)
#undef KORT_LIBPQ_POINTER
    bool loaded = false;
    // Also names a function the library lacks; when several are missing, the last one in list
    // order remains. Empty after a successful load.
    std::string why;  // what the dynamic linker answered when it is not loaded

    // Sets `loaded` only when every listed function was found, so a forwarder that tests it never
    // calls through a null pointer.
    Libpq() {
        // RTLD_NOW binds the library's undefined symbols here, so an unresolvable one fails the
        // load instead of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
        // afterwards.
        void* handle = dlopen(kLibpq, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror() may return null, from which a std::string must not be built, and it clears
            // the error it reports, so it is called once and its result kept.
            const char* error = dlerror();
            why = error != nullptr ? error : kLibpq;
            return;
        }
        bool complete = true;
// #name turns the list's name into the string dlsym looks for, and the cast gives the untyped
// address its signature back. Without PQpipelineSync, `why` reads "libpq.so.5 has no
// PQpipelineSync (a libpq older than 14)"; the remaining names are still looked up.
#define KORT_LIBPQ_RESOLVE(result, name, params, args, otherwise)                \
    name = reinterpret_cast<result(*) params>(dlsym(handle, #name));             \
    if (name == nullptr) {                                                       \
        complete = false;                                                        \
        why = std::string(kLibpq) + " has no " #name " (a libpq older than 14)"; \
    }
        KORT_LIBPQ_FUNCTIONS(KORT_LIBPQ_RESOLVE)
#undef KORT_LIBPQ_RESOLVE
        // The handle stays open for the life of the process: results and connections made by
        // it may live until the end.
        loaded = complete;
    }
};

const Libpq& libpq() {
    // The language runs this initialisation once, with concurrent first callers waiting for it. As
    // the object is held by pointer, no destructor runs at exit, and a PQfinish or PQclear called
    // from a static destructor still finds its pointers.
    static const Libpq* const loaded = new Libpq();  // never unloaded (above)
    return *loaded;
}

}  // namespace

namespace kORTfmdb {

// Triggers the load itself if no libpq function has been called yet. On success `why` is left
// untouched, so a caller cannot take it as cleared.
bool libpqAvailable(std::string* why) {
    const Libpq& pq = libpq();
    if (!pq.loaded && why != nullptr) *why = pq.why;
    return pq.loaded;
}

}  // namespace kORTfmdb

// libpq's names, forwarding (LibpqLoader.h says why they are exported).
extern "C" {
// PQntuples becomes "return pq.loaded ? pq.PQntuples (res) : 0;", as `args` brings its own
// parentheses. For functions without a result the fallback is void(), which gives both branches
// the type void. The visibility attribute exports the name even in a build that hides symbols by
// default.
#define KORT_LIBPQ_DEFINE(result, name, params, args, otherwise) \
    __attribute__((visibility("default"))) result name params {  \
        const Libpq& pq = libpq();                               \
        return pq.loaded ? pq.name args : otherwise;             \
    }
// The C linkage makes these definitions the ones libpq-fe.h declares, so a list entry whose
// signature differs from the header does not compile. A further libpq function used by the engine
// needs its own entry in the list.
KORT_LIBPQ_FUNCTIONS(KORT_LIBPQ_DEFINE)
#undef KORT_LIBPQ_DEFINE
}
// NOLINTEND(bugprone-macro-parentheses)
