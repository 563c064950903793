// The environment wrapper.
#ifndef ALARMDEF_PLATFORM_INTERFACE_OS_KORTGETENV_H
#define ALARMDEF_PLATFORM_INTERFACE_OS_KORTGETENV_H

#include <string>

namespace kORTCommonUtils {

std::string kORTgetenv(const char* name);

}  // namespace kORTCommonUtils

#endif
