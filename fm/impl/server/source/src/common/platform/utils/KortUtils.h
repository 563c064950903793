// kORTUtils: string helpers of the platform's utility library. No result codes; only
// std::bad_alloc passes to the caller.
#ifndef KORT_PLATFORM_UTILS_KORTUTILS_H
#define KORT_PLATFORM_UTILS_KORTUTILS_H

#include <string>
#include <vector>

class kORTUtils {
  public:
    // Appends the pieces of `text` between occurrences of `separator` to `parts`, in order.
    // Empty pieces are kept: "a;;b" gives "a", "", "b"; "a;" gives "a", ""; "" gives "".
    // An empty separator yields `text` as the only piece.
    static void split(const std::string& text, const std::string& separator,
                      std::vector<std::string>& parts);
};

#endif
