#include "config/ToolInterface.h"

#include "config/Utf8FileLoader.h"

namespace kORTcommon {

bool readDefinitionText(const std::string& path, std::string* text) {
    return Utf8FileLoader::load(path, text);
}

}  // namespace kORTcommon
