// `alarmdef dump`: starts the library and writes the installed field manager as one JSON
// document - every field record in the manager's order, the extension layout, the module
// files and fields, the location limit and the extension defaults in slot order.
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CExtParaHolder.h"
#include "QZFMAlarmDefineModule.h"
#include "QZFMAlarmDefineUtil.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMAlarmFieldPropManager.h"
#include "QZFMAlarmFieldPropManagerFactory.h"
#include "ToolCommand.h"

namespace alarmdef_tool {
namespace {

using json = nlohmann::ordered_json;

// ordered_json keeps the members in the order written here, so moving a line changes the output.
json fieldJson(const QZFMAlarmFieldProp& prop) {
    return json{{"name", prop.getName()},
                {"dbName", prop.getDbName()},
                {"group", prop.getGroup()},
                {"index", prop.getIndex()},
                {"type", prop.getType()},
                {"dbType", prop.getDbType()},
                {"length", prop.getLength()},
                {"dbLength", prop.getDbLength()},
                {"title", prop.getTitle()},
                {"description", prop.getDescription()},
                {"isDbIndex", prop.getIsDbIndex()},
                {"isDBUnique", prop.getIsDBUnique()},
                {"isDBnullAllowed", prop.getIsDBnullAllowed()},
                {"isPersistent", prop.getIsPersistent()},
                {"idMap", prop.getIdMap()}};
}

// Shared by the integer and the string defaults. The key is a group and index pair, which cannot
// be a JSON member name, so an entry becomes an object in a list; the map's own ordering gives the
// slot order.
template <typename Value>
json defaultsJson(const std::map<kORTfm::ExtParaIndex, Value>& values) {
    // Made an array explicitly: with no defaults the output is [] and not null.
    json list = json::array();
    for (const auto& entry : values)
        list.push_back(json{
            {"group", entry.first.group}, {"index", entry.first.index}, {"value", entry.second}});
    return list;
}

// Reads the given manager and also the CExtParaHolder singleton, so both must still be alive. The
// values are copied into the document, which can then outlive them.
json managerJson(long result, QZFMAlarmFieldPropManager& manager) {
    json fields = json::array();
    // Null entries are skipped, so a position in "fields" need not be the position in the manager.
    for (const QZFMAlarmFieldProp* prop : manager)
        if (prop != nullptr) fields.push_back(fieldJson(*prop));
    std::vector<std::string> moduleFiles;
    manager.getMsgAllMduNames(moduleFiles);
    QZFMAlarmFieldPropManager::PropMap moduleMap;
    manager.popMsgPropMap(moduleMap);
    json moduleFields = json::array();
    // Only the names are taken from the map; the records themselves are already under "fields".
    for (const auto& entry : moduleMap) moduleFields.push_back(entry.first);
    std::map<kORTfm::ExtParaIndex, int32_t> intDefaults;
    std::map<kORTfm::ExtParaIndex, std::string> strDefaults;
    kORTfm::CExtParaHolder::instance()->getDefaults(intDefaults, strDefaults);

    return json{{"result", result},
                {"fields", fields},
                {"intExtGroupCount", manager.intExtGroupCount()},
                {"strExtGroupCount", manager.strExtGroupCount()},
                {"intExtSubGroupCountList", manager.intExtSubGroupCountList()},
                {"strExtSubGroupCountList", manager.strExtSubGroupCountList()},
                {"moduleFiles", moduleFiles},
                {"moduleFields", moduleFields},
                {"almLocInfoLimit", manager.getAlmLocInfoLimit()},
                {"intDefaults", defaultsJson(intDefaults)},
                {"strDefaults", defaultsJson(strDefaults)}};
}

// The order matters: start the library, copy its state into the document, print, then shut down. A
// failed start is still dumped, with its code under "result", and shows in the exit status as
// well.
int runDump() {
    const long result = QZFMAlarmDefineModule::initialize();
    // After a failed build this shows the empty manager that is then in place.
    const json document = managerJson(result, *QZFMAlarmFieldPropManager::instance());
    // Definition texts are UTF-8; anything else is shown replaced rather than aborting.
    std::string text = document.dump(2, ' ', false, json::error_handler_t::replace);
    // Printed through "%s" because definition texts may contain percent signs. A NUL inside a text
    // is escaped by dump, so c_str() does not cut the document short.
    std::printf("%s\n", text.c_str());

    // The same shutdown order as in FieldLogSession's destructor.
    QZFMAlarmDefineModule::cleanup();
    QZFMAlarmFieldPropManagerFactory::CleanCfg();
    kORTfm::CExtParaHolder::destroy();
    return result == QZFMAlarmDefineUtil::RESULT_SUCCESS ? EXIT_OK : EXIT_LIBRARY_FAILURE;
}

// Adds no options of its own and only hands back the function to run; nothing is started here.
RunFunction setupDump(CLI::App& /*command*/) { return &runDump; }

// Constructed during static initialisation, which ties the name "dump" to setupDump without a call
// from elsewhere in this file.
const ToolCommandRegistrar registrar("dump", "Write the field manager as one JSON document",
                                     &setupDump);

}  // namespace
}  // namespace alarmdef_tool
