// inTwoHalves: work over a range split between the calling thread and one other, for the
// linter's walks of a large file (its fields are read and checked one by one, each by itself).
#ifndef ALARMDEF_TOOL_LINT_TWOHALVES_H
#define ALARMDEF_TOOL_LINT_TWOHALVES_H

#include <cstddef>
#include <exception>
#include <thread>

namespace alarmdef_lint {

// Runs work(begin, end) over [0, count): for a large count, the second half on a thread of its
// own beside the first (work(0, half) here, work(half, count) there); for a small one, whole
// here. What either half throws is thrown once both are done.
template <typename Work>
void inTwoHalves(size_t count, Work work) {
    // Below this a thread costs more than it saves.
    static const size_t kSplitAt = 4096;
    if (count < kSplitAt) {
        work(0, count);
        return;
    }
    const size_t half = count / 2;
    std::exception_ptr failure;
    std::thread other([&] {
        try {
            work(half, count);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        work(0, half);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace alarmdef_lint

#endif
