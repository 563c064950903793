#include "os/KortGetenv.h"

#include <cstdlib>

namespace kORTCommonUtils {

std::string kORTgetenv(const char* name) {
    if (name == nullptr) return std::string();
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace kORTCommonUtils
