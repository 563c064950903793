/*
 * Decides which engine a database setting belongs to by offering it to each registered engine in
 * turn. The answer is a DatabaseLocation built through named or refused, so a bad setting comes
 * back as a value with its reason.
 */
#include "fmdb/engine/DatabaseLocation.h"

#include <cctype>

#include "fmdb/engine/EngineRegistry.h"

namespace kORTfmdb {

namespace {

// The cast matters because std::isalpha is undefined for negative values, which a plain char may
// hold for bytes above 127.
bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// What the refusal of a URI no engine takes lists: each engine's settings, in its words.
std::string settingsOfEveryEngine() {
    std::string forms;
    for (const EngineDescriptor& engine : registeredEngines()) {
        if (!forms.empty()) forms += ", or ";
        forms += engine.settingForm;
    }
    return forms;
}

}  // namespace

DatabaseLocation DatabaseLocation::named(Kind kind, std::string target, std::string shown) {
    return DatabaseLocation(kind, std::move(target), std::move(shown), "");
}

DatabaseLocation DatabaseLocation::refused(const std::string& why) {
    return DatabaseLocation(Kind::Refused, "", "<refused database setting: " + why + ">", why);
}

size_t DatabaseLocation::uriSchemeLength(const std::string& text) {
    if (text.empty() || !isAlpha(text[0])) return 0;
    size_t i = 1;
    while (i < text.size() &&
           (isAlnum(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    return text.compare(i, 3, "://") == 0 ? i : 0;
}

size_t DatabaseLocation::longestName() const {
    const EngineDescriptor* engine = engineOfKind(m_kind);
    return engine != nullptr ? engine->longestName : 0;
}

DatabaseLocation DatabaseLocation::parse(const std::string& setting) {
    if (setting.empty()) return refused("the setting is empty");
    for (const EngineDescriptor& engine : registeredEngines()) {
        // A refused location also ends the search, so no later engine is asked.
        if (std::optional<DatabaseLocation> location = engine.recognise(setting)) return *location;
    }
    // The last engine takes every setting that is no URI.
    const size_t scheme = uriSchemeLength(setting);
    return refused("a URI of scheme " + setting.substr(0, scheme) +
                   ", which names no database the fault database opens (" +
                   settingsOfEveryEngine() + ")");
}

}  // namespace kORTfmdb
