#include "QZFMAlarmDefineModule.h"

#include "QZFMLiveDefinitions.h"

long QZFMAlarmDefineModule::initialize() { return QZFMLiveDefinitions::instance().initialize(); }

long QZFMAlarmDefineModule::reload(QZFMReloadReport* report) {
    return QZFMLiveDefinitions::instance().reload(report);
}

QZFMReloadStatus QZFMAlarmDefineModule::reloadStatus() {
    return QZFMLiveDefinitions::instance().status();
}

std::string QZFMAlarmDefineModule::liveSlotHistory() {
    return QZFMLiveDefinitions::instance().slotHistory();
}

void QZFMAlarmDefineModule::cleanup() {
    // The fault database's pool is the service's: it outlives the library's clean-up (the
    // service, or the end of the process, closes it).
    QZFMLiveDefinitions::instance().cleanup();
}
