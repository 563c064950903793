// A large report is formatted block by block on a few threads and written in order
// (lint/BlockWriter.h, JsonWriter::elements). These cases run in the ThreadSanitizer build as
// well (suite name ending in Concurrency): the order and completeness of what is written, a
// formatter that throws part way, and JSON arrays split into blocks laid out as one writer lays
// them out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "lint/BlockWriter.h"
#include "lint/JsonWriter.h"

namespace {

using alarmdef_lint::JsonWriter;
using alarmdef_lint::kItemsPerBlock;
using alarmdef_lint::writeInBlocks;

// What `write` writes to a file, as text.
template <typename Write>
std::string written(Write write) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = ::open_memstream(&data, &size);
    write(file);
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}

std::string itemLine(size_t i) { return "item " + std::to_string(i) + "\n"; }

TEST(BlockWriterConcurrency, WritesEveryItemOnceInOrder) {
    // No items, part of one block, exactly one, and many with a part block at the end.
    for (const size_t count : {size_t{0}, size_t{3}, kItemsPerBlock, 40 * kItemsPerBlock + 17}) {
        std::vector<std::atomic<int>> formatted(count);
        const std::string text = written([&](std::FILE* file) {
            writeInBlocks(file, count, [&](size_t begin, size_t end, std::string& out) {
                EXPECT_TRUE(out.empty());
                for (size_t i = begin; i < end; ++i) {
                    ++formatted[i];
                    out += itemLine(i);
                }
            });
        });
        std::string expected;
        for (size_t i = 0; i < count; ++i) expected += itemLine(i);
        EXPECT_EQ(text, expected) << count << " items";
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(formatted[i].load(), 1) << "item " << i;
    }
}

TEST(BlockWriterConcurrency, FormatterFailureReachesTheCaller) {
    const size_t count = 40 * kItemsPerBlock;
    const size_t failing = 25 * kItemsPerBlock + 3;
    std::string expected;
    for (size_t i = 0; i < count; ++i) expected += itemLine(i);
    const std::string text = written([&](std::FILE* file) {
        EXPECT_THROW(writeInBlocks(file, count,
                                   [&](size_t begin, size_t end, std::string& out) {
                                       for (size_t i = begin; i < end; ++i) {
                                           if (i == failing) throw std::runtime_error("full");
                                           out += itemLine(i);
                                       }
                                   }),
                     std::runtime_error);
    });
    // Whole blocks, in order, none from the failing one on.
    EXPECT_EQ(text, expected.substr(0, text.size()));
    EXPECT_LE(text.size(), expected.find(itemLine(failing - 3)));
}

TEST(BlockWriterConcurrency, JsonElementsLaidOutAsOneWriterLaysThemOut) {
    // An array a few levels deep, empty and not, its values first in it or after another.
    for (const size_t count : {size_t{0}, size_t{1}, 3 * kItemsPerBlock + 5})
        for (const bool lead : {false, true}) {
            auto document = [&](std::FILE* file, bool inBlocks) {
                JsonWriter out(file);
                out.beginObject();
                out.key("before");
                out.number(1);
                out.key("values");
                out.beginArray();
                out.beginArray();
                if (lead) out.text("lead");
                auto value = [](JsonWriter& w, size_t i) {
                    w.beginObject();
                    w.key("i");
                    w.number(static_cast<long long>(i));
                    w.key("name");
                    w.text("v\"" + std::to_string(i));
                    w.end();
                };
                if (inBlocks) {
                    out.elements(count, [&](JsonWriter& part, size_t begin, size_t end) {
                        for (size_t i = begin; i < end; ++i) value(part, i);
                    });
                } else {
                    for (size_t i = 0; i < count; ++i) value(out, i);
                }
                out.end();
                out.end();
                out.key("after");
                out.boolean(true);
                out.end();
                out.finish();
            };
            EXPECT_EQ(written([&](std::FILE* file) { document(file, true); }),
                      written([&](std::FILE* file) { document(file, false); }))
                << count << " values, lead " << lead;
        }
}

}  // namespace
