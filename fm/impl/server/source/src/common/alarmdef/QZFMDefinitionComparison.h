// QZFMDefinitionComparison: what a reload from one definition directory to another would do,
// without a running service: the same build and the same compatibility check as
// QZFMAlarmDefineModule::reload, on two installation roots. For the operator's tool, to run
// before a definition change ships. Publishes nothing; stateless, any thread.
#ifndef QZFM_ALARMDEF_QZFMDEFINITIONCOMPARISON_H
#define QZFM_ALARMDEF_QZFMDEFINITIONCOMPARISON_H

#include <cstdint>
#include <string>
#include <vector>

#include "QZFMExport.h"
#include "QZFMReloadReport.h"

class QZFM_EXPORT QZFMDefinitionComparison {
  public:
    // Builds the sets under $fromRoot/common/alarm/conf and $toRoot/common/alarm/conf (with the
    // traces of a start-up) and compares them as a reload from the first to the second would.
    // 33000 when the second may replace the first, 33002 when not (either set invalid
    // included); the report holds the fields added, removed and changed, the reasons, and the
    // content hash of the second set; `fromHash` gets the first set's. The retained counts and
    // the time stay 0. std::bad_alloc passes to the caller.
    static long compare(const std::string& fromRoot, const std::string& toRoot,
                        QZFMReloadReport& report, uint64_t& fromHash);

    // The same, deciding with what a running process remembers besides the first set: the
    // fields it made live since its start-up (a slot a removed field held stays that field's)
    // and the largest size of each group. `liveHistory` is the document
    // QZFMAlarmDefineModule::liveSlotHistory() of a process that runs the definitions under
    // $fromRoot; the verdict is then the one that process's reload() gives. -1 when the
    // document cannot be used: not such a document, or of a process that runs other
    // definitions (another content hash, or fields or groups the first set contradicts); the
    // one reason in the report says why, and nothing is compared.
    static long compare(const std::string& fromRoot, const std::string& toRoot,
                        const std::string& liveHistory, QZFMReloadReport& report,
                        uint64_t& fromHash);

    // The tables the main file under $root/common/alarm/conf defines, in its order; false when
    // the file cannot be read or defines none.
    static bool tableNames(const std::string& root, std::vector<std::string>& tables);

    QZFMDefinitionComparison() = delete;
};

#endif
