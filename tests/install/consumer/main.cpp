// Uses the installed library through its public headers: builds a field record, hands it to
// the process-wide field manager and finds it again; holds a table's schema lock as the fault
// database page shows a service doing it.
#include <QZFMAlarmFieldProp.h>
#include <QZFMAlarmFieldPropManager.h>
#include <fmdb/api/CDBMaintain.h>
#include <fmdb/api/SchemaLock.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The schema lock of a table in a database of a fresh directory, taken and let go.
bool holdSchemaLock() {
    char dir[] = "/tmp/alarmdef-consumer-XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    const std::string database = std::string(dir) + "/fmdb.sqlite";
    bool held = false;
    if (kORTfmdb::CDBMaintain::instance()->setDatabasePath(database)) {
        try {
            kORTfmdb::SchemaLock lock("tbl_alm_log");
            held = true;
        } catch (...) {
            std::fprintf(stderr, "the schema lock of tbl_alm_log was not taken\n");
        }
    }
    unlink((database + ".tbl_alm_log.schema-lock").c_str());
    rmdir(dir);
    return held;
}

}  // namespace

int main() {
    QZFMAlarmFieldPropManager* manager = QZFMAlarmFieldPropManager::instance();
    if (manager == nullptr || manager != QZFMAlarmFieldPropManager::instance()) {
        std::fprintf(stderr, "no stable process-wide field manager\n");
        return 1;
    }
    QZFMAlarmFieldProp* prop = new QZFMAlarmFieldProp();
    prop->setName(QZFMAlarmFieldProp::ALARM_FIELD_NAME_ALMLEVEL);
    prop->setDbName("severity");
    manager->pushPropList(prop);  // the manager owns it from here
    const bool found = manager->getProp("severity") == prop && manager->getPropCount() == 1;
    QZFMAlarmFieldPropManager::destroy();
    if (!found) {
        std::fprintf(stderr, "the field record was not found again\n");
        return 1;
    }
    if (!holdSchemaLock()) return 1;
    std::puts("alarmdef consumer: ok");
    return 0;
}
