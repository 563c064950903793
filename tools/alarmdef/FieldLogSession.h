// FieldLogSession: the library started on the definition directory that KORT_ROOT names, and
// the field log of one table built from it, for the table commands. The log names its fields
// only, so it is of use while the library that built it still runs; the session stops the
// library (in the order the service uses) when it goes.
#ifndef ALARMDEF_TOOL_FIELDLOGSESSION_H
#define ALARMDEF_TOOL_FIELDLOGSESSION_H

#include <memory>
#include <string>

#include "QZFMAlarmFieldLog.h"

namespace alarmdef_tool {

class FieldLogSession {
  public:
    // anyTable: also tables other than tbl_alm_log and tbl_event_log.
    FieldLogSession(const std::string& table, bool anyTable);
    ~FieldLogSession();

    FieldLogSession(const FieldLogSession&) = delete;
    FieldLogSession& operator=(const FieldLogSession&) = delete;

    // Null, after a message on stderr, when the definitions did not load or gave no log.
    QZFMAlarmFieldLog* log() const { return m_log.get(); }

  private:
    std::unique_ptr<QZFMAlarmFieldLog> m_log;
};

}  // namespace alarmdef_tool

#endif
