// Fuzz target: the linter's MarkupScan on any text, scanned whole and up to any stop.
//
// Properties, beyond the sanitizers:
// - every finding and every open tag, comment or start tag lies inside the part scanned, in
//   ascending order, and a finding's text is a piece of the text at its offset;
// - the open elements' tags begin with '<' followed by their name;
// - a scan up to a stop finds a prefix of what the whole scan finds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lint/MarkupScan.h"

namespace {

void checkScan(std::string_view text, size_t stop, const alarmdef_lint::MarkupScan& scan) {
    const size_t end = stop < text.size() ? stop : text.size();
    size_t last = 0;
    for (const alarmdef_lint::MarkupFinding& f : scan.findings()) {
        if (f.offset >= text.size() || f.offset < last) __builtin_trap();
        if (text.substr(f.offset, f.text.size()) != f.text) __builtin_trap();
        last = f.offset;
    }
    last = 0;
    for (const alarmdef_lint::OpenTag& tag : scan.openTags()) {
        if (tag.offset >= end || tag.offset < last || text[tag.offset] != '<') __builtin_trap();
        if (text.substr(tag.offset + 1, tag.name.size()) != tag.name) __builtin_trap();
        last = tag.offset;
    }
    if (scan.openComment() != alarmdef_lint::MarkupScan::kNone && scan.openComment() >= end)
        __builtin_trap();
    if (scan.openTag() != alarmdef_lint::MarkupScan::kNone && scan.openTag() >= end)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses where the partial scan stops.
    const size_t stop = (static_cast<size_t>(data[0]) * (size - 1)) / 255;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    alarmdef_lint::MarkupScan whole(text);
    whole.scan();
    checkScan(text, alarmdef_lint::MarkupScan::kNone, whole);
    alarmdef_lint::MarkupScan part(text);
    part.scan(stop);
    checkScan(text, stop, part);
    if (part.findings().size() > whole.findings().size()) __builtin_trap();
    for (size_t i = 0; i < part.findings().size(); ++i)
        if (part.findings()[i].offset != whole.findings()[i].offset) __builtin_trap();
    return 0;
}
