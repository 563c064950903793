// kORTfm::AlmRecord_t: the alarm record of the alarm-record library, with its companions
// NEInfo_t (the network element the alarm belongs to) and FaultMatchInfo_t (match information).
//
// Extension parameters are stored by the layout published in the static metadata at the time
// the record is created: a setter outside that layout changes nothing, and a text longer than
// its parameter's maximum length is cut to it. Creating a record takes no lock and writes no
// memory that other threads read. No result codes; only std::bad_alloc passes to the caller.
#ifndef KORT_PLATFORM_ALMRECORD_ALMRECORD_H
#define KORT_PLATFORM_ALMRECORD_ALMRECORD_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "almrecord/QZFMSeqSeqMetadata.h"

namespace kORTfm {

struct NEInfo_t {
    std::string neDn;  // the NE's distinguished name
};

struct FaultMatchInfo_t {
    std::string matchKey;
    int32_t alarmId = 0;
    int32_t preLogId = 0;
    int32_t matchInfoNumber = 0;
    int32_t occurUtcTime = 0;
    int32_t matchStrategy = 0;
};

class AlmRecord_t {
  public:
    static QZFMIntSeqSeqMetadata intExtMetadata;
    static QZFMStrSeqSeqMetadata strExtMetadata;

    AlmRecord_t();

    int32_t getListId() const { return m_listId; }
    int32_t getAlarmId() const { return m_alarmId; }
    int32_t getPreLogId() const { return m_preLogId; }
    int32_t getOccurUtcTime() const { return m_occurUtcTime; }
    int32_t getAgentCsn() const { return m_agentCsn; }
    int32_t getGroupId() const { return m_groupId; }
    int32_t getSpecialAlmStatus() const { return m_specialAlmStatus; }
    signed char getClearMatchStrategy() const { return m_clearMatchStrategy; }
    std::string getMoDn() const { return m_moDn; }
    std::string getLocation() const { return m_location; }
    NEInfo_t getNE() const { return m_ne; }

    void setListId(int32_t v) { m_listId = v; }
    void setAlarmId(int32_t v) { m_alarmId = v; }
    void setPreLogId(int32_t v) { m_preLogId = v; }
    void setOccurUtcTime(int32_t v) { m_occurUtcTime = v; }
    void setAgentCsn(int32_t v) { m_agentCsn = v; }
    void setGroupId(int32_t v) { m_groupId = v; }
    void setSpecialAlmStatus(int32_t v) { m_specialAlmStatus = v; }
    void setClearMatchStrategy(signed char v) { m_clearMatchStrategy = v; }
    void setMoDn(const std::string& v) { m_moDn = v; }
    void setLocation(const std::string& v) { m_location = v; }
    void setNE(const NEInfo_t& v) { m_ne = v; }

    // Extension parameters. Out-of-layout slots are ignored by the setters; the getters give
    // 0 or the empty text there.
    void setIntExtParam(int group, int index, long value);
    void setStrExtParam(int group, int index, const char* value);
    long getIntExtParam(int group, int index) const;
    std::string getStrExtParam(int group, int index) const;
    // The layouts the record was created with (never null), the serial of their publication
    // (QZFMSeqSeqMetadataBase::currentSerial() at the time) and the tag it was published with.
    const std::shared_ptr<const ExtLayout>& intLayout() const { return *m_intLayout; }
    const std::shared_ptr<const ExtLayout>& strLayout() const { return *m_strLayout; }
    uint64_t layoutSerial() const { return m_layoutSerial; }
    const void* layoutTag() const { return m_layoutTag; }

    // Read directly by the match-key functions.
    int32_t strategySelector = 0;
    int32_t strategyFlag = 0;
    int32_t matchInfoNumber = 0;

  private:
    int32_t m_listId = 0;
    int32_t m_alarmId = 0;
    int32_t m_preLogId = 0;
    int32_t m_occurUtcTime = 0;
    int32_t m_agentCsn = 0;
    int32_t m_groupId = 0;
    int32_t m_specialAlmStatus = 0;
    signed char m_clearMatchStrategy = 0;
    std::string m_moDn;
    std::string m_location;
    NEInfo_t m_ne;

    QZFMSeqSeqMetadataBase::LayoutRef m_intLayout;
    QZFMSeqSeqMetadataBase::LayoutRef m_strLayout;  // also for the maximum text lengths
    const void* m_layoutTag;
    uint64_t m_layoutSerial;
    std::vector<std::vector<long>> m_intExt;
    std::vector<std::vector<std::string>> m_strExt;
};

}  // namespace kORTfm

#endif
