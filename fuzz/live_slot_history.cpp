// Fuzz target: a live slot history as `alarmdef diff --live` reads it, from an operator's
// file. The input is the document; the definitions it is compared against are a fixed small
// set (main file and one module file) under the fuzzing root, compared with themselves, so
// that a document of the right content hash reaches the comparison with the history it
// restores. Every document must give a verdict or a clean refusal (-1 with one reason); the
// sanitizers report anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "QZFMDefinitionComparison.h"
#include "QZFMReloadReport.h"

namespace {

const char* const kMainFile =
    "<AlarmFieldDef><ExtParamCount>"
    "<IntExtParam GroupCount=\"2\"><GroupDefine g0=\"1\" g1=\"0\"/></IntExtParam>"
    "<StrExtParam GroupCount=\"2\"><GroupDefine g0=\"2\" g1=\"0\"/></StrExtParam>"
    "</ExtParamCount><FieldDefine>"
    "<alarmId type=\"Integer\" length=\"4\" group=\"0\" index=\"0\" isDBIndex=\"false\" "
    "isDBUnique=\"false\" isDBnullAllowed=\"true\" isPersistent=\"true\"/>"
    "<vendor type=\"IntExt\" length=\"4\" group=\"0\" index=\"0\" isDBIndex=\"false\" "
    "isDBUnique=\"false\" isDBnullAllowed=\"true\" isPersistent=\"true\" defaultValue=\"7\"/>"
    "<site type=\"StrExt\" length=\"16\" group=\"0\" index=\"0\" isDBIndex=\"false\" "
    "isDBUnique=\"false\" isDBnullAllowed=\"true\" isPersistent=\"true\"/>"
    "</FieldDefine><TableDef><tbl_alm_log><alarmId/><site/></tbl_alm_log></TableDef>"
    "</AlarmFieldDef>";
const char* const kModuleFile =
    "<AlarmFieldDef><FieldDefine>"
    "<mod type=\"StrExt\" length=\"8\" group=\"2\" index=\"0\" isDBIndex=\"false\" "
    "isDBUnique=\"false\" isDBnullAllowed=\"true\" isPersistent=\"true\"/>"
    "</FieldDefine><TableDef><tbl_alm_log><mod/></tbl_alm_log></TableDef></AlarmFieldDef>";

std::string writeDefinitions() {
    alarmdef_fuzz::FuzzRoot& root = alarmdef_fuzz::FuzzRoot::instance();
    const std::string main(kMainFile), module(kModuleFile);
    root.writeConf("dornsvc_alarm_define.xml", reinterpret_cast<const uint8_t*>(main.data()),
                   main.size());
    root.writeConf("m_alarm_define_ext.xml", reinterpret_cast<const uint8_t*>(module.data()),
                   module.size());
    const std::string conf = root.confDir();  // ROOT/common/alarm/conf
    return conf.substr(0, conf.size() - std::string("/common/alarm/conf").size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    alarmdef_fuzz::quietTrace();
    static const std::string root = writeDefinitions();
    QZFMReloadReport report;
    uint64_t fromHash = 0;
    const long result = QZFMDefinitionComparison::compare(
        root, root, std::string(reinterpret_cast<const char*>(data), size), report, fromHash);
    if (result == -1 && report.reasons.size() != 1) std::abort();  // a refusal says why, once
    if (result != -1 && result != 33000 && result != 33002) std::abort();
    alarmdef_fuzz::resetLibraryState();
    return 0;
}
