/*
 * Builds locations through two factories and measures a URI's scheme by its characters alone,
 * without judging which scheme it is.
 */
#include "fmdb/engine/DatabaseLocation.h"

#include <cctype>

namespace kORTfmdb {

namespace {

bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

DatabaseLocation DatabaseLocation::named(Kind kind, std::string target, std::string shown) {
    return DatabaseLocation(kind, std::move(target), std::move(shown), "");
}

DatabaseLocation DatabaseLocation::refused(const std::string& why) {
    // The target stays empty, so a refused setting leaves nothing to connect to.
    return DatabaseLocation(Kind::Refused, "", "<refused database setting: " + why + ">", why);
}

size_t DatabaseLocation::uriSchemeLength(const std::string& text) {
    if (text.empty() || !isAlpha(text[0])) return 0;
    size_t i = 1;
    while (i < text.size() &&
           (isAlnum(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    return text.compare(i, 3, "://") == 0 ? i : 0;
}

}  // namespace kORTfmdb
