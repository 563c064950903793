// Fuzz target: QZFMAlarmDefineUtil::getAlmNewKey on arbitrary names, keys and strategies.
//
// Besides the sanitizers it checks the result against a direct reading of the rule: the key's
// field at the strategy's position (fields are separated by ";", counted from 1) must begin
// with the old name, and the new key is then the old key with that occurrence replaced by the
// new name, everything else unchanged. Any other outcome is 33002, with the new key empty, or
// untouched for a strategy that has no key layout.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QZFMAlarmDefineUtil.h"

namespace {

struct Choice {
    bool neName;   // the key holds the NE's name, not the managed object's
    int position;  // field number, from 1
};

bool choose(long strategy, Choice& choice) {
    switch (strategy) {
        case 1:
            choice = {true, 3};
            return true;
        case 2:
        case 3:
            choice = {false, 2};
            return true;
        case 4:
        case 6:
        case 7:
        case 8:
            choice = {false, 4};
            return true;
        case 5:
            choice = {true, 4};
            return true;
        default:
            return false;
    }
}

// Offset of field `position` in `key`, or npos when the key has fewer fields.
std::string::size_type fieldStart(const std::string& key, int position) {
    std::string::size_type start = 0;
    for (int field = 1; field < position; ++field) {
        const std::string::size_type sep = key.find(';', start);
        if (sep == std::string::npos) return std::string::npos;
        start = sep + 1;
    }
    return start;
}

long pickStrategy(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return in.ConsumeIntegralInRange<long>(-1, 11);
        case 1:
            return -99999;
        default:
            return in.ConsumeIntegral<int32_t>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    alarmdef_fuzz::quietTrace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const long strategy = pickStrategy(in);
    const std::string oldFdn = in.ConsumeRandomLengthString(256);
    const std::string oldNeFdn = in.ConsumeRandomLengthString(256);
    const std::string newFdn = in.ConsumeRandomLengthString(256);
    const std::string newNeFdn = in.ConsumeRandomLengthString(256);
    const std::string oldKey = in.ConsumeRemainingBytesAsString();

    const std::string sentinel = "untouched";
    std::string newKey = sentinel;
    const long rc = QZFMAlarmDefineUtil::getAlmNewKey(oldFdn, oldNeFdn, newFdn, newNeFdn, oldKey,
                                                      strategy, newKey);

    Choice choice;
    if (!choose(strategy, choice)) {
        if (rc != 33002 || newKey != sentinel) __builtin_trap();
        return 0;
    }
    const std::string& oldDn = choice.neName ? oldNeFdn : oldFdn;
    const std::string& newDn = choice.neName ? newNeFdn : newFdn;
    const std::string::size_type start = fieldStart(oldKey, choice.position);
    std::string::size_type end = start == std::string::npos ? start : oldKey.find(';', start);
    if (end == std::string::npos) end = oldKey.size();
    const bool rewritable = start != std::string::npos && end - start >= oldDn.size() &&
                            oldKey.compare(start, oldDn.size(), oldDn) == 0;
    if (!rewritable) {
        if (rc != 33002 || !newKey.empty()) __builtin_trap();
        return 0;
    }
    const std::string expected =
        oldKey.substr(0, start) + newDn + oldKey.substr(start + oldDn.size());
    if (rc != 33000 || newKey != expected) __builtin_trap();
    return 0;
}
