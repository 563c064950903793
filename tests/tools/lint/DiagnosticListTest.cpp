// DiagnosticList::sortByPlace orders a check's findings for every output form: by file in the
// order given (unknown files last), then line and column, ties in the order made, where a
// range of the list counts as made first. Lists drawn at random against a stable sort of
// copies, so that every shape of the order (cycles of every length, runs already in place) is
// met.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lint/Diagnostic.h"

namespace {

using alarmdef_lint::Diagnostic;
using alarmdef_lint::DiagnosticList;

TEST(DiagnosticListTest, SortByPlaceOrdersByFileLineColumnThenAsMade) {
    const std::vector<std::string> files = {"main.xml", "b_ext.xml", "a_ext.xml"};
    const std::vector<std::string> named = {"main.xml", "b_ext.xml", "a_ext.xml", "other.xml"};
    std::mt19937 random(28);
    for (int n = 0; n < 300; ++n) {
        const size_t count = std::uniform_int_distribution<size_t>(0, 60)(random);
        DiagnosticList list;
        for (size_t i = 0; i < count; ++i) {
            Diagnostic d;
            d.file = named[std::uniform_int_distribution<size_t>(0, named.size() - 1)(random)];
            d.line = std::uniform_int_distribution<int>(1, 4)(random);
            d.column = std::uniform_int_distribution<int>(1, 3)(random);
            d.message = std::to_string(i);  // which one it is
            list.add(d);
        }
        const size_t begin = std::uniform_int_distribution<size_t>(0, count)(random);
        const size_t end = std::uniform_int_distribution<size_t>(begin, count)(random);

        // The expected order: the range made first, then the rest, stably sorted by place.
        const std::vector<Diagnostic>& made = list.items();
        std::vector<Diagnostic> expected;
        for (size_t i = begin; i < end; ++i) expected.push_back(made[i]);
        for (size_t i = 0; i < made.size(); ++i)
            if (i < begin || i >= end) expected.push_back(made[i]);
        auto rank = [&](const std::string& file) {
            return std::find(files.begin(), files.end(), file) - files.begin();
        };
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const Diagnostic& a, const Diagnostic& b) {
                             if (rank(a.file) != rank(b.file)) return rank(a.file) < rank(b.file);
                             if (a.line != b.line) return a.line < b.line;
                             return a.column < b.column;
                         });

        list.sortByPlace(files, begin, end);
        ASSERT_EQ(expected.size(), list.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(expected[i].message, list.items()[i].message)
                << "list " << n << ", place " << i;
    }
}

}  // namespace
