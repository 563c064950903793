// QZFMAlarmDefineUtil: static helpers of the alarm match keys.
//
// It chooses an alarm record's match strategy, builds its match key, match information and
// merge key, rewrites a stored key when a distinguished name changes, and upper-cases texts
// (the field manager uses that for column names on Oracle). No state: any number of threads
// may call every function at once.
//
// The key functions answer RESULT_SUCCESS (33000) or RESULT_FAILURE (33002), the codes of the
// whole service side of the library; only std::bad_alloc passes to the caller.
#ifndef QZFM_ALARMDEF_QZFMALARMDEFINEUTIL_H
#define QZFM_ALARMDEF_QZFMALARMDEFINEUTIL_H

#include <string>

#include "QZFMExport.h"

namespace kORTfm {
class AlmRecord_t;
struct FaultMatchInfo_t;
}  // namespace kORTfm

class QZFM_EXPORT QZFMAlarmDefineUtil {
  public:
    // Result codes of the match-key functions.
    enum { RESULT_SUCCESS = 33000, RESULT_FAILURE = 33002 };
    // Passed in place of a strategy: use the record's own strategy.
    enum { STRATEGY_FROM_RECORD = -99999 };

    // The key separator ";".
    static const std::string KEY_SEPARATOR;

    static bool IsTekoIpStrategy(long strategy);
    static long GetAlarmMatchStrategy(const kORTfm::AlmRecord_t& record);
    static long GetAlmMatchKeyByStrategy(const kORTfm::AlmRecord_t& record, std::string& matchKey,
                                         long strategy);
    static long CreateAlmMatchInfo(const kORTfm::AlmRecord_t& record, std::string& matchKey,
                                   std::string& matchInfo);
    static long CreateAlmMatchInfoByStrategy(const kORTfm::AlmRecord_t& record,
                                             kORTfm::FaultMatchInfo_t& info, long strategy);
    static long CreatetMergeMatchInfo(const kORTfm::AlmRecord_t& record, std::string& mergeKey);
    static long getAlmNewKey(const std::string& oldFdn, const std::string& oldNeFdn,
                             const std::string& newFdn, const std::string& newNeFdn,
                             const std::string& oldKey, long strategy, std::string& newKey);

    // `dst` becomes `src` with the bytes a to z upper-cased; `dst` may be `src`.
    static void ConvertUpper(const std::string& src, std::string& dst);
};

#endif
