// inParts: work over a range split into consecutive parts, the first on the calling thread and
// each other on a thread of its own, for the linter's walks of a large file (its fields are
// read and checked one by one, each by itself).
#ifndef ALARMDEF_TOOL_LINT_INPARTS_H
#define ALARMDEF_TOOL_LINT_INPARTS_H

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace alarmdef_lint {

// How many parts inParts makes of `count` items: one more for each kPartSize, up to four (the
// main file's walks are the longest path of a check; more parts than that meet the library's
// build and each other for the memory they all read).
inline size_t partsFor(size_t count) {
    static const size_t kPartSize = 4096;  // a part of fewer costs more in a thread than it saves
    static const size_t kMostParts = 4;
    return std::min(kMostParts, 1 + count / kPartSize);
}

// Where part `part` of `parts` begins in [0, count); part `parts` is the end.
inline size_t partBegin(size_t count, size_t parts, size_t part) { return count * part / parts; }

// Runs work(part, begin, end) for each of the partsFor(count) consecutive parts of [0, count):
// part 0 here, the others each on a thread of its own beside it. What a part throws is thrown
// once all are done (the first part's first).
template <typename Work>
void inParts(size_t count, Work work) {
    const size_t parts = partsFor(count);
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::thread> others;
    others.reserve(parts - 1);
    auto run = [&](size_t part) {
        try {
            work(part, partBegin(count, parts, part), partBegin(count, parts, part + 1));
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    try {
        for (size_t part = 1; part < parts; ++part) others.emplace_back(run, part);
    } catch (...) {
        // A thread that cannot be started: its part, and those after it, run here.
        for (size_t part = others.size() + 1; part < parts; ++part) run(part);
    }
    run(0);
    for (std::thread& other : others) other.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace alarmdef_lint

#endif
