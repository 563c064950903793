#include "QZFMAdapterViews.h"

#include <deque>

#include "config/ConfigAdapter.h"

namespace qzfm {

namespace {

// The copies of a list made without views: the parent path first, then the child names.
typedef std::deque<std::string> Copies;

// Each thread's copied parameters: a build reads one field at a time, so the list reuses its
// buffers from field to field.
int copiedParams(kORTcommon::ConfigAdapter* adapter, const std::string& path,
                 std::vector<ParamView>& params) {
    thread_local std::vector<kORTcommon::PARAMPAIR> copied;
    copied.clear();
    params.clear();
    if (adapter->getAllSysParam(path, copied) != 0) return -1;
    params.reserve(copied.size());
    for (const kORTcommon::PARAMPAIR& param : copied)
        params.emplace_back(param.first, param.second);
    return 0;
}

}  // namespace

int childNodes(kORTcommon::ConfigAdapter* adapter, const std::string& path, ChildNodes& nodes) {
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr && env->offersViews()) {
        // A build's lists start empty: they take the platform's list as it is, without a copy.
        if (nodes.empty()) {
            if (env->childNodeViews(*adapter, path, nodes) == 0) return 0;
            nodes.clear();
            return -1;
        }
        std::vector<NodeView> children;
        if (env->childNodeViews(*adapter, path, children) != 0) return -1;
        nodes.insert(nodes.end(), children.begin(), children.end());
        return 0;
    }
    std::vector<std::string> names;
    if (adapter->getSysParamGroups(path, names) != 0) return -1;
    auto copies = std::make_shared<Copies>();
    copies->push_back(path);
    const std::string* parent = &copies->front();
    nodes.reserve(nodes.size() + names.size());
    for (std::string& name : names) {
        copies->push_back(std::move(name));
        nodes.push_back(NodeView{copies->back(), parent});
    }
    // A list that already held copies of another parent keeps them too.
    if (nodes.copies != nullptr) {
        auto both =
            std::make_shared<std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>>(
                nodes.copies, copies);
        nodes.copies = both;
    } else {
        nodes.copies = copies;
    }
    return 0;
}

int paramViews(kORTcommon::ConfigAdapter* adapter, const std::string& path,
               std::vector<ParamView>& params) {
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr && env->offersViews()) return env->paramViews(*adapter, path, params);
    return copiedParams(adapter, path, params);
}

int paramViews(kORTcommon::ConfigAdapter* adapter, const NodeView& node,
               std::vector<ParamView>& params) {
    QZFMPlatformEnv* env = QZFMPlatformEnv::installed();
    if (env != nullptr && env->offersViews()) return env->paramViews(*adapter, node, params);
    const std::string& parent = *static_cast<const std::string*>(node.node);
    std::string path;
    path.reserve(parent.size() + 1 + node.name.size());
    path.append(parent).append(1, '/').append(node.name);
    return copiedParams(adapter, path, params);
}

}  // namespace qzfm
