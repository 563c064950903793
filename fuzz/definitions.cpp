// Fuzz target: the definition files through the whole start-up road.
//
// The input is cut at every record separator byte (0x1E, which no definition file needs):
// the first piece becomes the main definition file, each further piece a module extension
// file. Then the module is initialised (manager build, installation, layout publication), a
// record is filled with the extension defaults, and the field log of "tbl_alm_log" is built,
// once from the definitions and once for any table name. Every failure must be clean; the
// sanitizers and the leak checker report anything else. The process-wide state is reset
// after each input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CExtParaHolder.h"
#include "FuzzSupport.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmFieldLog.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "almrecord/AlmRecord.h"

namespace {

const uint8_t kFileSeparator = 0x1E;
const char* const kMainFile = "dornsvc_alarm_define.xml";

void writeDefinitionFiles(const uint8_t* data, size_t size) {
    alarmdef_fuzz::FuzzRoot& root = alarmdef_fuzz::FuzzRoot::instance();
    root.clearConf();
    size_t begin = 0;
    int piece = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != kFileSeparator) continue;
        const std::string name = piece == 0 ? std::string(kMainFile)
                                            : "m" + std::to_string(piece) + "_alarm_define_ext.xml";
        root.writeConf(name, data + begin, i - begin);
        begin = i + 1;
        ++piece;
    }
}

void buildFieldLogs() {
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldLog> log(
        factory.getConcreteAlarmFieldLog("tbl_alm_log", false, false));
    if (log) {
        if (log->m_tableName != "tbl_alm_log") __builtin_trap();
        // Every name of a log was verified against the installed manager.
        for (const std::string& name : log->m_fieldNames)
            if (log->getConcreteProp(name) == nullptr) __builtin_trap();
    }
    std::unique_ptr<QZFMAlarmFieldLog> other(
        factory.getConcreteAlarmFieldLog("tbl_event_log", true, false));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    alarmdef_fuzz::quietTrace();
    alarmdef_fuzz::FuzzRoot::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeDefinitionFiles(data, size);

    const long result = QZFMAlarmDefineModule::initialize();
    if (result == 33000) {
        kORTfm::AlmRecord_t record;
        kORTfm::CExtParaHolder::instance()->fillIntAndStrExtVal(record);
        buildFieldLogs();
    } else if (result != 33002 || QZFMAlarmFieldPropManager::instance()->getPropCount() != 0) {
        // The module entry knows only these two results, and a failed start installs nothing.
        __builtin_trap();
    }

    // A second, independent build: returned to the caller, owned here.
    QZFMAlarmFieldPropManagerFactory factory;
    std::unique_ptr<QZFMAlarmFieldPropManager> manager(factory.getQZFMAlarmFieldPropManager());
    if ((manager != nullptr) != (result == 33000)) __builtin_trap();  // same files, same verdict

    alarmdef_fuzz::resetLibraryState();
    return 0;
}
