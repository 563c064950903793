// Fuzz target: the match-key functions of QZFMAlarmDefineUtil on arbitrary alarm records.
//
// Every value the functions read is set from the input: the numbers, the names (of any length
// and any bytes) and the strategy selectors. Beyond the sanitizers it checks what the callers
// rely on: a key is at most 1023 bytes and has no space at either end, a failure leaves its
// outputs untouched, the strategy is one the functions know, the match information carries the
// strategy that was used, and the merge key always succeeds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QZFMAlarmDefineUtil.h"
#include "almrecord/AlmRecord.h"

namespace {

const size_t kMaxKey = 1023;

void checkKey(const std::string& key) {
    if (key.size() > kMaxKey) __builtin_trap();
    if (!key.empty() && (key.front() == ' ' || key.back() == ' ')) __builtin_trap();
}

int32_t pickSelector(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? 100000 : in.ConsumeIntegral<int32_t>();
}

long pickStrategy(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            return in.ConsumeIntegralInRange<long>(-1, 11);
        case 1:
            return QZFMAlarmDefineUtil::STRATEGY_FROM_RECORD;
        default:
            return in.ConsumeIntegral<int32_t>();
    }
}

void fillRecord(FuzzedDataProvider& in, kORTfm::AlmRecord_t& record) {
    record.setListId(in.ConsumeIntegral<int32_t>());
    record.setAlarmId(in.ConsumeIntegral<int32_t>());
    record.setPreLogId(in.ConsumeIntegral<int32_t>());
    record.setOccurUtcTime(in.ConsumeIntegral<int32_t>());
    record.setAgentCsn(in.ConsumeIntegral<int32_t>());
    record.setGroupId(in.ConsumeIntegral<int32_t>());
    record.setSpecialAlmStatus(in.ConsumeIntegral<int32_t>());
    record.setClearMatchStrategy(in.ConsumeIntegral<signed char>());
    record.strategySelector = pickSelector(in);
    record.strategyFlag = in.ConsumeIntegralInRange<int32_t>(-1, 1);
    record.matchInfoNumber = in.ConsumeIntegral<int32_t>();
    record.setMoDn(in.ConsumeRandomLengthString(2048));
    record.setLocation(in.ConsumeRandomLengthString(2048));
    kORTfm::NEInfo_t ne;
    ne.neDn = in.ConsumeRemainingBytesAsString();
    record.setNE(ne);
}

bool known(long strategy) {
    return strategy == 0 || strategy == 10 || (strategy >= 1 && strategy <= 8);
}
bool hasLayout(long strategy) { return strategy >= 1 && strategy <= 8; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    alarmdef_fuzz::quietTrace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const long strategy = pickStrategy(in);
    kORTfm::AlmRecord_t record;
    fillRecord(in, record);

    const long own = QZFMAlarmDefineUtil::GetAlarmMatchStrategy(record);
    if (!known(own)) __builtin_trap();
    const long used = strategy == QZFMAlarmDefineUtil::STRATEGY_FROM_RECORD ? own : strategy;
    if (QZFMAlarmDefineUtil::IsTekoIpStrategy(strategy) != (strategy == 7 || strategy == 8))
        __builtin_trap();

    const std::string sentinel = "untouched";
    std::string key = sentinel;
    const long keyRc = QZFMAlarmDefineUtil::GetAlmMatchKeyByStrategy(record, key, strategy);
    if (keyRc != (hasLayout(used) ? 33000 : 33002)) __builtin_trap();
    if (keyRc == 33000)
        checkKey(key);
    else if (key != sentinel)
        __builtin_trap();

    std::string infoKey = sentinel, info = sentinel;
    const long infoRc = QZFMAlarmDefineUtil::CreateAlmMatchInfo(record, infoKey, info);
    if (infoRc != (hasLayout(own) ? 33000 : 33002)) __builtin_trap();
    if (infoRc == 33000) {
        checkKey(infoKey);
        // The information text ends with the strategy it was made under.
        const std::string tail = ";" + std::to_string(own);
        if (info.size() < tail.size() || info.compare(info.size() - tail.size(), tail.size(), tail))
            __builtin_trap();
    } else if (info != sentinel || infoKey != sentinel) {
        __builtin_trap();
    }

    kORTfm::FaultMatchInfo_t match;
    match.matchKey = sentinel;
    match.matchStrategy = -7;
    const long byRc = QZFMAlarmDefineUtil::CreateAlmMatchInfoByStrategy(record, match, strategy);
    if (byRc != keyRc) __builtin_trap();
    if (byRc == 33000) {
        if (match.matchKey != key || match.matchStrategy != used ||
            match.alarmId != record.getAlarmId() || match.matchInfoNumber != record.matchInfoNumber)
            __builtin_trap();
    } else if (match.matchKey != sentinel || match.matchStrategy != -7) {
        __builtin_trap();
    }

    std::string merge;
    if (QZFMAlarmDefineUtil::CreatetMergeMatchInfo(record, merge) != 33000) __builtin_trap();
    return 0;
}
