// Splits a string at a separator.
#ifndef ALARMDEF_PLATFORM_INTERFACE_UTILS_KORTUTILS_H
#define ALARMDEF_PLATFORM_INTERFACE_UTILS_KORTUTILS_H

#include <string>
#include <vector>

// Hands the pieces back through the caller's vector and takes the separator as a string, not a
// single character.
class kORTUtils {
  public:
    static void split(const std::string& text, const std::string& separator,
                      std::vector<std::string>& parts);
};

#endif
