// The main definition file as the process has it open: the one configuration adapter that
// QZFMAlarmFieldPropManagerFactory opens on the main file at the first build and keeps until
// CleanCfg(), and the lock that guards it and serialises every read through it. The factory
// owns the one instance (QZFMAlarmFieldPropManagerFactory::mainFile()), made on first use and
// never destroyed, as every process-wide object of the library (QZFMProcessSlot.h lists them).
// Internal (not installed).
#ifndef QZFM_ALARMDEF_QZFMMAINDEFINITIONFILE_H
#define QZFM_ALARMDEF_QZFMMAINDEFINITIONFILE_H

#include <ace/Thread_Mutex.h>

#include <memory>

#include "config/ConfigAdapter.h"

namespace qzfm {

struct MainDefinitionFile {
    std::unique_ptr<kORTcommon::ConfigAdapter> adapter;  // null while closed
    ACE_Thread_Mutex mutex;
};

}  // namespace qzfm

#endif
