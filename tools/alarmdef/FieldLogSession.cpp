/*
 * Starts the library, builds one table's field log from it and tears both down in reverse order; a
 * failed start leaves the log null.
 */
#include "FieldLogSession.h"

#include <cstdio>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldPropManagerFactory.h"

namespace alarmdef_tool {

FieldLogSession::FieldLogSession(const std::string& table, bool anyTable) {
    if (QZFMAlarmDefineModule::initialize() != QZFMAlarmDefineUtil::RESULT_SUCCESS) {
        std::fprintf(stderr, "alarmdef table: the definitions could not be loaded\n");
        // The constructor still completes, so the destructor runs its cleanup after a failed start
        // too.
        return;
    }
    QZFMAlarmFieldPropManagerFactory factory;
    m_log.reset(factory.getConcreteAlarmFieldLog(table, anyTable, false));
    if (m_log == nullptr) {
        std::fprintf(stderr, "alarmdef table: no field log for table %s%s\n", table.c_str(),
                     anyTable ? "" : " (other than tbl_alm_log and tbl_event_log: --any-table)");
    }
}

FieldLogSession::~FieldLogSession() {
    // Released by hand because members are destroyed only after this body, when the library is
    // already stopped.
    m_log.reset();
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
}

}  // namespace alarmdef_tool
