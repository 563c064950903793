/*
 * Turns a FieldHistory into JSON text and reads such text back into one. Writing gathers pointers
 * to the history's records and names, sorts them, and emits one entry a line. Reading parses the
 * whole text first, then walks it from format and version through hash and groups to fields and
 * slots, filling the history as it goes. The helpers throw Malformed at the first fault, and the
 * public reader turns that into an error text and an emptied history.
 */
#include "QZFMSlotHistoryDocument.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>
#include <vector>

#include "QZFMAlarmFieldProp.h"

namespace qzfm {

namespace {

using json = nlohmann::ordered_json;

const char* const kFormat = "alarmdef-slot-history";
// Written into each document and compared for equality on reading, so raising it makes documents
// with the old number unreadable here.
const int kVersion = 1;
// The reach of a slot in any layout a build accepts (65536 groups, 4194304 parameters).
const int64_t kMaxSlotGroup = 65535;
// The highest index, 4194303. A group's parameter count may be one more, which is why counts()
// allows kMaxSlotIndex + 1.
const int64_t kMaxSlotIndex = (int64_t{1} << 22) - 1;
const int64_t kMaxGroups = 65536;

// Shared by writer and reader: typeJson names these types and type() looks the names up here, so a
// type added to the list is handled in both directions.
const int32_t kNamedTypes[] = {QZFMAlarmFieldProp::TYPE_INTEGER, QZFMAlarmFieldProp::TYPE_STRING,
                               QZFMAlarmFieldProp::TYPE_INT_EXT, QZFMAlarmFieldProp::TYPE_STR_EXT};

// A type by its name where it has one, else its code.
json typeJson(int32_t type) {
    for (int32_t named : kNamedTypes)
        if (named == type) return typeName(type);
    return type;
}

// What went wrong where: the reader stops at the first fault.
struct Malformed {
    // The place and the fault in one sentence, such as "fields[3].group is not a whole number"; it
    // becomes the caller's error text.
    std::string what;
};

// Being noreturn lets the helpers go on after a check as if it held, and lets type() end a branch
// without a return value.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw Malformed{where + " " + what};
}

// The reference points into `object`, so the parsed document must outlive what is read from it.
const json& member(const json& object, const char* name, const std::string& where) {
    const auto it = object.find(name);
    if (it == object.end()) fail(where, std::string("has no \"") + name + "\"");
    return *it;
}

int64_t number(const json& value, int64_t low, int64_t high, const std::string& where) {
    if (!value.is_number_integer()) fail(where, "is not a whole number");
    // An unsigned value above INT64_MAX would turn negative in get<int64_t>: 18446744073709551615
    // would read as -1 and pass a range that allows -1. Held at the int64 maximum, it falls
    // outside the ranges used here.
    const int64_t n = value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX
                          ? std::numeric_limits<int64_t>::max()
                          : value.get<int64_t>();
    if (n < low || n > high)
        fail(where, "is " + value.dump() + ", outside " + std::to_string(low) + " to " +
                        std::to_string(high));
    return n;
}

std::string text(const json& value, bool mayBeEmpty, const std::string& where) {
    if (!value.is_string()) fail(where, "is not a string");
    std::string result = value.get<std::string>();
    if (result.empty() && !mayBeEmpty) fail(where, "is empty");
    return result;
}

// A field's type may be a name or any int32 code, matching what typeJson writes. With
// extensionOnly, used for slots, a number is refused and the two extension names alone pass.
int32_t type(const json& value, bool extensionOnly, const std::string& where) {
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        for (int32_t named : kNamedTypes)
            if (typeName(named) == name &&
                (!extensionOnly || named == QZFMAlarmFieldProp::TYPE_INT_EXT ||
                 named == QZFMAlarmFieldProp::TYPE_STR_EXT))
                return named;
        fail(where, "is \"" + name + "\", not " +
                        (extensionOnly ? "IntExt or StrExt" : "Integer, String, IntExt or StrExt"));
    }
    if (extensionOnly) fail(where, "is not IntExt or StrExt");
    return static_cast<int32_t>(number(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max(), where));
}

std::vector<int32_t> counts(const json& list, const std::string& where) {
    if (!list.is_array()) fail(where, "is not an array");
    // The length is checked before the elements, so an oversized list is refused without building
    // its vector.
    if (static_cast<int64_t>(list.size()) > kMaxGroups)
        fail(where, "has more than " + std::to_string(kMaxGroups) + " groups");
    std::vector<int32_t> result;
    for (size_t g = 0; g < list.size(); ++g)
        result.push_back(static_cast<int32_t>(
            number(list[g], 0, kMaxSlotIndex + 1, where + "[" + std::to_string(g) + "]")));
    return result;
}

const json& array(const json& document, const char* name) {
    const json& list = member(document, name, "the document");
    if (!list.is_array()) fail(name, "is not an array");
    return list;
}

// `hash` and `history` are filled before the later members are checked, so after a throw both may
// hold part of the document; the caller resets them.
void readDocument(const json& document, FieldHistory& history, uint64_t& hash) {
    if (!document.is_object()) fail("the document", "is not a JSON object");
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string() || format->get<std::string>() != kFormat)
        fail("the document",
             std::string("is not a live slot history (no \"format\": \"") + kFormat + "\")");
    const int64_t version = number(member(document, "version", "the document"), 0,
                                   std::numeric_limits<int32_t>::max(), "version");
    if (version != kVersion)
        fail("version", std::to_string(version) + " is not known (this library reads " +
                            std::to_string(kVersion) + ")");
    const std::string hashText =
        text(member(document, "liveContentHash", "the document"), false, "liveContentHash");
    // Exactly 16 hexadecimal digits fit a uint64_t, so std::stoull below can neither overflow nor
    // find nothing to convert. Its exceptions would pass both handlers of readSlotHistory.
    // Upper-case digits are accepted although hexHash writes lower-case ones.
    if (hashText.size() != 16 ||
        hashText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        fail("liveContentHash", "is not 16 hexadecimal digits");
    hash = std::stoull(hashText, nullptr, 16);

    const json& groups = member(document, "groups", "the document");
    if (!groups.is_object()) fail("groups", "is not an object");
    history.restoreGroups(GroupSizes{counts(member(groups, "IntExt", "groups"), "groups.IntExt"),
                                     counts(member(groups, "StrExt", "groups"), "groups.StrExt")});

    // Fields come before slots because restoreHolder takes a slot's holder from the fields already
    // restored.
    const json& fields = array(document, "fields");
    const int64_t int32Min = std::numeric_limits<int32_t>::min();
    const int64_t int32Max = std::numeric_limits<int32_t>::max();
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string where = "fields[" + std::to_string(i) + "]";
        const json& entry = fields[i];
        if (!entry.is_object()) fail(where, "is not an object");
        const std::string name = text(member(entry, "field", where), false, where + ".field");
        // The history was cleared and has no live set, so a record found here came from an earlier
        // entry of this same list.
        if (history.identityOf(name) != nullptr) fail(where, "repeats the field " + name);
        auto identity = std::make_unique<QZFMAlarmFieldProp>();
        identity->name = name;
        identity->type = type(member(entry, "type", where), false, where + ".type");
        // A field's group and index may be any int32, negative ones included; the bounds from 0
        // upwards apply to the slots below.
        identity->group = static_cast<int32_t>(
            number(member(entry, "group", where), int32Min, int32Max, where + ".group"));
        identity->index = static_cast<int32_t>(
            number(member(entry, "index", where), int32Min, int32Max, where + ".index"));
        identity->dbName = text(member(entry, "dbName", where), true, where + ".dbName");
        history.restoreField(std::move(identity));
    }

    const json& slots = array(document, "slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string where = "slots[" + std::to_string(i) + "]";
        const json& entry = slots[i];
        if (!entry.is_object()) fail(where, "is not an object");
        const int32_t slotType = type(member(entry, "type", where), true, where + ".type");
        const auto group = static_cast<int32_t>(
            number(member(entry, "group", where), 0, kMaxSlotGroup, where + ".group"));
        const auto index = static_cast<int32_t>(
            number(member(entry, "index", where), 0, kMaxSlotIndex, where + ".index"));
        const std::string name = text(member(entry, "field", where), false, where + ".field");
        // A slot has one holder, so a second entry for the same type, group and index is refused
        // even when it names the same field.
        if (history.holderOf(slotType, group, index) != nullptr)
            fail(where, "repeats the slot " + typeName(slotType) + " group " +
                            std::to_string(group) + " index " + std::to_string(index));
        if (!history.restoreHolder(slotType, group, index, name))
            fail(where, "names the field " + name + ", which \"fields\" does not hold");
    }
}

}  // namespace

std::string hexHash(uint64_t hash) {
    // Sixteen digits and the terminating null. Padding with zeros gives the fixed width the reader
    // demands: 255 becomes 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

std::string writeSlotHistory(const FieldHistory& history, uint64_t liveContentHash) {
    // The pointers are used after the visit ends, so the history must not change until the text is
    // built.
    std::vector<const QZFMAlarmFieldProp*> fields;
    history.forEachField([&fields](const QZFMAlarmFieldProp& prop) { fields.push_back(&prop); });
    // The visit has no particular order; sorting by name gives equal histories the same text.
    std::sort(
        fields.begin(), fields.end(),
        [](const QZFMAlarmFieldProp* a, const QZFMAlarmFieldProp* b) { return a->name < b->name; });
    using Slot = std::tuple<int32_t, int32_t, int32_t, const std::string*>;
    // Tuples compare from left to right: type code, group, index. The address of the name would
    // decide only between two entries for one slot.
    std::vector<Slot> slots;
    history.forEachHolder(
        [&slots](int32_t type, int32_t group, int32_t index, const std::string& name) {
            slots.emplace_back(type, group, index, &name);
        });
    std::sort(slots.begin(), slots.end());

    // One entry a line: small enough to read, and to compare between two writes.
    const auto dump = [](const json& value) {
        // The default handler throws on bytes that are not valid UTF-8; `replace` writes the
        // replacement character instead, so a badly encoded name does not stop the writing.
        return value.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    const GroupSizes& groups = history.largestGroups();
    // The outer object is put together by hand to control its line breaks. The format name and the
    // hash go in unescaped, as neither holds a character JSON must escape.
    std::string out =
        "{\"format\": \"" + std::string(kFormat) + "\", \"version\": " + std::to_string(kVersion) +
        ", \"liveContentHash\": \"" + hexHash(liveContentHash) +
        "\",\n\"groups\": " + dump(json{{"IntExt", groups.ints}, {"StrExt", groups.strs}}) +
        ",\n\"fields\": [";
    // The first entry gets a line break and later ones a comma before it, so no comma trails and
    // an empty list comes out as [].
    const char* separator = "\n";
    for (const QZFMAlarmFieldProp* field : fields) {
        // ordered_json keeps the members in the order given here; the library's plain json type
        // would sort them by key.
        out += separator + dump(json{{"field", field->name},
                                     {"type", typeJson(field->type)},
                                     {"group", field->group},
                                     {"index", field->index},
                                     {"dbName", field->dbName}});
        separator = ",\n";
    }
    out += "],\n\"slots\": [";
    separator = "\n";
    for (const Slot& slot : slots) {
        out += separator + dump(json{{"type", typeJson(std::get<0>(slot))},
                                     {"group", std::get<1>(slot)},
                                     {"index", std::get<2>(slot)},
                                     {"field", *std::get<3>(slot)}});
        separator = ",\n";
    }
    out += "]}\n";
    return out;
}

bool readSlotHistory(const std::string& text, FieldHistory& history, uint64_t& liveContentHash,
                     std::string& error) {
    // Fields left from earlier use would make the duplicate checks refuse a good document.
    history.clear();
    liveContentHash = 0;
    try {
        // The parsed document is a temporary that lives until readDocument returns, which covers
        // the references taken into it.
        readDocument(json::parse(text), history, liveContentHash);
        return true;
    } catch (const json::exception& e) {
        // Not only a syntax error: a number beyond what JSON numbers hold is one too.
        error = std::string("not JSON: ") + e.what();
    } catch (const Malformed& e) {
        error = e.what;
    }
    // Both handlers arrive here. A fault in the slots, say, comes after all the fields were
    // restored, so the partial content is dropped.
    history.clear();
    liveContentHash = 0;
    return false;
}

}  // namespace qzfm
