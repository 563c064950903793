// Uses the installed library through its public headers: builds a field record, hands it to
// the process-wide field manager and finds it again.
#include <QZFMAlarmFieldProp.h>
#include <QZFMAlarmFieldPropManager.h>

#include <cstdio>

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
    std::puts("alarmdef consumer: ok");
    return 0;
}
