// QZFMAlarmFieldLog: one alarm log table - its name and the ordered names of the fields it
// stores, one column per field. It holds field names only; the definitions stay in the
// process-wide field manager. The factory fills a log and hands it to its caller, who owns it.
// No result codes: getConcreteProp gives null for a field the manager does not know; copying a
// log lets std::bad_alloc through, nothing else throws.
#ifndef QZFM_ALARMDEF_QZFMALARMFIELDLOG_H
#define QZFM_ALARMDEF_QZFMALARMFIELDLOG_H

#include <string>
#include <vector>

#include "QZFMExport.h"

struct QZFMAlarmFieldProp;

class QZFM_EXPORT QZFMAlarmFieldLog {
  public:
    QZFMAlarmFieldLog();

    // The record of `name` in the process-wide field manager (owned by the manager), or null.
    QZFMAlarmFieldProp* getConcreteProp(std::string name) const;

    std::string m_tableName;
    std::vector<std::string> m_fieldNames;
};

#endif
