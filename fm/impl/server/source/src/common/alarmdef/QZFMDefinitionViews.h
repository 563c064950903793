// The definition reader's steps on views of a file: the child nodes of a node, and the field
// record made from a field's parameters. QZFMAlarmFieldCfgReader's read_all_node and
// read_field_attr are these behind a copy of the names and a lookup by path; the builds walk
// the fields in document order and hand each one's parameters over, so that nothing is
// looked up or copied twice. The linter of `alarmdef check` reads fields through the same
// steps (readFieldValues, the attribute names, the number conversion), so that it sees every
// value as the library takes it; those are exported for it. Defined in the reader's source;
// no state. Internal (not installed).
#ifndef QZFM_ALARMDEF_QZFMDEFINITIONVIEWS_H
#define QZFM_ALARMDEF_QZFMDEFINITIONVIEWS_H

#include <string>
#include <string_view>
#include <vector>

#include "QZFMAdapterViews.h"
#include "QZFMExport.h"
#include "QZFMRecordReuse.h"

struct QZFMAlarmFieldProp;
namespace kORTfm {
class ExtDefaultSet;
}

namespace qzfm {

// The attributes of a field that the reader takes; any other parameter is ignored.
enum AttrId {
    ATTR_DB_NAME,
    ATTR_GROUP,
    ATTR_INDEX,
    ATTR_TYPE,
    ATTR_DB_TYPE,
    ATTR_DEFAULT_VALUE,
    ATTR_LENGTH,
    ATTR_DB_LENGTH,
    ATTR_TITLE,
    ATTR_DESCRIPTION,
    ATTR_IS_DB_INDEX,
    ATTR_IS_DB_UNIQUE,
    ATTR_IS_DB_NULL_ALLOWED,
    ATTR_IS_PERSISTENT,
    ATTR_IDMAP,
    ATTR_COUNT
};

QZFM_EXPORT std::string_view fieldAttributeName(AttrId attribute);
// The attribute of that exact name (letter case counts), or ATTR_COUNT.
QZFM_EXPORT AttrId fieldAttributeOf(std::string_view name);

// A number of a definition file as the library reads it: leading white space skipped, an
// optional sign, then the digits up to the first other character; no digits give 0. Every
// such number is 32-bit, so a value beyond that range is held at its nearest end (`beyond`,
// when given, says so) instead of wrapping into a group, index, length or count nobody wrote.
QZFM_EXPORT long definitionNumber(std::string_view text, bool* beyond = nullptr);

// What the reader takes from a field's parameters for its slot, types and lengths, with its
// fallbacks (dbName to the name, dbType to type, dbLength to length; blanks trimmed), and
// which parameter gave each attribute (the first of its name).
struct FieldValues {
    long given[ATTR_COUNT];  // position in the parameters, -1 when absent
    std::string_view dbName;
    std::string_view typeWord;    // trimmed
    std::string_view dbTypeWord;  // trimmed
    long type = 0;                // QZFMAlarmFieldProp::TYPE_...
    long dbType = 0;
    long group = 0;
    long index = 0;
    long length = 0;
    long dbLength = 0;
};

// The values of the field `fieldName` from `params`, as readFieldAttributes takes them,
// without tracing; views into `params` and `fieldName`.
QZFM_EXPORT void readFieldValues(const std::vector<ParamView>& params, std::string_view fieldName,
                                 FieldValues& values);

// The child nodes of `path` in document order, as read_all_node lists them. 0, or -1 (traced
// as read_all_node's failure) when the node is not there; std::bad_alloc passes.
long readChildNodes(kORTcommon::ConfigAdapter* adapter, const std::string& path, ChildNodes& nodes);

// Fills `prop` (named `fieldName`) from `params` and adds the default value of an extension
// field to `defaults`. 0, or -1 (traced) when an attribute cannot be taken (std::bad_alloc
// included); `prop` and `defaults` are the caller's.
long readFieldAttributes(const std::vector<ParamView>& params, std::string_view fieldName,
                         QZFMAlarmFieldProp& prop, kORTfm::ExtDefaultSet& defaults);

// The same for a reload's build: `record` becomes the record of `reuse` that holds every value
// the parameters give (found as RecordReuse::find says, with `position`), else a new one;
// the traces and the default added are those of readFieldAttributes. 0, or -1 (traced).
long readFieldRecord(const std::vector<ParamView>& params, std::string_view fieldName,
                     const RecordReuse& reuse, size_t position, RecordPtr& record,
                     kORTfm::ExtDefaultSet& defaults);

}  // namespace qzfm

#endif
