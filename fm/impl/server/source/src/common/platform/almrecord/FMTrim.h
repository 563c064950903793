// kORTfm::FMTrim: trims every character of `chars` from both ends of `text`, in place.
#ifndef KORT_PLATFORM_ALMRECORD_FMTRIM_H
#define KORT_PLATFORM_ALMRECORD_FMTRIM_H

#include <string>

namespace kORTfm {

void FMTrim(std::string& text, const std::string& chars);

}  // namespace kORTfm

#endif
