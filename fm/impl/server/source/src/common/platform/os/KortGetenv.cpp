/*
 * Answers settings from a process-wide map first and from the environment second. One mutex guards
 * the map, and setting or resetting a name touches only the map.
 */
#include "os/KortGetenv.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace kORTCommonUtils {

namespace {

struct InCodeSettings {
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

InCodeSettings& inCodeSettings() {
    static auto* settings = new InCodeSettings();  // never destroyed: usable until exit
    return *settings;
}

}  // namespace

std::string kORTgetenv(const char* name) {
    if (name == nullptr) return std::string();
    {
        // The inner block releases the lock before the environment is read.
        InCodeSettings& settings = inCodeSettings();
        std::lock_guard<std::mutex> lock(settings.mutex);
        auto it = settings.values.find(name);
        // An entry holding an empty text still hides the environment variable. The value is copied
        // out while the lock is held.
        if (it != settings.values.end()) return it->second;
    }
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

void kORTsetenv(const char* name, const std::string& value) {
    if (name == nullptr) return;
    InCodeSettings& settings = inCodeSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.values[name] = value;
}

void kORTresetenv(const char* name) {
    if (name == nullptr) return;
    InCodeSettings& settings = inCodeSettings();
    std::lock_guard<std::mutex> lock(settings.mutex);
    settings.values.erase(name);
}

}  // namespace kORTCommonUtils
