// EngineWaits: how long the engines wait, one setting each for the whole process:
//
//   schema wait    a schema change's wait in all for the locks it needs (KORT_SCHEMA_LOCK_WAIT,
//                  seconds; default 60 s), which the library's schema lock waits as well
//   failover wait  a PostgreSQL call's wait for a server that is lost or changing its primary
//                  (KORT_FMDB_FAILOVER_WAIT, seconds; default 30 s; FailoverConnection.h)
//   lock time-out  what any other statement waits for a lock another connection holds
//
// The settings live here, below the engines that read them at each wait, and CDBMaintain's
// setters and getters of the same names (what callers use) are these: a value set in code wins,
// else the environment's, read afresh at each call, so either may change at any time.
//
// Results: nothing fails; a value the environment cannot give (no number, out of range) is the
// default, and a bad failover wait is traced at level 5.
#ifndef KORT_PLATFORM_FMDB_ENGINE_ENGINEWAITS_H
#define KORT_PLATFORM_FMDB_ENGINE_ENGINEWAITS_H

namespace kORTfmdb {
namespace engineWaits {

constexpr int kLockTimeOutMs = 5000;
constexpr int kDefaultFailoverWaitMs = 30000;
constexpr int kDefaultSchemaWaitMs = 60000;

// Milliseconds; a negative value set returns to the environment's.
int failoverWaitMs();
void setFailoverWaitMs(int milliseconds);
// Milliseconds; a value set below 0 is taken as 0. clearSchemaWait: back to the environment's.
int schemaWaitMs();
void setSchemaWaitMs(int milliseconds);
void clearSchemaWait();

}  // namespace engineWaits
}  // namespace kORTfmdb

#endif
