#include "QZFMFieldChecks.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "QZFMAlarmFieldCfgReader.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMCheckFindings.h"
#include "QZFMDefinitionFiles.h"
#include "QZFMDefinitionViews.h"
#include "QZFMText.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"

namespace qzfm {

const Wording kMainFile = {QZFM_FIXED_TEXT("QZFMAlarmFieldCfgReaderSingleton"), ""};
// The module prefix ends in a comma and a blank because the verification formats put "%s" directly
// before "XML Verify Error"; the main file's empty prefix leaves those lines starting with "XML".
const Wording kModuleFile = {QZFM_FIXED_TEXT("getQZFMAlarmFieldPropManagerMsg"),
                             QZFM_FIXED_TEXT("getQZFMAlarmFieldPropManagerMsg, ")};

namespace {

bool isIntegerWidth(long length) { return length == 1 || length == 2 || length == 4; }

// " (did you mean 'StrExt'?)" for a type word close to one of the four, else empty.
std::string typeSuggestion(const std::string& word) {
    static const char* const kTypes[] = {"Integer", "String", "IntExt", "StrExt"};
    const char* best = nullptr;
    size_t bestDistance = 4;
    for (const char* type : kTypes) {
        const size_t distance = qzfm::editDistance(word, type, qzfm::LetterCase::kIgnoreAscii);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = type;
        }
    }
    return best == nullptr ? std::string() : " (did you mean " + qzfm::quoted(best) + "?)";
}

}  // namespace

std::string fieldPath(std::string_view name) {
    std::string path(qzfm::kFieldDefinePath);
    return path.append("/").append(name);
}

namespace {

std::string_view nameOf(const std::string& name) { return name; }
std::string_view nameOf(const NodeView& field) { return field.name; }

// The names are viewed, not copied, in one open-addressing table: a definition file may hold
// tens of thousands. An entry keeps the upper half of its name's hash beside the name's
// position, so that a probe compares a name only when the hashes agree. The table of a large
// file spans a megabyte, its names lie far apart: each name is asked for some names ahead, its
// hash made a few names ahead and its entry asked for then, so that their memory arrives while
// the names before are entered.
template <typename Named>
bool anyNameRepeats(const std::vector<Named>& items) {
    size_t capacity = 16;
    while (capacity < 2 * items.size()) capacity *= 2;
    const size_t mask = capacity - 1;
    const uint64_t kFree = 0;
    std::vector<uint64_t> seen(capacity, kFree);  // hash's upper half, position + 1
    const size_t kAhead = 8;
    const size_t kNameAhead = 2 * kAhead;
    uint64_t ahead[kAhead];  // the hash of item `at` is ahead[at % kAhead]
    auto hashAhead = [&](size_t at) {
        if (at + kNameAhead - kAhead < items.size())
            __builtin_prefetch(nameOf(items[at + kNameAhead - kAhead]).data());
        ahead[at % kAhead] = qzfm::nameHash(nameOf(items[at]));
        __builtin_prefetch(&seen[static_cast<size_t>(ahead[at % kAhead]) & mask]);
    };
    for (size_t at = 0; at < items.size() && at < kAhead; ++at) hashAhead(at);
    for (size_t at = 0; at < items.size(); ++at) {
        const std::string_view name = nameOf(items[at]);
        const uint64_t hash = ahead[at % kAhead];
        if (at + kAhead < items.size()) hashAhead(at + kAhead);
        const uint64_t upper = hash & 0xffffffff00000000ULL;
        size_t i = static_cast<size_t>(hash) & mask;
        for (; seen[i] != kFree; i = (i + 1) & mask) {
            if ((seen[i] & 0xffffffff00000000ULL) != upper) continue;
            if (nameOf(items[(seen[i] & 0xffffffffULL) - 1]) == name) return true;
        }
        seen[i] = upper | (static_cast<uint64_t>(at) + 1);
    }
    return false;
}

}  // namespace

bool hasRepeat(const std::vector<std::string>& names) { return anyNameRepeats(names); }
bool hasRepeat(const FieldNodes& fields) { return anyNameRepeats(fields); }

bool rejectRepeats(FieldNodes& fields, qzfm::Findings& findings) {
    if (!findings.collecting()) return false;
    // Where each name first stands, as a child of the field list.
    std::unordered_map<std::string_view, size_t> first;
    first.reserve(fields.size());
    std::vector<NodeView> kept;  // its views point where the list's do
    kept.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto entry = first.emplace(fields[i].name, i);
        if (entry.second) {
            kept.push_back(fields[i]);
            continue;
        }
        const std::string name(fields[i].name);
        qzfm::Place place = findings.at(qzfm::kFieldDefinePath);
        place.childIndex = static_cast<long>(i);
        findings.refuseField(QZFMDefinitionRule::DuplicateField, place, name, [&] {
            return "field " + qzfm::quoted(name) + " is defined twice in this file";
        });
    }
    static_cast<std::vector<NodeView>&>(fields).swap(kept);
    return true;
}

bool readFieldNodes(kORTcommon::ConfigAdapter* file, const Wording& wording, FieldNodes& fields,
                    qzfm::Findings& findings) {
    if (qzfm::readChildNodes(file, qzfm::kFieldDefinePath, fields) == 0) return true;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "%s read_all_node failed!", wording.reader);
    findings.reject(QZFMDefinitionRule::MissingElement, findings.at(""), "", [] {
        return std::string(
            "no FieldDefine element under AlarmFieldDef: the library cannot list "
            "the file's fields");
    });
    return false;
}

bool readFieldNames(kORTcommon::ConfigAdapter* file, const Wording& wording,
                    std::vector<std::string>& names) {
    if (QZFMAlarmFieldCfgReader::read_all_node(file, qzfm::kFieldDefinePath, names) == 0)
        return true;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "%s read_all_node failed!", wording.reader);
    return false;
}

RecordPtr readCheckedField(kORTcommon::ConfigAdapter* file, const NodeView& field,
                           kORTfm::ExtDefaultSet& defaults, const Wording& wording,
                           qzfm::Findings& findings, const RecordReuse* reuse, size_t position) {
    // Kept by the thread from field to field: a build reads tens of thousands of fields, so
    // the list reuses its buffer. Its views are read only within this call.
    thread_local std::vector<ParamView> params;
    RecordPtr prop;
    long read = qzfm::paramViews(file, field, params);
    if (read == 0 && reuse != nullptr) {
        read = qzfm::readFieldRecord(params, field.name, *reuse, position, prop, defaults);
    } else if (read == 0) {
        prop.reset(new QZFMAlarmFieldProp());
        read = qzfm::readFieldAttributes(params, field.name, *prop, defaults);
    }
    if (read != 0) {
        const std::string name(field.name);
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "%s read_field_attr failed!", wording.reader);
        findings.refuseField(
            QZFMDefinitionRule::LibraryRejection, findings.at(fieldPath(name)), name,
            [&] { return "the attributes of field " + qzfm::quoted(name) + " cannot be read"; });
        return nullptr;
    }
    const std::string& name = prop->getName();
    if (prop->getType() == QZFMAlarmFieldProp::TYPE_UNKNOWN) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "%sXML Verify Error, unknown type",
                         wording.verifyPrefix);
        std::string word;
        const bool hasType = file->getSysParam(fieldPath(name), "type", word) == 0;
        findings.refuseField(
            QZFMDefinitionRule::UnknownType, findings.at(fieldPath(name), "type"), name, [&] {
                const std::string trimmed(qzfm::trimBlanks(word));
                return hasType ? "unknown type " + qzfm::quoted(trimmed) + typeSuggestion(trimmed)
                               : std::string("the field has no type");
            });
        return nullptr;
    }
    if (prop->getType() == QZFMAlarmFieldProp::TYPE_INTEGER && !isIntegerWidth(prop->getLength())) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR, "%sXML Verify Error, type error, fieldname:%s, length=%d",
            wording.verifyPrefix, prop->getName().c_str(), static_cast<int>(prop->getLength()));
        findings.refuseField(
            QZFMDefinitionRule::IntegerWidth, findings.at(fieldPath(name), "length"), name, [&] {
                return "an Integer field of length " + std::to_string(prop->getLength()) +
                       " (the width in bytes must be 1, 2 or 4)";
            });
        return nullptr;
    }
    return prop;
}

}  // namespace qzfm
