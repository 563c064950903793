/*
 * Trims the tail first, so the later search for the head always finds a kept character.
 */
#include "almrecord/FMTrim.h"

namespace kORTfm {

void FMTrim(std::string& text, const std::string& chars) {
    std::string::size_type last = text.find_last_not_of(chars);
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(chars));
}

}  // namespace kORTfm
