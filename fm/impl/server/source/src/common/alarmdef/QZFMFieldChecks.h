// The checks every field definition passes, whether it comes from the main file or from a module
// file: its name list is read and free of repeats, its attributes are read, its type is known and
// an Integer field is 1, 2 or 4 bytes wide. The two paths report the same findings in their own
// words, which operators' log filters know, so each names its wording; each finding also goes
// to the build's qzfm::Findings. Internal (not installed); no state.
#ifndef QZFM_ALARMDEF_QZFMFIELDCHECKS_H
#define QZFM_ALARMDEF_QZFMFIELDCHECKS_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QZFMAdapterViews.h"
#include "QZFMRecordReuse.h"

namespace kORTfm {
class ExtDefaultSet;
}
namespace qzfm {
class Findings;
}
struct QZFMAlarmFieldProp;

namespace qzfm {

// How one path words its findings: the reader it names when a read fails, and the prefix of
// its verification errors.
struct Wording {
    const char* reader;
    const char* verifyPrefix;
};

extern const Wording kMainFile;
extern const Wording kModuleFile;

// The field definitions of a file in document order, each its name and node: views of the
// file, valid while its adapter holds it.
typedef ChildNodes FieldNodes;

// True when a name occurs twice (compared as bytes).
bool hasRepeat(const std::vector<std::string>& names);
bool hasRepeat(const FieldNodes& fields);

// For a field list with repeats (already traced): each later occurrence of a name is a
// finding. Collecting, they are removed from `fields` so that the build goes on with the
// first of each name (the one a lookup by name finds), and true is returned; stopping at the
// first, false.
bool rejectRepeats(FieldNodes& fields, qzfm::Findings& findings);

// Appends the field definitions of the file to `fields`; false (traced, and a finding) when
// they cannot be read.
bool readFieldNodes(kORTcommon::ConfigAdapter* file, const Wording& wording, FieldNodes& fields,
                    qzfm::Findings& findings);
// The field names of the file, appended to `names`, outside a build (traced, no finding).
bool readFieldNames(kORTcommon::ConfigAdapter* file, const Wording& wording,
                    std::vector<std::string>& names);

// The record of the field `field` of `file`, its extension default added to `defaults`; null
// (traced, and a finding) when it cannot be read or fails a check. With `reuse` (a reload), a
// record the process holds when one has every value the field gives (RecordReuse::find, with
// `position`). std::bad_alloc passes to the caller.
RecordPtr readCheckedField(kORTcommon::ConfigAdapter* file, const NodeView& field,
                           kORTfm::ExtDefaultSet& defaults, const Wording& wording,
                           qzfm::Findings& findings, const RecordReuse* reuse = nullptr,
                           size_t position = RecordReuse::kNoPosition);

// The adapter path of the field `name`.
std::string fieldPath(std::string_view name);

}  // namespace qzfm

#endif
