// QZFMReloadReport: what one reload of the alarm field definitions did (or, for the tool's
// comparison of two definition directories, would do), and QZFMReloadStatus: the last reload's
// figures, as a service exports them as its configuration metrics.
//
// Plain values owned by the caller; filled by QZFMAlarmDefineModule::reload and
// QZFMDefinitionComparison::compare. Nothing throws but std::bad_alloc on copying.
#ifndef QZFM_ALARMDEF_QZFMRELOADREPORT_H
#define QZFM_ALARMDEF_QZFMRELOADREPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One field whose definition differs between the live set and the new one.
struct QZFMReloadFieldChange {
    std::string field;
    // The attributes that differ, by the names the definition files give them (type, dbType,
    // length, dbLength, group, index, dbName, defaultValue, title, description, idmap,
    // isDBIndex, isDBUnique, isDBnullAllowed, isPersistent), in that order.
    std::vector<std::string> what;
};

// Why a new set was refused.
struct QZFMReloadReason {
    std::string file;   // a file of the definition directory; empty when no file is concerned
    long line = 0;      // the line in it, counted from 1; 0 where it is not known
    std::string field;  // empty when no field is concerned
    std::string message;
};

struct QZFMReloadReport {
    long result = 0;  // 33000: the new set is live; 33002: refused, the live set unchanged
    // With 33000: the files are those of the live set (the same content hash), so nothing was
    // built, published or kept, and added, removed and changed are empty.
    bool unchanged = false;
    std::vector<std::string> added;    // fields of the new set only, in its order
    std::vector<std::string> removed;  // fields of the live set only, in its order
    std::vector<QZFMReloadFieldChange> changed;
    std::vector<QZFMReloadReason> reasons;  // empty when the set is live
    long long microseconds = 0;             // time taken by the whole reload
    // A 64-bit hash of the names and contents of the definition files read (main file and
    // module files, by name): the same for the same files on every run and machine, different
    // when any file's content differs.
    uint64_t contentHash = 0;
    // The managers replaced by reloads or start-ups and kept until
    // QZFMAlarmDefineModule::cleanup (pointers handed out before stay valid till then), and
    // what the memory kept for them grew by: the part of each replaced set that the live one
    // does not share (docs/live-reload.md, Memory).
    size_t retainedSets = 0;
    size_t retainedBytes = 0;
};

// The last reload's figures (all 0 before the first reload).
struct QZFMReloadStatus {
    long lastResult = 0;               // 33000 or 33002
    bool lastUnchanged = false;        // the last reload's files were the live set's (33000)
    long long lastMicroseconds = 0;    // time the last reload took
    long long lastFinishedUnixMs = 0;  // when it finished, milliseconds since 1970 (UTC)
    uint64_t liveContentHash = 0;      // the content hash of the live set (0: none built yet)
    unsigned long reloads = 0;         // reloads since the process started, either result
    unsigned long refused = 0;         // of them, refused
    unsigned long unchanged = 0;       // of them, accepted as the live set's own files
    size_t retainedSets = 0;
    size_t retainedBytes = 0;
};

#endif
