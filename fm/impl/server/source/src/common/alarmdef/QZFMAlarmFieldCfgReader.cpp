#include "QZFMAlarmFieldCfgReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CExtParaHolder.h"
#include "ExtDefaultSet.h"
#include "ExtParaIndex.h"
#include "QZFMAlarmFieldProp.h"
#include "QZFMDefinitionViews.h"
#include "QZFMResultCodes.h"
#include "QZFMText.h"
#include "QZFMTrace.h"
#include "config/ConfigAdapter.h"

using qzfm::kFailureMinusOne;
using qzfm::kSuccessZero;

namespace {

const char* const INT_EXT_COUNT_PATH = "AlarmFieldDef/ExtParamCount/IntExtParam";
const char* const STR_EXT_COUNT_PATH = "AlarmFieldDef/ExtParamCount/StrExtParam";
const char* const INT_EXT_GROUP_PATH = "AlarmFieldDef/ExtParamCount/IntExtParam/GroupDefine";
const char* const STR_EXT_GROUP_PATH = "AlarmFieldDef/ExtParamCount/StrExtParam/GroupDefine";
const char* const GROUP_COUNT_PARAM = "GroupCount";

// Leading white space as a C library number conversion skips it (the "C" locale's isspace).
bool isLeadingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

long toNumber(std::string_view text) { return qzfm::definitionNumber(text); }

using qzfm::ATTR_COUNT;
using qzfm::ATTR_DB_LENGTH;
using qzfm::ATTR_DB_NAME;
using qzfm::ATTR_DB_TYPE;
using qzfm::ATTR_DEFAULT_VALUE;
using qzfm::ATTR_DESCRIPTION;
using qzfm::ATTR_GROUP;
using qzfm::ATTR_IDMAP;
using qzfm::ATTR_INDEX;
using qzfm::ATTR_IS_DB_INDEX;
using qzfm::ATTR_IS_DB_NULL_ALLOWED;
using qzfm::ATTR_IS_DB_UNIQUE;
using qzfm::ATTR_IS_PERSISTENT;
using qzfm::ATTR_LENGTH;
using qzfm::ATTR_TITLE;
using qzfm::ATTR_TYPE;
using qzfm::AttrId;

// Views, so that comparing a name with one measures nothing.
constexpr std::string_view kAttrNames[ATTR_COUNT] = {
    "dbName",       "group",      "index",           "type",         "dbType",
    "defaultValue", "length",     "dbLength",        "title",        "description",
    "isDBIndex",    "isDBUnique", "isDBnullAllowed", "isPersistent", "idmap"};

// Every known name has 4 to 15 bytes (AttrMap compares them by words of those sizes).
constexpr size_t kShortestAttrName = 4;
constexpr size_t kLongestAttrName = 15;
constexpr bool attrNamesFit() {
    for (const std::string_view name : kAttrNames)
        if (name.size() < kShortestAttrName || name.size() > kLongestAttrName) return false;
    return true;
}
static_assert(attrNamesFit(), "a known attribute name outside the lengths AttrMap compares");

// A field's known attributes, found in one pass over its parameters (in the adapter's order,
// so the first of a repeated name counts); unknown names are ignored.
class AttrMap {
  public:
    explicit AttrMap(const std::vector<qzfm::ParamView>& params) {
        for (const std::string_view*& value : m_values) value = nullptr;
        for (long& at : m_positions) at = -1;
        for (size_t i = 0; i < params.size(); ++i) {
            const int id = idOf(params[i].first);
            if (id < 0 || m_values[id] != nullptr) continue;
            m_values[id] = &params[i].second;
            m_positions[id] = static_cast<long>(i);
        }
    }
    // The value of attribute `id`, or null when the field does not have it.
    const std::string_view* find(AttrId id) const { return m_values[id]; }
    // Where that value stands in the parameters, or -1.
    long position(AttrId id) const { return m_positions[id]; }

    // The attribute of that exact name, or -1.
    static int idOf(std::string_view name) {
        static const Candidates candidates;
        if (name.size() < kMinLength || name.size() > kMaxLength) return -1;
        const int id = candidates.at[name.size()][static_cast<unsigned char>(name[2])];
        return id >= 0 && sameLength4To15(name, kAttrNames[id]) ? id : -1;
    }

  private:
    static constexpr size_t kMinLength = kShortestAttrName;
    static constexpr size_t kMaxLength = kLongestAttrName;

    // Two names of one length from 4 to 15 bytes compared as two words that cover them,
    // overlapping: a field's dozen names are each compared with one candidate, which a call of
    // memcmp would cost more than the rest of finding it.
    static bool sameLength4To15(std::string_view a, std::string_view b) {
        const size_t n = a.size();
        if (n >= 8) return sameWord<uint64_t>(a, b, 0) && sameWord<uint64_t>(a, b, n - 8);
        return sameWord<uint32_t>(a, b, 0) && sameWord<uint32_t>(a, b, n - 4);
    }
    template <typename Word>
    static bool sameWord(std::string_view a, std::string_view b, size_t at) {
        Word x;
        Word y;
        std::memcpy(&x, a.data() + at, sizeof x);
        std::memcpy(&y, b.data() + at, sizeof y);
        return x == y;
    }

    // The known names differ in their length or their third letter, so that pair picks the
    // one candidate, which is then compared whole.
    struct Candidates {
        Candidates() {
            for (auto& byLetter : at)
                for (int8_t& id : byLetter) id = -1;
            for (int id = 0; id < ATTR_COUNT; ++id) {
                const std::string_view name = kAttrNames[id];
                at[name.size()][static_cast<unsigned char>(name[2])] = static_cast<int8_t>(id);
            }
        }
        int8_t at[kMaxLength + 1][256];
    };
    const std::string_view* m_values[ATTR_COUNT];
    long m_positions[ATTR_COUNT];
};

// The parameter `id`, or null when the field does not have it.
const std::string_view* findAttr(const AttrMap& attrs, AttrId id) { return attrs.find(id); }

// The value of attribute `name`, or `fallback` when the field does not have it.
std::string_view attrOr(const AttrMap& attrs, AttrId name, std::string_view fallback) {
    const std::string_view* value = findAttr(attrs, name);
    return value == nullptr ? fallback : *value;
}

// Trims `text`; an empty value stays empty and, where a `message` is given, is reported with it.
void trimOrTrace(std::string& text, const char* message) {
    if (Trim(text) != kSuccessZero && message != nullptr)
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "%s", message);
}

const std::string_view kNoValue;

// `text` trimmed as Trim trims it, viewed in place: a field has a dozen values, most of them
// read only to be compared or converted. An empty value is reported with `message` where one
// is given, as Trim's failure is.
std::string_view trimmedView(std::string_view text, const char* message) {
    if (text.empty()) {
        if (message != nullptr) QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "%s", message);
        return std::string_view();
    }
    return qzfm::trimBlanks(text);
}

// The trimmed text of attribute `name`, or of `fallback` when the field does not have it.
std::string_view readTrimmed(const AttrMap& attrs, AttrId name, std::string_view fallback,
                             const char* message) {
    return trimmedView(attrOr(attrs, name, fallback), message);
}

std::string_view readTrimmed(const AttrMap& attrs, AttrId name, const char* message) {
    return readTrimmed(attrs, name, kNoValue, message);
}

// A flag is set only by the exact word "true"; other spellings read as false.
bool readFlag(const AttrMap& attrs, AttrId name, const char* message) {
    return readTrimmed(attrs, name, message) == "true";
}

// One of a record's texts.
typedef std::string QZFMAlarmFieldProp::*RecordText;

// Sets one of a record's texts. The reader fills fresh records, whose texts are empty: each
// is made whole from its value, as a string is constructed, instead of through assign, whose
// general path allows for an old text and an overlap with it (a quarter of reading a field).
void setText(QZFMAlarmFieldProp& record, RecordText text, std::string_view value) {
    record.*text = std::string(value);
}

// Sets `text` of `record` to the trimmed text of attribute `name`.
template <typename Record>
void setTrimmedText(const AttrMap& attrs, AttrId name, Record& record, RecordText text) {
    setText(record, text, trimmedView(attrOr(attrs, name, kNoValue), nullptr));
}

long typeOf(std::string_view typeWord) {
    if (typeWord == "Integer") return QZFMAlarmFieldProp::TYPE_INTEGER;
    if (typeWord == "String") return QZFMAlarmFieldProp::TYPE_STRING;
    if (typeWord == "IntExt") return QZFMAlarmFieldProp::TYPE_INT_EXT;
    if (typeWord == "StrExt") return QZFMAlarmFieldProp::TYPE_STR_EXT;
    return QZFMAlarmFieldProp::TYPE_UNKNOWN;
}

// A trace message, or none when the reading is quiet (the linter's).
const char* traced(bool trace, const char* message) { return trace ? message : nullptr; }

// Reads the slot (group, index) and the field and column types of a field into `values`; the
// column type word also decides whether the field carries a default value.
void readSlotAndTypes(const AttrMap& attrs, bool trace, qzfm::FieldValues& values) {
    values.group = toNumber(readTrimmed(
        attrs, ATTR_GROUP,
        traced(trace, QZFM_FIXED_TEXT(
                          "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim group_ failed"))));
    values.index = toNumber(readTrimmed(
        attrs, ATTR_INDEX,
        traced(trace, QZFM_FIXED_TEXT(
                          "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim index_ failed"))));
    values.typeWord = readTrimmed(
        attrs, ATTR_TYPE,
        traced(trace, QZFM_FIXED_TEXT(
                          "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim type_ failed")));
    values.type = typeOf(values.typeWord);
    // The column type falls back to the field type only when "dbType" is absent.
    values.dbTypeWord = readTrimmed(
        attrs, ATTR_DB_TYPE, attrOr(attrs, ATTR_TYPE, kNoValue),
        traced(trace, QZFM_FIXED_TEXT(
                          "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim dbType failed")));
    values.dbType = typeOf(values.dbTypeWord);
}

// Adds the default value of an extension field (by its column type word) to `defaults`; with
// no `defaults`, only traces what reading it would.
void readExtDefault(const AttrMap& attrs, const qzfm::FieldValues& values, bool trace,
                    kORTfm::ExtDefaultSet* defaults) {
    const std::string_view* defaultValue = findAttr(attrs, ATTR_DEFAULT_VALUE);
    const bool intExt = values.dbTypeWord == "IntExt";
    if (defaultValue == nullptr || (!intExt && values.dbTypeWord != "StrExt")) return;
    // The record's slot: its group and index as it keeps them.
    const kORTfm::ExtParaIndex slot(static_cast<int32_t>(values.group),
                                    static_cast<int32_t>(values.index));
    if (intExt) {
        const std::string_view text = trimmedView(
            *defaultValue,
            traced(trace, QZFM_FIXED_TEXT("QZFMAlarmFieldCfgReader::read_extend_default_val,Trim "
                                          "extend int param defaultValue failed")));
        if (defaults != nullptr) defaults->insertInt(slot, static_cast<int32_t>(toNumber(text)));
    } else {
        const std::string_view text = trimmedView(
            *defaultValue,
            traced(trace, QZFM_FIXED_TEXT("QZFMAlarmFieldCfgReader::read_extend_default_val,Trim "
                                          "extend str param defaultValue failed")));
        if (defaults != nullptr) defaults->insertStr(slot, std::string(text));
    }
}

void readLengths(const AttrMap& attrs, bool trace, qzfm::FieldValues& values) {
    values.length = toNumber(readTrimmed(
        attrs, ATTR_LENGTH,
        traced(trace,
               QZFM_FIXED_TEXT(
                   "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim length_ failed"))));
    // Like the column type, the column length falls back only when "dbLength" is absent.
    values.dbLength = toNumber(readTrimmed(
        attrs, ATTR_DB_LENGTH, attrOr(attrs, ATTR_LENGTH, kNoValue),
        traced(trace,
               QZFM_FIXED_TEXT(
                   "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim dbLength failed"))));
}

template <typename Record>
void readFlags(const AttrMap& attrs, bool trace, Record& record) {
    record.setIsDbIndex(readFlag(
        attrs, ATTR_IS_DB_INDEX,
        traced(trace,
               QZFM_FIXED_TEXT(
                   "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim isDBIndex_ failed"))));
    record.setIsDBUnique(readFlag(
        attrs, ATTR_IS_DB_UNIQUE,
        traced(trace,
               QZFM_FIXED_TEXT(
                   "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim isDBUnique_ failed"))));
    record.setIsDBnullAllowed(readFlag(
        attrs, ATTR_IS_DB_NULL_ALLOWED,
        traced(
            trace,
            QZFM_FIXED_TEXT(
                "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim isDBnullAllowed_ failed"))));
    record.setIsPersistent(readFlag(
        attrs, ATTR_IS_PERSISTENT,
        traced(trace,
               QZFM_FIXED_TEXT(
                   "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim isPersistent_ failed"))));
}

// Reads a field into `record` in the order of its attributes and their traces (quiet without
// `trace`), adding its default to `defaults` when given. `Record` is a QZFMAlarmFieldProp being
// filled, or a RecordMatch comparing: a reader of either kind takes every value alike, so that
// a record that matches is the one a fill would make. The slot and types go to `values`.
// (`trace` is known where it is called: a start-up's fill is traced, and folded so.)
template <bool trace, typename Record>
void readInto(const AttrMap& attrs, std::string_view fieldName, Record& record,
              qzfm::FieldValues& values, kORTfm::ExtDefaultSet* defaults) {
    setText(record, &QZFMAlarmFieldProp::name, fieldName);
    setText(record, &QZFMAlarmFieldProp::dbName, attrOr(attrs, ATTR_DB_NAME, fieldName));
    readSlotAndTypes(attrs, trace, values);
    record.setGroup(values.group);
    record.setIndex(values.index);
    record.setType(values.type);
    record.setDbType(values.dbType);
    readExtDefault(attrs, values, trace, defaults);
    readLengths(attrs, trace, values);
    record.setLength(values.length);
    record.setDbLength(values.dbLength);
    setTrimmedText(attrs, ATTR_TITLE, record, &QZFMAlarmFieldProp::title);
    setTrimmedText(attrs, ATTR_DESCRIPTION, record, &QZFMAlarmFieldProp::description);
    readFlags(attrs, trace, record);
    setTrimmedText(attrs, ATTR_IDMAP, record, &QZFMAlarmFieldProp::idMap);
}

// A field's attributes could not be taken (std::bad_alloc included). -1, traced.
long attributesFailed() {
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "read field attr failed!");
    return kFailureMinusOne;
}

// Takes a field's values as a fill does and tells whether `record` holds every one of them.
class RecordMatch {
  public:
    explicit RecordMatch(const QZFMAlarmFieldProp& record) : m_record(record) {}
    bool matches() const { return m_same; }

    // A text as the record keeps it (setText of a fill).
    friend void setText(RecordMatch& match, RecordText text, std::string_view value) {
        match.note(match.m_record.*text == value);
    }
    // Numbers as the record keeps them (QZFMAlarmFieldProp's setters).
    void setGroup(long value) { note(m_record.group == static_cast<int32_t>(value)); }
    void setIndex(long value) { note(m_record.index == static_cast<int32_t>(value)); }
    void setType(long value) { note(m_record.type == static_cast<int32_t>(value)); }
    void setDbType(long value) { note(m_record.dbType == static_cast<int32_t>(value)); }
    void setLength(long value) { note(m_record.length == static_cast<int32_t>(value)); }
    void setDbLength(long value) { note(m_record.dbLength == static_cast<int32_t>(value)); }
    void setIsDbIndex(bool value) { note(m_record.isDbIndex == value); }
    void setIsDBUnique(bool value) { note(m_record.isDBUnique == value); }
    void setIsDBnullAllowed(bool value) { note(m_record.isDBnullAllowed == value); }
    void setIsPersistent(bool value) { note(m_record.isPersistent == value); }

  private:
    void note(bool same) { m_same = m_same && same; }

    const QZFMAlarmFieldProp& m_record;
    bool m_same = true;
};

// Reads the "GroupCount" parameter of `path` into `text`.
bool readGroupCount(kORTcommon::ConfigAdapter* adapter, const char* path, std::string& text) {
    if (adapter->getSysParam(path, GROUP_COUNT_PARAM, text) == 0) return true;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "read xml, get para GroupCount failed!");
    return false;
}

bool readGroupDefine(kORTcommon::ConfigAdapter* adapter, const char* path,
                     std::vector<kORTcommon::PARAMPAIR>& params) {
    if (adapter->getAllSysParam(path, params) == 0) return true;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "read xml, get para GroupDefine failed!");
    return false;
}

// Checks that `params` has `groupCount` entries and appends each entry's count to `counts`.
bool appendGroupCounts(const std::vector<kORTcommon::PARAMPAIR>& params, long groupCount,
                       const char* trimMessage, std::vector<long>& counts) {
    if (static_cast<long>(params.size()) != groupCount) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "group count dismatch!");
        return false;
    }
    for (const kORTcommon::PARAMPAIR& param : params) {
        std::string text = param.second;
        trimOrTrace(text, trimMessage);
        counts.push_back(toNumber(text));
    }
    return true;
}

}  // namespace

long Trim(std::string& text) {
    if (text.empty()) return kFailureMinusOne;
    const std::string_view trimmed = qzfm::trimBlanks(text);
    const size_t begin = static_cast<size_t>(trimmed.data() - text.data());
    // In place: most values have no blanks, and then nothing is copied.
    text.erase(begin + trimmed.size());
    text.erase(0, begin);
    return kSuccessZero;
}

long qzfm::readChildNodes(kORTcommon::ConfigAdapter* adapter, const std::string& path,
                          ChildNodes& nodes) {
    if (qzfm::childNodes(adapter, path, nodes) != 0) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "getAllSysParam failed!");
        return kFailureMinusOne;
    }
    return kSuccessZero;
}

long QZFMAlarmFieldCfgReader::read_all_node(kORTcommon::ConfigAdapter* adapter,
                                            const std::string& path,
                                            std::vector<std::string>& names) {
    qzfm::ChildNodes children;
    if (qzfm::readChildNodes(adapter, path, children) != kSuccessZero) return kFailureMinusOne;
    names.reserve(names.size() + children.size());
    for (const qzfm::NodeView& child : children) {
        std::string name(child.name);
        if (Trim(name) != kSuccessZero)
            QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                             "QZFMAlarmFieldCfgReader::read_all_node,Trim failed");
        names.push_back(std::move(name));
    }
    return kSuccessZero;
}

long QZFMAlarmFieldCfgReader::read_field_attr(kORTcommon::ConfigAdapter* adapter,
                                              const std::string& parentPath,
                                              const std::string& fieldName,
                                              QZFMAlarmFieldProp*& prop) {
    kORTfm::ExtDefaultSet defaults;
    const long result = read_field_attr(adapter, parentPath, fieldName, prop, defaults);
    try {
        kORTfm::CExtParaHolder::instance()->publish(defaults);
    } catch (...) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "read field attr failed!");
        return kFailureMinusOne;
    }
    return result;
}

long QZFMAlarmFieldCfgReader::read_field_attr(kORTcommon::ConfigAdapter* adapter,
                                              const std::string& parentPath,
                                              const std::string& fieldName,
                                              QZFMAlarmFieldProp*& prop,
                                              kORTfm::ExtDefaultSet& defaults) {
    // Kept by the thread from field to field: a caller may read tens of thousands of fields,
    // so the path and the list reuse their buffers. The parameters are views of the adapter's
    // document, read only within this call.
    thread_local std::string path;
    thread_local std::vector<qzfm::ParamView> params;
    path.assign(parentPath).append("/").append(fieldName);
    if (qzfm::paramViews(adapter, path, params) != 0) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmFieldCfgReader::read_field_attr, read path %s attr group failed!",
            path.c_str());
        return kFailureMinusOne;
    }
    return qzfm::readFieldAttributes(params, fieldName, *prop, defaults);
}

long qzfm::readFieldAttributes(const std::vector<qzfm::ParamView>& params,
                               std::string_view fieldName, QZFMAlarmFieldProp& prop,
                               kORTfm::ExtDefaultSet& defaults) {
    // Nothing of a field is copied but what the record keeps.
    const AttrMap attrs(params);
    try {
        qzfm::FieldValues values;
        readInto<true>(attrs, fieldName, prop, values, &defaults);
    } catch (...) {
        return attributesFailed();
    }
    return kSuccessZero;
}

long qzfm::readFieldRecord(const std::vector<ParamView>& params, std::string_view fieldName,
                           const RecordReuse& reuse, size_t position, RecordPtr& record,
                           kORTfm::ExtDefaultSet& defaults) {
    const AttrMap attrs(params);
    try {
        // The first reading traces as a fill would; any other is quiet.
        bool first = true;
        qzfm::FieldValues values;
        QZFMAlarmFieldProp* held =
            reuse.find(fieldName, position, [&](const QZFMAlarmFieldProp& candidate) {
                RecordMatch match(candidate);
                if (first)
                    readInto<true>(attrs, fieldName, match, values, nullptr);
                else
                    readInto<false>(attrs, fieldName, match, values, nullptr);
                first = false;
                return match.matches();
            });
        if (held != nullptr) {
            readExtDefault(attrs, values, false, &defaults);
            record = RecordPtr(held, RecordDeleter{false});
            return kSuccessZero;
        }
        RecordPtr made(new QZFMAlarmFieldProp());
        if (first)
            readInto<true>(attrs, fieldName, *made, values, &defaults);
        else
            readInto<false>(attrs, fieldName, *made, values, &defaults);
        record = std::move(made);
    } catch (...) {
        return attributesFailed();
    }
    return kSuccessZero;
}

long qzfm::definitionNumber(std::string_view text, bool* beyond) {
    size_t pos = 0;
    while (pos < text.size() && isLeadingSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate the magnitude, stopping once it is past any 32-bit value so it cannot overflow.
    const int64_t limit = static_cast<int64_t>(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        if (magnitude <= limit) magnitude = magnitude * 10 + (text[pos] - '0');
    }
    if (beyond != nullptr) *beyond = magnitude > (negative ? limit : limit - 1);
    if (negative) return magnitude >= limit ? INT32_MIN : -static_cast<long>(magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<long>(magnitude);
}

std::string_view qzfm::fieldAttributeName(AttrId attribute) { return kAttrNames[attribute]; }

AttrId qzfm::fieldAttributeOf(std::string_view name) {
    const int id = AttrMap::idOf(name);
    return id < 0 ? ATTR_COUNT : static_cast<AttrId>(id);
}

void qzfm::readFieldValues(const std::vector<qzfm::ParamView>& params, std::string_view fieldName,
                           FieldValues& values) {
    const AttrMap attrs(params);
    for (int a = 0; a < ATTR_COUNT; ++a) values.given[a] = attrs.position(static_cast<AttrId>(a));
    values.dbName = attrOr(attrs, ATTR_DB_NAME, fieldName);
    readSlotAndTypes(attrs, false, values);
    readLengths(attrs, false, values);
}

long QZFMAlarmFieldCfgReader::read_extend_field_count(kORTcommon::ConfigAdapter* adapter,
                                                      long& intGroupCount, long& strGroupCount,
                                                      std::vector<long>& intCounts,
                                                      std::vector<long>& strCounts) {
    std::string intGroupText;
    std::string strGroupText;
    std::vector<kORTcommon::PARAMPAIR> intGroups;
    std::vector<kORTcommon::PARAMPAIR> strGroups;
    if (!readGroupCount(adapter, INT_EXT_COUNT_PATH, intGroupText) ||
        !readGroupCount(adapter, STR_EXT_COUNT_PATH, strGroupText) ||
        !readGroupDefine(adapter, INT_EXT_GROUP_PATH, intGroups) ||
        !readGroupDefine(adapter, STR_EXT_GROUP_PATH, strGroups))
        return kFailureMinusOne;

    try {
        trimOrTrace(
            intGroupText,
            QZFM_FIXED_TEXT(
                "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim int_ext_group_count  "
                "failed"));
        intGroupCount = toNumber(intGroupText);
        trimOrTrace(strGroupText,
                    QZFM_FIXED_TEXT(
                        "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim str_ext_group_count "
                        "failed"));
        strGroupCount = toNumber(strGroupText);

        // The IntExt side is checked and filled completely before the StrExt side is looked at.
        if (!appendGroupCounts(
                intGroups, intGroupCount,
                QZFM_FIXED_TEXT("QZFMAlarmFieldCfgReader::read_extend_field_count,Trim int_list "
                                "failed"),
                intCounts) ||
            !appendGroupCounts(
                strGroups, strGroupCount,
                QZFM_FIXED_TEXT("QZFMAlarmFieldCfgReader::read_extend_field_count,Trim str_list "
                                "failed"),
                strCounts))
            return kFailureMinusOne;
    } catch (...) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "atoi count failed!");
        return kFailureMinusOne;
    }
    return kSuccessZero;
}

long QZFMAlarmFieldCfgReader::read_concrete_table(kORTcommon::ConfigAdapter* adapter,
                                                  const std::string& parentPath,
                                                  const std::string& tableName,
                                                  std::vector<std::string>& fieldNames) {
    std::vector<kORTcommon::PARAMPAIR> params;
    if (adapter->getAllSysParam(parentPath + "/" + tableName, params) != 0) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR, "read table %s failed!", tableName.c_str());
        return kFailureMinusOne;
    }
    for (kORTcommon::PARAMPAIR& param : params) {
        if (Trim(param.first) != kSuccessZero)
            QZFM_TRACE_FIXED(
                QZFM_LEVEL_ERROR,
                "QZFMAlarmFieldCfgReader::read_extend_field_count,Trim field_list failed");
        fieldNames.push_back(param.first);
    }
    return kSuccessZero;
}
