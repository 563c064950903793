// QZFMSchemaChangeSettings: how the alarm table maintenance (QZFMAlarmFieldDBInterface) treats
// other holders of a table and the values a table stores. Process-wide; each setting comes from
// the environment unless set in code, and may change at any time (a call in progress keeps the
// values it started with).
//
//   KORT_SCHEMA_LOCK_WAIT          seconds that createTable, updateTable and dropTable wait for
//                                  the table's schema lock while another process or thread
//                                  holds it, 0 to 86400 (default 60; 0: do not wait);
//                                  setLockWait()
//   KORT_SCHEMA_LEAVE_DESTRUCTIVE  "1" or "true": updateTable leaves the steps that lose stored
//                                  values (a column dropped, a column narrowed) to the operator
//                                  and makes the others, as services of two definition
//                                  versions need during a rolling upgrade ("0", "false" or
//                                  unset: every step is made); setLeaveDestructive()
//
// Any other value in the environment is traced (level 5) and the default used. A service that
// leaves destructive steps to its operator learns of each one it leaves through a listener
// (setLeftToOperatorListener), beside the step's level 3 trace. Results: none; nothing here
// fails (but std::bad_alloc).
#ifndef QZFM_ALARMDEF_QZFMSCHEMACHANGESETTINGS_H
#define QZFM_ALARMDEF_QZFMSCHEMACHANGESETTINGS_H

#include <chrono>
#include <functional>
#include <string>

#include "QZFMExport.h"

class QZFM_EXPORT QZFMSchemaChangeSettings {
  public:
    static constexpr std::chrono::seconds kDefaultLockWait{60};

    // The in-code value, else KORT_SCHEMA_LOCK_WAIT, else kDefaultLockWait.
    static std::chrono::milliseconds lockWait();
    static void setLockWait(std::chrono::milliseconds wait);

    // The in-code value, else KORT_SCHEMA_LEAVE_DESTRUCTIVE, else false.
    static bool leaveDestructive();
    static void setLeaveDestructive(bool leave);

    // Told of every step updateTable leaves to the operator: the table, and the step as its
    // trace says it ("drop column NAME", or the statement of a change such as a narrowing).
    // Called on the thread that reconciles, while it holds the table's schema lock: it must
    // not maintain tables itself. Empty: nobody is told (the default). Any time; a
    // reconciliation in progress may still tell the listener it started with.
    using LeftToOperatorListener =
        std::function<void(const std::string& table, const std::string& step)>;
    static void setLeftToOperatorListener(LeftToOperatorListener listener);
    static LeftToOperatorListener leftToOperatorListener();

    // Forgets the in-code values (the listener too): the environment decides again.
    static void reset();
};

#endif
