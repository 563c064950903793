// `alarmdef rekey`: rewrites stored keys after a distinguished name changed, one JSON line each.
#include <iostream>
#include <string>

#include "JsonLines.h"
#include "QZFMAlarmDefineUtil.h"
#include "ToolCommand.h"

namespace alarmdef_tool {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Reads the old and new names, the stored key and the strategy from one JSON object and answers
// with the library's result and the new key. setupRekey returns a closure that runs this for the
// lines of standard input, with no state kept between them.
ordered_json rekey(const json& object) {
    JsonObjectReader in(object, {"oldFdn", "oldNeFdn", "newFdn", "newNeFdn", "oldKey", "strategy"});
    const std::string oldFdn = in.text("oldFdn");
    const std::string oldNeFdn = in.text("oldNeFdn");
    const std::string newFdn = in.text("newFdn");
    const std::string newNeFdn = in.text("newNeFdn");
    const std::string oldKey = in.text("oldKey");
    // The bounds follow the platform's long: where it has 32 bits, 3000000000 is refused instead
    // of being cut down by the cast.
    const long strategy = static_cast<long>(in.integer("strategy", LONG_MIN, LONG_MAX));
    std::string newKey;
    // Five adjacent arguments are strings, so a swapped pair would still compile; the old names
    // come before the new ones.
    long result = QZFMAlarmDefineUtil::getAlmNewKey(oldFdn, oldNeFdn, newFdn, newNeFdn, oldKey,
                                                    strategy, newKey);
    return ordered_json{{"result", result}, {"newKey", newKey}};
}

RunFunction setupRekey(CLI::App& command) {
    command.footer(
        "Reads one JSON object per line from standard input, members (all optional): oldFdn, "
        "oldNeFdn, newFdn, newNeFdn, oldKey, strategy. Writes {\"result\":...,\"newKey\":...} "
        "per line.");
    return [] {
        processJsonLines(std::cin, std::cout, &rekey);
        return static_cast<int>(EXIT_OK);
    };
}

const ToolCommandRegistrar registrar("rekey", "Rewrite stored match keys after a name change",
                                     &setupRekey);

}  // namespace

}  // namespace alarmdef_tool
