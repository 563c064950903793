// How the library reads a definition file's nodes and parameters as views: from the installed
// platform interface when it offers them (QZFMPlatformEnv: the parsed document in place,
// nothing copied), otherwise copied out through the configuration adapter's own
// getSysParamGroups and getAllSysParam, a child then read by its path (the first child of its
// name, which is the one a lookup by name finds). Internal (not installed); no state beyond
// each thread's copied parameters.
#ifndef QZFM_ALARMDEF_QZFMADAPTERVIEWS_H
#define QZFM_ALARMDEF_QZFMADAPTERVIEWS_H

#include <memory>
#include <string>
#include <vector>

#include "QZFMPlatformEnv.h"

namespace kORTcommon {
class ConfigAdapter;
}

namespace qzfm {

typedef QZFMPlatformEnv::NodeView NodeView;
typedef QZFMPlatformEnv::ParamView ParamView;

// The child nodes of a node in document order. The views point into the adapter's document,
// or into the copies this list keeps (shared by the lists made from it), valid while both the
// adapter holds the file and a list holding the copies lives.
class ChildNodes : public std::vector<NodeView> {
  public:
    std::shared_ptr<const void> copies;
};

// Appends the child nodes of `path` to `nodes`. 0, or non-zero when the node cannot be read
// (nothing appended); std::bad_alloc passes.
int childNodes(kORTcommon::ConfigAdapter* adapter, const std::string& path, ChildNodes& nodes);

// Refills `params` with the parameters of the node at `path`, or of a child that childNodes
// handed out. 0, or non-zero when the node cannot be read. Copied views stay valid until this
// thread's next call.
int paramViews(kORTcommon::ConfigAdapter* adapter, const std::string& path,
               std::vector<ParamView>& params);
int paramViews(kORTcommon::ConfigAdapter* adapter, const NodeView& node,
               std::vector<ParamView>& params);

}  // namespace qzfm

#endif
