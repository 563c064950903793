// QZFMAlarmDefineModule: the entry points through which the loading service starts, reloads
// and stops the library.
//
// initialize() builds the field manager from the definition files, installs it as the
// process-wide manager (owned by the class) and publishes the extension layout, with the
// maximum length of every text parameter, to the alarm record class. reload() re-reads every
// definition file while the service runs and publishes the new set whole, or nothing (see
// below). cleanup() deletes the installed manager and every set that start-ups and reloads
// replaced, and nothing else: the fault database's connection pool belongs to the service,
// which closes it (or the end of the process does). initialize() and cleanup() run while no
// other thread uses the library; reload() runs beside any number of readers, and reloads are
// serialised.
//
// initialize() and reload() answer 33000 or 33002; std::bad_alloc from initialize's build
// passes to the caller and, like a 33002, changes nothing (reload reports it as a refusal).
// cleanup() and reloadStatus() throw nothing but std::bad_alloc.
#ifndef QZFM_ALARMDEF_QZFMALARMDEFINEMODULE_H
#define QZFM_ALARMDEF_QZFMALARMDEFINEMODULE_H

#include <string>

#include "QZFMExport.h"
#include "QZFMReloadReport.h"

class QZFM_EXPORT QZFMAlarmDefineModule {
  public:
    // 33000 when the manager was built and installed. A manager the class owned before (from
    // an earlier initialize or reload) is kept until cleanup(), so that pointers to it stay
    // valid; one installed by a caller without ownership stays the caller's. 33002 when the
    // build failed: then nothing changes but that the main definition file is open (until
    // QZFMAlarmFieldPropManagerFactory::CleanCfg()): the installed manager, the extension
    // defaults, the additional-text limit and the published layout stay as they were.
    static long initialize();

    // For use after an accepted initialize(). Reads the main file and every module file anew,
    // builds a complete set beside the live one (readers are not held up), checks that it is
    // compatible with what is live and was live (a field keeps its type, group, index and
    // dbName; a slot once held is not given to another field; no declared group shrinks), and
    // then publishes the manager, the record layout, the defaults and the length limits
    // together: 33000. Every group keeps the largest size it had since the start-up (a module
    // file removed leaves its group and its slots in place). Otherwise (unreadable, invalid or
    // incompatible files) nothing changes: 33002, and every reason is in the report and in a level
    // 5 trace each. Files whose content hash is the live set's change nothing: 33000 with
    // report.unchanged. Everything handed out before (the manager, its records, field logs,
    // alarm records) stays valid and unchanged until cleanup(); records made afterwards get the
    // new layout and defaults. A replaced set keeps only what the new one does not share.
    static long reload(QZFMReloadReport* report = nullptr);

    // The last reload's result, time and hash, the count of reloads, and the sets kept.
    static QZFMReloadStatus reloadStatus();

    // What the process remembers to decide a reload with, as a JSON document for an operator's
    // `alarmdef diff --live FILE` (docs/live-reload.md has its format): every field made live
    // since the start-up with its type, group, index and dbName, the field that held each
    // extension slot, the largest size of each group, and the live set's content hash. A
    // service writes it where an operator finds it, after the start-up and each reload. Any
    // thread; waits for a reload in progress. Throws nothing but std::bad_alloc.
    static std::string liveSlotHistory();

    static void cleanup();

    QZFMAlarmDefineModule() = delete;
};

#endif
