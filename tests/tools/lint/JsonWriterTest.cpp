// The streamed JSON of `check --format json|sarif` is laid out and escaped exactly as
// nlohmann::json's dump(2) with the replace handler would write the same document: texts of
// random bytes (broken UTF-8 sequences of every kind, control characters, quotes), and
// nesting with empty and non-empty objects and arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "lint/JsonWriter.h"

namespace {

using alarmdef_lint::JsonWriter;
using Json = nlohmann::ordered_json;

std::string dumped(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

// What `write` makes of a writer, as text.
template <typename Write>
std::string streamed(Write write) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = ::open_memstream(&data, &size);
    {
        JsonWriter out(file);
        write(out);
        out.finish();
    }
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}

TEST(JsonWriterTest, TextsAreEscapedAndRepairedAsDumpDoesIt) {
    // Bytes around every boundary of UTF-8's well-formed sequences, and the escapes.
    const unsigned char kBytes[] = {0x00, 0x01, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1F, 0x20,
                                    '"',  '\\', 'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                    0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                    0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(28);
    std::uniform_int_distribution<size_t> pick(0, sizeof kBytes - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (int k = length(random); k > 0; --k) text += static_cast<char>(kBytes[pick(random)]);
        std::string quoted;
        JsonWriter::appendQuoted(text, quoted);
        ASSERT_EQ(dumped(Json(text)), quoted) << "text number " << n;
    }
    // Plain texts are passed over eight bytes at a time: each byte at each place of a long
    // plain run, and at its end.
    for (const unsigned char c : kBytes) {
        for (size_t at = 0; at < 20; ++at) {
            std::string text(20, 'a');
            text[at] = static_cast<char>(c);
            text.resize(std::max<size_t>(at + 1, 17));
            std::string quoted;
            JsonWriter::appendQuoted(text, quoted);
            ASSERT_EQ(dumped(Json(text)), quoted) << "byte " << int(c) << " at " << at;
        }
    }
}

TEST(JsonWriterTest, NestingIsLaidOutAsDumpLaysItOut) {
    Json expected = {{"a", 1},
                     {"empty", Json::object()},
                     {"none", Json::array()},
                     {"list", {Json::array(), {1, 2}, {{{"k", "v"}}}}},
                     {"flag", false},
                     {"negative", -5}};
    const std::string text = streamed([](JsonWriter& out) {
        out.beginObject();
        out.key("a");
        out.number(1);
        out.key("empty");
        out.beginObject();
        out.end();
        out.key("none");
        out.beginArray();
        out.end();
        out.key("list");
        out.beginArray();
        out.beginArray();
        out.end();
        out.beginArray();
        out.number(1);
        out.number(2);
        out.end();
        out.beginArray();
        out.beginObject();
        out.key("k");
        out.text("v");
        out.end();
        out.end();
        out.end();
        out.key("flag");
        out.boolean(false);
        out.key("negative");
        out.number(-5);
        out.end();
    });
    EXPECT_EQ(dumped(expected) + "\n", text);
}

}  // namespace
