// BlockWriter: writes a long sequence of items (a report's findings) to a file in order,
// formatted block by block on a few threads at once. Formatting, not writing, is what a large
// report costs; the blocks formatted ahead of the one being written are bounded, so that the
// report is still streamed: its memory is a few blocks, whatever the number of items.
//
//   writeInBlocks(stdout, items.size(), [&](size_t begin, size_t end, std::string& text) {
//       for (size_t i = begin; i < end; ++i) text += items[i].name + "\n";
//   });
//
// `format` is called on several threads at once, each time for another range: it may read what
// the items share, and must not change it. An exception it throws reaches the caller, after
// every thread has stopped; what was written out by then stays written.
#ifndef ALARMDEF_TOOL_LINT_BLOCKWRITER_H
#define ALARMDEF_TOOL_LINT_BLOCKWRITER_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace alarmdef_lint {

// Items per block: a block of findings is a few tens of KiB to a few hundred.
const size_t kItemsPerBlock = 256;

// Appends items [begin, end) to `text` (which comes empty, its storage kept from block to block).
typedef std::function<void(size_t begin, size_t end, std::string& text)> BlockFormatter;

void writeInBlocks(std::FILE* out, size_t count, const BlockFormatter& format);

}  // namespace alarmdef_lint

#endif
