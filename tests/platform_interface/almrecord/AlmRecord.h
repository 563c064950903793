// The alarm record and its companions: the extension metadata the library publishes, the
// setters the defaults are written with, the getters and values the match keys read.
#ifndef ALARMDEF_PLATFORM_INTERFACE_ALMRECORD_ALMRECORD_H
#define ALARMDEF_PLATFORM_INTERFACE_ALMRECORD_ALMRECORD_H

#include <cstdint>
#include <string>

namespace kORTfm {

class QZFMIntSeqSeqMetadata {
  public:
    void init(unsigned groupCount, unsigned* paramCounts);
};

class QZFMStrSeqSeqMetadata {
  public:
    void init(unsigned groupCount, unsigned* paramCounts, unsigned** maxLengths);
};

struct NEInfo_t {
    std::string neDn;
};

struct FaultMatchInfo_t {
    std::string matchKey;
    int32_t alarmId;
    int32_t preLogId;
    int32_t matchInfoNumber;
    int32_t occurUtcTime;
    int32_t matchStrategy;
};

class AlmRecord_t {
  public:
    static QZFMIntSeqSeqMetadata intExtMetadata;
    static QZFMStrSeqSeqMetadata strExtMetadata;

    void setIntExtParam(int group, int index, long value);
    void setStrExtParam(int group, int index, const char* value);

    int32_t getListId() const;
    int32_t getAlarmId() const;
    int32_t getPreLogId() const;
    int32_t getOccurUtcTime() const;
    int32_t getAgentCsn() const;
    int32_t getGroupId() const;
    int32_t getSpecialAlmStatus() const;
    signed char getClearMatchStrategy() const;
    std::string getMoDn() const;
    std::string getLocation() const;
    NEInfo_t getNE() const;

    int32_t strategySelector;
    int32_t strategyFlag;
    int32_t matchInfoNumber;
};

}  // namespace kORTfm

#endif
