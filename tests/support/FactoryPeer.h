// QZFMAlarmFieldPropManagerFactoryPeer: reaches the factory's private operations and static
// state for the tests.
#ifndef ALARMDEF_TESTS_SUPPORT_FACTORYPEER_H
#define ALARMDEF_TESTS_SUPPORT_FACTORYPEER_H

#include <map>
#include <string>
#include <vector>

#include "ExtDefaultSet.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "QZFMMainDefinitionFile.h"
#include "QZFMModuleFields.h"

// Each call that runs a factory operation makes a factory of its own and drops it on return, so no
// instance state carries over from one call to the next; what persists is static, such as
// mainFile().
class QZFMAlarmFieldPropManagerFactoryPeer {
  public:
    // Gives tests a name for the type they must declare to call merge().
    typedef QZFMAlarmFieldPropManagerFactory::ModuleFields ModuleFields;

    static int InitCfg() {
        QZFMAlarmFieldPropManagerFactory factory;
        return factory.InitCfg();
    }
    static int getFilesInDir(std::vector<std::string>& names) {
        QZFMAlarmFieldPropManagerFactory factory;
        return factory.getFilesInDir(names);
    }
    static int merge(AlarmFieldPropGroupMsgMap& groups, ModuleFields& props,
                     std::vector<std::string>& names) {
        QZFMAlarmFieldPropManagerFactory factory;
        // The defaults collected by the merge end with this call; a caller sees only the return
        // code and what was put into groups, props and names.
        kORTfm::ExtDefaultSet defaults;
        return factory.getQZFMAlarmFieldPropManagerMsg(groups, props, names, defaults);
    }
    static int moduleTableFields(const std::string& table, std::vector<std::string>& names) {
        QZFMAlarmFieldPropManagerFactory factory;
        return factory.getConcreteAlarmFieldLogMsg(table, names);
    }
    static bool configOpen() {
        return QZFMAlarmFieldPropManagerFactory::mainFile().adapter != nullptr;
    }
    // True when nobody holds the configuration mutex (it is taken and given back at once).
    static bool configMutexFree() {
        ACE_Thread_Mutex& mutex = QZFMAlarmFieldPropManagerFactory::mainFile().mutex;
        // tryacquire() does not wait: 0 means the lock was taken, and it must then be released or
        // the next start-up would block on it.
        if (mutex.tryacquire() != 0) return false;
        mutex.release();
        return true;
    }
};

#endif
