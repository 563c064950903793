// The checks every field definition passes, whether it comes from the main file or from a module
// file: its name list is read and free of repeats, its attributes are read, its type is known and
// an Integer field is 1, 2 or 4 bytes wide. The two paths report the same findings in their own
// words, which operators' log filters know, so each names its wording; each finding also goes
// to the build's qzfm::Findings. Internal (not installed); no state.
#ifndef QZFM_ALARMDEF_QZFMFIELDCHECKS_H
#define QZFM_ALARMDEF_QZFMFIELDCHECKS_H

#include <memory>
#include <string>
#include <vector>

namespace kORTcommon {
class ConfigAdapter;
}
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

// True when a name occurs twice (compared as bytes).
bool hasRepeat(const std::vector<std::string>& names);

// For a name list with repeats (already traced): each later occurrence of a name is a
// finding. Collecting, they are removed from `names` so that the build goes on with the first
// of each name, and true is returned; stopping at the first, false.
bool rejectRepeats(std::vector<std::string>& names, qzfm::Findings& findings);

// Appends the field names of the file's field definitions to `names`; false (traced, and a
// finding) when they cannot be read.
bool readFieldNames(kORTcommon::ConfigAdapter* file, const Wording& wording,
                    std::vector<std::string>& names, qzfm::Findings& findings);
// The same outside a build (traced, no finding).
bool readFieldNames(kORTcommon::ConfigAdapter* file, const Wording& wording,
                    std::vector<std::string>& names);

// The record of the field `name`, its extension default added to `defaults`; null (traced, and
// a finding) when it cannot be read or fails a check. std::bad_alloc passes to the caller.
std::unique_ptr<QZFMAlarmFieldProp> readCheckedField(kORTcommon::ConfigAdapter* file,
                                                     const std::string& name,
                                                     kORTfm::ExtDefaultSet& defaults,
                                                     const Wording& wording,
                                                     qzfm::Findings& findings);

// The adapter path of the field `name`.
std::string fieldPath(const std::string& name);

}  // namespace qzfm

#endif
