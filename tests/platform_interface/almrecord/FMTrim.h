// Trims the given characters from both ends of a string.
#ifndef ALARMDEF_PLATFORM_INTERFACE_ALMRECORD_FMTRIM_H
#define ALARMDEF_PLATFORM_INTERFACE_ALMRECORD_FMTRIM_H

#include <string>

namespace kORTfm {

void FMTrim(std::string& text, const std::string& chars);

}  // namespace kORTfm

#endif
