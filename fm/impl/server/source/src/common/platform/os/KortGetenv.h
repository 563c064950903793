// kORTCommonUtils::kORTgetenv: the platform's environment wrapper, through which every setting
// of the platform (KORT_ROOT, ...) is read.
//
// A process may also give a setting in code (kORTsetenv): kORTgetenv then answers that value
// before the environment. Unlike ::setenv, this is safe while other threads read settings, so a
// service can point the library at another installation root at any time. All three functions
// are thread-safe; only std::bad_alloc passes.
#ifndef KORT_PLATFORM_OS_KORTGETENV_H
#define KORT_PLATFORM_OS_KORTGETENV_H

#include <string>

namespace kORTCommonUtils {

// The in-code value of `name` when one is set, else the value of the environment variable;
// the empty text when neither is set.
std::string kORTgetenv(const char* name);

// Sets the in-code value of `name` for this process (the environment is not changed).
void kORTsetenv(const char* name, const std::string& value);

// Drops the in-code value of `name`: kORTgetenv reads the environment again.
void kORTresetenv(const char* name);

}  // namespace kORTCommonUtils

#endif
