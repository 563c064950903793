// QZFMAlarmDefineModule: the entry points through which the loading service starts and stops
// the library.
//
// initialize() builds the field manager from the definition files, installs it as the
// process-wide manager (owned by the class) and publishes the extension layout, with the
// maximum length of every text parameter, to the alarm record class. cleanup() deletes the
// installed manager and closes the fault database's connection pool (the write-ahead log
// written back into the database file). Both run while no other thread uses the library.
//
// initialize() answers 33000 or 33002; std::bad_alloc from the build passes to the caller and,
// like a 33002, changes nothing. cleanup() throws nothing.
#ifndef QZFM_ALARMDEF_QZFMALARMDEFINEMODULE_H
#define QZFM_ALARMDEF_QZFMALARMDEFINEMODULE_H

#include "QZFMExport.h"

class QZFM_EXPORT QZFMAlarmDefineModule {
  public:
    // 33000 when the manager was built and installed (the manager installed before, if any,
    // is neither deleted nor kept: it stays with whoever owned it). 33002 when the build
    // failed: then nothing changes but that the main definition file is open (until
    // QZFMAlarmFieldPropManagerFactory::CleanCfg()): the installed manager, the extension
    // defaults, the additional-text limit and the published layout stay as they were.
    static long initialize();
    static void cleanup();

    QZFMAlarmDefineModule() = delete;

  private:
    friend class QZFMAlarmDefineModulePeer;  // tests
    // Publishes the installed manager's layout to the alarm record class.
    static void initAlarmClass();
};

#endif
