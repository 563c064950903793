#include "fmdb/engine/postgres/PostgresSetting.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>

#include "fmdb/engine/postgres/LibpqLoader.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

const char kMask[] = "***";

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// "word =" at the start, as a libpq key=value string begins.
bool beginsWithKeyword(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && (isAlnum(text[i]) || text[i] == '_')) ++i;
    if (i == start) return false;
    while (i < text.size() && isBlank(text[i])) ++i;
    return i < text.size() && text[i] == '=';
}

struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// libpq's reading of a connection string; null when it refuses it. Its message is dropped:
// it may quote the string, password and all.
Options readByLibpq(const std::string& text) {
    char* error = nullptr;
    Options options(PQconninfoParse(text.c_str(), &error));
    PQfreemem(error);
    return options;
}

bool isSecret(const PQconninfoOption& option) {
    return option.dispchar != nullptr && std::strchr(option.dispchar, '*') != nullptr;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded as libpq decodes URI parts (a bad escape is kept as written: libpq refuses it,
// so such a string never gets this far).
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The URI with the password of its user information and the value of every parameter whose
// (decoded) name is a secret masked, found where libpq finds them: the user information ends
// at the first '@' before any '/', its password follows the first ':'; the parameters follow
// the first '?' after it, joined by '&'.
std::string maskedUri(const std::string& uri, size_t schemeEnd,
                      const std::set<std::string>& secretNames) {
    std::string shown = uri;
    size_t afterUser = schemeEnd + 3;
    const size_t stop = shown.find_first_of("@/", afterUser);
    if (stop != std::string::npos && shown[stop] == '@') {
        const size_t colon = shown.find(':', afterUser);
        if (colon < stop) {
            shown.replace(colon + 1, stop - colon - 1, kMask);
            afterUser = colon + 1 + std::strlen(kMask) + 1;
        } else {
            afterUser = stop + 1;
        }
    }
    size_t at = shown.find('?', afterUser);
    while (at != std::string::npos) {
        const size_t name = at + 1;
        const size_t end = std::min(shown.find('&', name), shown.size());
        const size_t equals = shown.find('=', name);
        if (equals < end && secretNames.count(percentDecoded(shown.substr(name, equals - name)))) {
            shown.replace(equals + 1, end - equals - 1, kMask);
        }
        at = shown.find('&', name);
    }
    return shown;
}

// A value as a key=value string writes it.
std::string quotedValue(const std::string& value) {
    bool plain = !value.empty();
    for (char c : value) plain = plain && !isBlank(c) && c != '\'' && c != '\\';
    if (plain) return value;
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// The options libpq read, as a key=value string with every secret masked.
std::string keyValueText(const PQconninfoOption* options) {
    std::string text;
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr) continue;
        if (!text.empty()) text += ' ';
        text += std::string(o->keyword) + "=" + (isSecret(*o) ? kMask : quotedValue(o->val));
    }
    return text;
}

// A PostgreSQL setting refused because libpq, loaded on first use, cannot be loaded; nullopt
// when it is there.
std::optional<DatabaseLocation> withoutLibpq() {
    std::string why;
    if (libpqAvailable(&why)) return std::nullopt;
    return DatabaseLocation::refused("a PostgreSQL database, but libpq cannot be loaded: " + why);
}

}  // namespace

std::optional<DatabaseLocation> recognisePostgresSetting(const std::string& setting) {
    const size_t scheme = DatabaseLocation::uriSchemeLength(setting);
    if (scheme > 0) {
        const std::string name = kORTtext::lowerAscii(setting.substr(0, scheme));
        if (name != "postgresql" && name != "postgres") return std::nullopt;
        if (std::optional<DatabaseLocation> refused = withoutLibpq()) return refused;
        // libpq recognises its schemes in lower case only.
        const std::string target = name + setting.substr(scheme);
        const Options options = readByLibpq(target);
        if (!options) {
            return DatabaseLocation::refused("a PostgreSQL connection URI that libpq cannot read");
        }
        std::set<std::string> secretNames;
        for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
            if (isSecret(*o)) secretNames.insert(o->keyword);
        }
        // maskedUri finds each secret where libpq's reading of the URI has it, so the masked
        // URI carries none; the same text elsewhere is another value (a database name, say).
        return DatabaseLocation::named(DatabaseLocation::Kind::Postgres, target,
                                       maskedUri(setting, scheme, secretNames));
    }

    if (!beginsWithKeyword(setting)) return std::nullopt;
    if (std::optional<DatabaseLocation> refused = withoutLibpq()) return refused;
    const Options options = readByLibpq(setting);
    if (!options) {
        return DatabaseLocation::refused(
            "a PostgreSQL key=value connection string that libpq cannot read (an SQLite "
            "file whose name has '=' before any '/' is written with its directory: "
            "./name)");
    }
    return DatabaseLocation::named(DatabaseLocation::Kind::Postgres, setting,
                                   keyValueText(options.get()));
}

}  // namespace kORTfmdb
