// What the command-line tool (tools/alarmdef) uses of the configuration adapter beside the
// library: reading a definition file the way the adapter reads it, so that the tool's linter sees
// the same text (in UTF-8) that the library parsed. The tool includes no other header of this
// stand-in.
#ifndef KORT_PLATFORM_CONFIG_TOOLINTERFACE_H
#define KORT_PLATFORM_CONFIG_TOOLINTERFACE_H

#include <string>

namespace kORTcommon {

// Replaces `*text` with the file's content in UTF-8 (byte order mark removed, another declared
// encoding converted) and returns true; returns false after tracing the reason, with `*text`
// cleared. Files over the adapter's size limit fail as they do there.
bool readDefinitionText(const std::string& path, std::string* text);

}  // namespace kORTcommon

#endif
