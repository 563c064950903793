// kORTcommon::ConfigAdapter: reads one XML definition file and presents it as named nodes
// with named text parameters.
//
// - A node path is a "/"-joined list of element names; the first must be the root element's
//   name, each further name selects the first child element of that name.
// - The child nodes of a node are all of its child elements, in document order.
// - The parameters of a node are its attributes in document order, then its child elements
//   that have no child element of their own, in document order, with their text content.
// Every operation returns 0 for success, non-zero for failure; a query fills its list or string
// only then. A malformed or unreadable file is a failure, not an exception; only std::bad_alloc
// passes to the caller. The adapter is used by one thread at a time.
#ifndef KORT_PLATFORM_CONFIG_CONFIGADAPTER_H
#define KORT_PLATFORM_CONFIG_CONFIGADAPTER_H

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kORTcommon {

struct LoadFailure;

// One parameter: first its name, then its value.
typedef std::pair<std::string, std::string> PARAMPAIR;
// One parameter as views of the parsed file: first its name, then its value.
typedef std::pair<std::string_view, std::string_view> PARAMVIEW;
// One child node as a view of the parsed file: its name, and the node itself, which only the
// adapter that handed it out reads (getAllSysParamViews), until its next init or its end.
struct NODEVIEW {
    std::string_view name;
    const void* node;
};

class ConfigAdapter {
  public:
    ConfigAdapter();
    ~ConfigAdapter();
    ConfigAdapter(const ConfigAdapter&) = delete;
    ConfigAdapter& operator=(const ConfigAdapter&) = delete;

    // Reads the file. Non-zero (and a level 5 trace saying why) when it cannot be read,
    // is not well-formed XML, is over 64 MiB or names an encoding that cannot be converted.
    // A later init replaces the document; when it fails the adapter is left empty, and every
    // query fails until an init succeeds (as before the first one).
    int init(const std::string& filePath);

    // Names of the child nodes of the node at `path`, in document order.
    int getSysParamGroups(const std::string& path, std::vector<std::string>& names);
    // The same child nodes as views, for readers that take every child in turn: one walk of
    // the children, nothing copied and no index of them by name made.
    int getChildNodeViews(const std::string& path, std::vector<NODEVIEW>& children);
    // All parameters of the node at `path`, in order. The list is refilled in place (a caller
    // that passes the same list again reuses its buffers); std::bad_alloc leaves it empty.
    int getAllSysParam(const std::string& path, std::vector<PARAMPAIR>& params);
    // The same parameters as views into the adapter's document, valid until the next init or
    // the adapter's end; nothing is copied, for readers that look at every parameter once.
    // std::bad_alloc leaves the list empty.
    int getAllSysParamViews(const std::string& path, std::vector<PARAMVIEW>& params);
    // The parameters of a child node that getChildNodeViews of this adapter handed out since
    // its last init, as views; the node is not looked up again.
    int getAllSysParamViews(const NODEVIEW& node, std::vector<PARAMVIEW>& params);
    // The value of the parameter `name` of the node at `path` (the first of that name).
    int getSysParam(const std::string& path, const std::string& name, std::string& value);

    // Where the node at `path` stands in the file (`name` empty), or its parameter `name` (the
    // first of that name), or its parameter number `index` (counted from 0 in parameter order,
    // when `name` is empty and `index` is not negative): the byte offset, in the file's UTF-8
    // text, of the element's '<' or the attribute's name. -1 when there is none.
    long getOffset(const std::string& path, const std::string& name, long index = -1);
    // The offset of the '<' of child element number `index` (from 0) of the node at `path`.
    long getChildOffset(const std::string& path, long index);

  private:
    friend const LoadFailure& loadFailure(const ConfigAdapter& adapter);
    friend class ConfigAdapterDocumentAccess;
    class Document;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<LoadFailure> m_failure;  // why the last init failed
};

}  // namespace kORTcommon

#endif
