// kORTCommonUtils::kORTgetenv: the platform's environment wrapper.
#ifndef KORT_PLATFORM_OS_KORTGETENV_H
#define KORT_PLATFORM_OS_KORTGETENV_H

#include <string>

namespace kORTCommonUtils {

// The value of the environment variable `name`; the empty text when it is unset.
std::string kORTgetenv(const char* name);

}  // namespace kORTCommonUtils

#endif
