// What the library's kept sets cost, as their report and the reload status give it: the bytes
// an allocation takes from the heap (its size rounded up to the allocator's 16-byte chunks, with
// the chunk's 8-byte header), and those of a text beyond the string's own buffer. Internal (not
// installed); estimates, pure functions.
#ifndef QZFM_ALARMDEF_QZFMMEMORY_H
#define QZFM_ALARMDEF_QZFMMEMORY_H

#include <cstddef>
#include <string>

namespace qzfm {

inline size_t allocationBytes(size_t size) {
    if (size == 0) return 0;
    const size_t chunk = (size + 8 + 15) & ~size_t{15};
    return chunk < 32 ? 32 : chunk;
}

// A text's characters beyond the small-string buffer (15 characters in place).
inline size_t textBytes(const std::string& text) {
    return text.capacity() > 15 ? allocationBytes(text.capacity() + 1) : 0;
}

}  // namespace qzfm

#endif
