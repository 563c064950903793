// Helpers of the field model tests: records made in one line, and the traced messages as
// "level module body" lines so that a mismatch prints readably.
#ifndef ALARMDEF_TESTS_SUPPORT_FIELDPROPS_H
#define ALARMDEF_TESTS_SUPPORT_FIELDPROPS_H

#include <memory>
#include <string>
#include <vector>

#include "QZFMAlarmFieldProp.h"
#include "trace/TraceCapture.h"

namespace alarmdef_test {

inline std::unique_ptr<QZFMAlarmFieldProp> makeProp(const char* name, const char* dbName,
                                                    long type = QZFMAlarmFieldProp::TYPE_STRING,
                                                    long group = 0, long index = 0) {
    std::unique_ptr<QZFMAlarmFieldProp> p(new QZFMAlarmFieldProp());
    p->setName(name);
    p->setDbName(dbName);
    p->setType(type);
    p->setGroup(group);
    p->setIndex(index);
    return p;
}

inline std::vector<std::string> tracedLines(const kORTcommon::TraceCapture& capture) {
    std::vector<std::string> lines;
    for (const kORTcommon::TraceRecord& r : capture.records())
        lines.push_back(std::to_string(r.level) + " " + std::to_string(r.module) + " " + r.body);
    return lines;
}

}  // namespace alarmdef_test

#endif
