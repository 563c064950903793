// The result codes of the library, named once for its sources (not installed).
//
// Two conventions meet in the library, each kept where its callers expect it:
// - 33000 success, 33002 failure: module start-up, the factory's reading steps, the match-key
//   helpers, the connection guard, and every call into the fault database, which answers the
//   same way. QZFMAlarmDefineUtil::RESULT_SUCCESS and RESULT_FAILURE are their public names.
// - 0 success, -1 failure: the configuration readers and the alarm table maintenance's
//   operations. Inside the table maintenance every step answers a qzfm::SchemaStatus
//   (QZFMSchemaStatus.h), which each operation turns into its code in one place.
// Operations that make an object (a field manager, a field log) give null on failure instead.
// Each class's header says which convention its functions use and what they let through.
// Every name carries its value, so that one convention's success cannot be written where the
// other's is meant (0 is no success in the first, and 33000 none in the second).
#ifndef QZFM_ALARMDEF_QZFMRESULTCODES_H
#define QZFM_ALARMDEF_QZFMRESULTCODES_H

#include "QZFMAlarmDefineUtil.h"

namespace qzfm {

constexpr int kSuccess33000 = QZFMAlarmDefineUtil::RESULT_SUCCESS;
constexpr int kFailure33002 = QZFMAlarmDefineUtil::RESULT_FAILURE;
constexpr int kSuccessZero = 0;
constexpr int kFailureMinusOne = -1;

}  // namespace qzfm

#endif
