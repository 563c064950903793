// The one FNV-1a of the code base: lock keys and generated constraint names are compared across
// processes and versions, so the hash must stay the published function.
#include <gtest/gtest.h>

#include "utils/KortText.h"

namespace {

TEST(KortTextHashTest, Fnv1aGivesThePublishedValuesAndContinuesAnEarlierHash) {
    const struct {
        const char* text;
        std::uint64_t hash64;
        std::uint32_t hash32;
    } cases[] = {
        {"", 0xcbf29ce484222325ULL, 0x811c9dc5U},
        {"a", 0xaf63dc4c8601ec8cULL, 0xe40c292cU},
        {"foobar", 0x85944171f73967e8ULL, 0xbf9cf968U},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.hash64, kORTtext::fnv1a64(c.text));
        EXPECT_EQ(c.hash32, kORTtext::fnv1a32(c.text));
    }
    EXPECT_EQ(kORTtext::fnv1a64("foobar"), kORTtext::fnv1a64("bar", kORTtext::fnv1a64("foo")));
    EXPECT_EQ(kORTtext::fnv1a64("a"),
              kORTtext::fnv1a64Step(kORTtext::kFnv1a64Offset, static_cast<unsigned char>('a')));
}

}  // namespace
