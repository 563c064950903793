#include "QZFMAlarmDefineModule.h"

#include "QZFMLiveDefinitions.h"
#include "fmdb/api/CDBMaintain.h"

long QZFMAlarmDefineModule::initialize() { return QZFMLiveDefinitions::instance().initialize(); }

long QZFMAlarmDefineModule::reload(QZFMReloadReport* report) {
    return QZFMLiveDefinitions::instance().reload(report);
}

QZFMReloadStatus QZFMAlarmDefineModule::reloadStatus() {
    return QZFMLiveDefinitions::instance().status();
}

void QZFMAlarmDefineModule::cleanup() {
    QZFMLiveDefinitions::instance().cleanup();
    // The end of the service's use of the fault database: its connections close and the
    // write-ahead log goes back into the database file, so that the file alone is the whole
    // database (a later use opens the pool again).
    kORTfmdb::CDBMaintain::instance()->close();
}
