/*
 * Cuts text at each separator, left to right, appending to the caller's vector without clearing
 * it.
 */
#include "utils/KortUtils.h"

void kORTUtils::split(const std::string& text, const std::string& separator,
                      std::vector<std::string>& parts) {
    // find() would match an empty separator at start every time and the loop would never end.
    if (separator.empty()) {
        parts.push_back(text);
        return;
    }
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type hit = text.find(separator, start);
        if (hit == std::string::npos) {
            parts.push_back(text.substr(start));
            return;
        }
        parts.push_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
}
