// The definition reader's steps on views of a file: the child nodes of a node, and the field
// record made from a field's parameters. QZFMAlarmFieldCfgReader's read_all_node and
// read_field_attr are these behind a copy of the names and a lookup by path; the builds walk
// the fields in document order and hand each one's parameters over, so that nothing is
// looked up or copied twice. Defined in the reader's source; no state. Internal (not
// installed).
#ifndef QZFM_ALARMDEF_QZFMDEFINITIONVIEWS_H
#define QZFM_ALARMDEF_QZFMDEFINITIONVIEWS_H

#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigAdapter.h"

struct QZFMAlarmFieldProp;
namespace kORTfm {
class ExtDefaultSet;
}

namespace qzfm {

// The child nodes of `path` in document order, as read_all_node lists them. 0, or -1 (traced
// as read_all_node's failure) when the node is not there; std::bad_alloc passes.
long readChildNodes(kORTcommon::ConfigAdapter* adapter, const std::string& path,
                    std::vector<kORTcommon::NODEVIEW>& nodes);

// Fills `prop` (named `fieldName`) from `params` and adds the default value of an extension
// field to `defaults`. 0, or -1 (traced) when an attribute cannot be taken (std::bad_alloc
// included); `prop` and `defaults` are the caller's.
long readFieldAttributes(const std::vector<kORTcommon::PARAMVIEW>& params,
                         std::string_view fieldName, QZFMAlarmFieldProp& prop,
                         kORTfm::ExtDefaultSet& defaults);

}  // namespace qzfm

#endif
