#include "QZFMAlarmDefineUtil.h"

#include <ace/OS_NS_stdio.h>

#include <cstring>
#include <vector>

#include "QZFMText.h"
#include "QZFMTrace.h"
#include "almrecord/AlmRecord.h"
#include "almrecord/FMTrim.h"
#include "utils/KortUtils.h"

const std::string QZFMAlarmDefineUtil::KEY_SEPARATOR = ";";

namespace {

// Every key text is formatted into one zeroed buffer of this size on the caller's stack, so
// a key is at most KEY_BUFFER_SIZE - 1 bytes long and formatting allocates nothing.
const size_t KEY_BUFFER_SIZE = 1024;

// Zeroed whole, so that the text is terminated even where no format wrote it.
struct KeyBuffer {
    KeyBuffer() { std::memset(text, 0, sizeof text); }
    char text[KEY_BUFFER_SIZE];
};

// The configured strategy that makes GetAlarmMatchStrategy look only at strategy 5 and the
// agent CSN.
const int32_t STRATEGY_SELECTOR_AGENT = 100000;

// What one field of a match key holds.
enum class KeyPart { AgentCsn, NeDn, MoDn, AlarmId, Location, GroupId };

// The layout of the keys of one strategy: the digit that opens the key, then its parts, each
// after a separator. Formatting and rewriting both follow these layouts.
struct KeyLayout {
    int digit;
    size_t partCount;
    KeyPart parts[4];
};

// Indexed by strategy - 1. Strategy 7 shares the layout of 4, strategy digit included, so that
// its keys match the keys stored under 4.
const KeyLayout KEY_LAYOUTS[] = {
    {1, 2, {KeyPart::AgentCsn, KeyPart::NeDn}},
    {2, 2, {KeyPart::MoDn, KeyPart::AlarmId}},
    {3, 3, {KeyPart::MoDn, KeyPart::AlarmId, KeyPart::Location}},
    {4, 4, {KeyPart::GroupId, KeyPart::AlarmId, KeyPart::MoDn, KeyPart::Location}},
    {5, 4, {KeyPart::GroupId, KeyPart::AlarmId, KeyPart::NeDn, KeyPart::AgentCsn}},
    {6, 4, {KeyPart::GroupId, KeyPart::AlarmId, KeyPart::MoDn, KeyPart::AgentCsn}},
    {4, 4, {KeyPart::GroupId, KeyPart::AlarmId, KeyPart::MoDn, KeyPart::Location}},
    {8, 3, {KeyPart::GroupId, KeyPart::AlarmId, KeyPart::MoDn}},
};

bool hasKeyLayout(long strategy) { return strategy >= 1 && strategy <= 8; }

const KeyLayout& keyLayoutOf(long strategy) { return KEY_LAYOUTS[strategy - 1]; }

// Appends texts to a KeyBuffer as one snprintf of the whole key would: what does not fit is
// cut, and the text stays terminated.
class KeyWriter {
  public:
    explicit KeyWriter(KeyBuffer& buffer) : m_buffer(buffer) {}

    void put(const char* text) {
        while (*text != '\0' && m_used + 1 < sizeof m_buffer.text)
            m_buffer.text[m_used++] = *text++;
    }
    void put(int32_t value) {
        char digits[16];
        ACE_OS::snprintf(digits, sizeof digits, "%d", value);
        put(digits);
    }

  private:
    KeyBuffer& m_buffer;  // zeroed whole, so the text is terminated wherever it ends
    size_t m_used = 0;
};

void putPart(const kORTfm::AlmRecord_t& record, KeyPart part, KeyWriter& writer) {
    switch (part) {
        case KeyPart::AgentCsn:
            return writer.put(record.getAgentCsn());
        case KeyPart::NeDn:
            return writer.put(record.getNE().neDn.c_str());
        case KeyPart::MoDn:
            return writer.put(record.getMoDn().c_str());
        case KeyPart::AlarmId:
            return writer.put(record.getAlarmId());
        case KeyPart::Location:
            return writer.put(record.getLocation().c_str());
        case KeyPart::GroupId:
            return writer.put(record.getGroupId());
    }
}

// Formats the key of `record` under `strategy` (one of 1 to 8) into `buffer`.
void formatMatchKey(const kORTfm::AlmRecord_t& record, long strategy, KeyBuffer& buffer) {
    const KeyLayout& layout = keyLayoutOf(strategy);
    const char* sep = QZFMAlarmDefineUtil::KEY_SEPARATOR.c_str();
    KeyWriter writer(buffer);
    writer.put(static_cast<int32_t>(layout.digit));
    for (size_t i = 0; i < layout.partCount; ++i) {
        writer.put(sep);
        putPart(record, layout.parts[i], writer);
    }
}

// Sets `key` to the formatted text and trims spaces from its ends, reusing the capacity of
// `key`. The buffer is zeroed first and snprintf always terminates it, so strlen is bounded.
void assignTrimmed(const KeyBuffer& buffer, std::string& key) {
    key.assign(buffer.text, std::strlen(buffer.text));
    kORTfm::FMTrim(key, " ");
}

// Replaces `oldDn` at the start of field `index` (counted from 1) of `oldKey` by `newDn`.
// The result is built aside and `newKey` is written only at the end, after every read of
// the inputs, so a caller may pass the same string as `oldKey` and `newKey`.
long makeNewKey(const std::string& oldKey, const std::string& oldDn, const std::string& newDn,
                int32_t index, std::string& newKey) {
    std::vector<std::string> fields;
    kORTUtils::split(oldKey, QZFMAlarmDefineUtil::KEY_SEPARATOR, fields);
    if (index < 1 || static_cast<size_t>(index) > fields.size()) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "makeNewKey failed! index:%d, oldKey:%s, oldDn:%s, newDn:%s", index,
                         oldKey.c_str(), oldDn.c_str(), newDn.c_str());
        newKey.clear();
        return QZFMAlarmDefineUtil::RESULT_FAILURE;
    }
    std::string& field = fields[index - 1];
    std::string::size_type pos = field.find(oldDn);
    if (pos == std::string::npos) {
        // A key that does not hold the old name is simply not this name's key.
        newKey.clear();
        return QZFMAlarmDefineUtil::RESULT_FAILURE;
    }
    if (pos != 0) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "makeNewKey failed! ipos is not start pos. index:%d, oldKey:%s, oldDn:%s, "
                         "newDn:%s",
                         index, oldKey.c_str(), oldDn.c_str(), newDn.c_str());
        newKey.clear();
        return QZFMAlarmDefineUtil::RESULT_FAILURE;
    }
    field.replace(0, oldDn.size(), newDn);

    const std::string& sep = QZFMAlarmDefineUtil::KEY_SEPARATOR;
    std::string::size_type length = (fields.size() - 1) * sep.size();
    for (const std::string& f : fields) length += f.size();
    std::string result;
    result.reserve(length);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) result += sep;
        result += fields[i];
    }
    newKey.swap(result);
    return QZFMAlarmDefineUtil::RESULT_SUCCESS;
}

}  // namespace

bool QZFMAlarmDefineUtil::IsTekoIpStrategy(long strategy) { return strategy == 7 || strategy == 8; }

long QZFMAlarmDefineUtil::GetAlarmMatchStrategy(const kORTfm::AlmRecord_t& record) {
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the strategy is a number, not a character
    const long configured = record.getClearMatchStrategy();
    if (record.strategySelector == STRATEGY_SELECTOR_AGENT) {
        if (configured == 5) return 5;
        return record.getAgentCsn() != 0 ? 2 : 3;
    }
    if (configured == 1 && record.strategyFlag != 0) return 1;
    switch (configured) {
        case 2:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 10:
            return configured;
        default:
            break;
    }
    if (record.strategyFlag == 0 || configured == 3) return 3;
    QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                     "QZFMAlarmDefineUtil::GetAlarmMatchStrategy: bad strategy %ld from "
                     "ProductCustomizeModuleManager.",
                     configured);
    return 0;
}

long QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(const kORTfm::AlmRecord_t& record,
                                                   std::string& matchKey, long strategy) {
    if (strategy == STRATEGY_FROM_RECORD) strategy = GetAlarmMatchStrategy(record);
    if (!hasKeyLayout(strategy)) {
        // The record's values are read inside the macro, i.e. only when the trace is written.
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmDefineUtil::GetAlmMatchKeyInfo, invalid match strategy:%d, "
                         "nefdn:%s, devcsn:%d, almid:%d, csn:%d",
                         static_cast<int>(strategy), record.getNE().neDn.c_str(),
                         record.getAgentCsn(), record.getAlarmId(), record.getListId());
        return RESULT_FAILURE;
    }
    KeyBuffer buffer;
    formatMatchKey(record, strategy, buffer);
    assignTrimmed(buffer, matchKey);
    return RESULT_SUCCESS;
}

long QZFMAlarmDefineUtil::CreateAlmMatchInfo(const kORTfm::AlmRecord_t& record,
                                             std::string& matchKey, std::string& matchInfo) {
    const long strategy = GetAlarmMatchStrategy(record);
    long result = GetAlmMatchKeyByStrategy(record, matchKey, strategy);
    if (result != RESULT_SUCCESS) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmDefineUtil::CreateAlmMatchInfo,GetAlmMatchKeyInfo fail:%d",
                         static_cast<int>(result));
        return RESULT_FAILURE;
    }
    const char* sep = KEY_SEPARATOR.c_str();
    KeyBuffer buffer;
    ACE_OS::snprintf(buffer.text, sizeof buffer.text, "%d%s%d%s%d%s%d%s%d", record.getListId(), sep,
                     record.getAlarmId(), sep, record.getPreLogId(), sep, record.getOccurUtcTime(),
                     sep, static_cast<int>(strategy));
    matchInfo.assign(buffer.text, std::strlen(buffer.text));
    return RESULT_SUCCESS;
}

long QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(const kORTfm::AlmRecord_t& record,
                                                       kORTfm::FaultMatchInfo_t& info,
                                                       long strategy) {
    if (strategy == STRATEGY_FROM_RECORD) strategy = GetAlarmMatchStrategy(record);
    long result = GetAlmMatchKeyByStrategy(record, info.matchKey, strategy);
    if (result != RESULT_SUCCESS) {
        QZFM_TRACE_FIXED(
            QZFM_LEVEL_ERROR,
            "QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy,GetAlmMatchKeyInfo fail:%d",
            static_cast<int>(result));
        return RESULT_FAILURE;
    }
    info.alarmId = record.getAlarmId();
    info.preLogId = record.getPreLogId();
    info.matchInfoNumber = record.matchInfoNumber;
    info.occurUtcTime = record.getOccurUtcTime();
    // Only 1 to 8 get here, so the value fits.
    info.matchStrategy = static_cast<int32_t>(strategy);
    return RESULT_SUCCESS;
}

long QZFMAlarmDefineUtil::CreatetMergeMatchInfo(const kORTfm::AlmRecord_t& record,
                                                std::string& mergeKey) {
    const char* sep = KEY_SEPARATOR.c_str();
    KeyBuffer buffer;
    ACE_OS::snprintf(buffer.text, sizeof buffer.text, "%s%s%d%s%d%s%s", record.getMoDn().c_str(),
                     sep, record.getGroupId(), sep, record.getAlarmId(), sep,
                     record.getLocation().c_str());
    assignTrimmed(buffer, mergeKey);
    if (record.getSpecialAlmStatus() != 0) {
        mergeKey += KEY_SEPARATOR;
        mergeKey += '1';
    }
    return RESULT_SUCCESS;
}

long QZFMAlarmDefineUtil::getAlmNewKey(const std::string& oldFdn, const std::string& oldNeFdn,
                                       const std::string& newFdn, const std::string& newNeFdn,
                                       const std::string& oldKey, long strategy,
                                       std::string& newKey) {
    if (!hasKeyLayout(strategy)) {
        QZFM_TRACE_FIXED(QZFM_LEVEL_ERROR,
                         "QZFMAlarmDefineUtil::getFdnByStrategy, invalid match strategy:%d, ",
                         static_cast<int>(strategy));
        return RESULT_FAILURE;
    }
    // The key holds one name, the NE's or the managed object's, in the field its layout gives
    // it (counted from 1, the strategy digit being the first).
    const KeyLayout& layout = keyLayoutOf(strategy);
    for (size_t i = 0; i < layout.partCount; ++i) {
        const int32_t field = static_cast<int32_t>(i) + 2;
        if (layout.parts[i] == KeyPart::NeDn)
            return makeNewKey(oldKey, oldNeFdn, newNeFdn, field, newKey);
        if (layout.parts[i] == KeyPart::MoDn)
            return makeNewKey(oldKey, oldFdn, newFdn, field, newKey);
    }
    return RESULT_FAILURE;  // every layout holds a name
}

void QZFMAlarmDefineUtil::ConvertUpper(const std::string& src, std::string& dst) {
    dst.resize(src.size());
    for (std::string::size_type i = 0; i < src.size(); ++i) dst[i] = qzfm::asciiUpper(src[i]);
}
