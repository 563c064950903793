#include "config/ConfigAdapter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "config/ConfigTrace.h"
#include "config/ToolInterface.h"
#include "config/Utf8FileLoader.h"

namespace kORTcommon {

namespace {

// The parser sees only the UTF-8 text made by Utf8FileLoader, so the declaration's encoding
// no longer applies. Without parse_doctype a DOCTYPE is skipped whole: an internal subset can
// define no entity, and a reference to anything but the five predefined entities or a
// character reference stays as literal text. pugixml never opens another file or a URL.
// parse_ws_pcdata keeps text made only of blanks, so such a value reaches the caller as it is.
const unsigned int kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata;

// 1-based line and column (in characters) of a byte offset of UTF-8 text.
void lineAndColumn(const std::string& text, size_t offset, int* line, int* column) {
    if (offset > text.size()) offset = text.size();
    int l = 1;
    int c = 1;
    for (size_t i = 0; i < offset; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++l;
            c = 1;
        } else if ((byte & 0xC0) != 0x80) {  // continuation bytes belong to the character before
            ++c;
        }
    }
    *line = l;
    *column = c;
}

bool hasChildElement(const pugi::xml_node& node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return true;
    return false;
}

// Character data and CDATA sections, joined in document order, untrimmed, into `text` (whose
// buffer is reused).
void textContentInto(const pugi::xml_node& node, std::string& text) {
    text.clear();
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
}

std::string textContent(const pugi::xml_node& node) {
    std::string text;
    textContentInto(node, text);
    return text;
}

// What one walk of an element's children tells: whether it is a leaf (no child element), and
// its text content's pieces (character data and CDATA sections).
struct LeafText {
    explicit LeafText(const pugi::xml_node& element) {
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            const pugi::xml_node_type type = child.type();
            if (type == pugi::node_element) {
                leaf = false;
                return;
            }
            if (type != pugi::node_pcdata && type != pugi::node_cdata) continue;
            if (firstPiece)
                severalPieces = true;
            else
                firstPiece = child;
        }
    }
    bool leaf = true;
    pugi::xml_node firstPiece;  // null: no text
    bool severalPieces = false;
};

// Calls `onAttribute` for each attribute of `node`, then `onLeaf` for each child element that
// has no child element of its own, with what the walk of its children found: the parameters,
// in their order.
template <typename OnAttribute, typename OnLeaf>
void forEachParam(const pugi::xml_node& node, OnAttribute onAttribute, OnLeaf onLeaf) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) onAttribute(a);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const LeafText text(child);
        if (text.leaf) onLeaf(child, text);
    }
}

// The child elements of one node, in document order, with an index of the first child of each
// name. The children are gathered in one walk; the index is open addressing in one array, so
// that a node with tens of thousands of children is indexed without an allocation per child
// and looked up without chasing pointers.
class ChildIndex {
  public:
    explicit ChildIndex(const pugi::xml_node& parent) {
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                m_children.push_back(Child{std::string_view(child.name()), child});
        size_t capacity = 8;
        while (capacity < 2 * m_children.size()) capacity *= 2;  // at most half full
        m_slots.assign(capacity, kFree);
        m_mask = capacity - 1;
        for (uint32_t c = 0; c < m_children.size(); ++c) {
            const std::string_view name = m_children[c].name;
            size_t i = slotOf(name);
            while (m_slots[i] != kFree && m_children[m_slots[i]].name != name) i = (i + 1) & m_mask;
            if (m_slots[i] == kFree)
                m_slots[i] = c;
            else
                m_repeats = true;  // the first of a name stays
        }
    }

    // The first child element named `name`, or a null node. `*last` is the position of the
    // child found last under this node (-1: none), and becomes that of the one found: the
    // readers ask for the children in document order, so the next one is tried first, and it
    // is the first of its name when no name repeats here.
    pugi::xml_node find(std::string_view name, int64_t* last) const {
        const int64_t next = *last + 1;
        if (!m_repeats && next >= 0 && next < static_cast<int64_t>(m_children.size()) &&
            m_children[next].name == name) {
            *last = next;
            return m_children[next].node;
        }
        for (size_t i = slotOf(name); m_slots[i] != kFree; i = (i + 1) & m_mask) {
            if (m_children[m_slots[i]].name == name) {
                *last = m_slots[i];
                return m_children[m_slots[i]].node;
            }
        }
        return pugi::xml_node();
    }

    pugi::xml_node find(std::string_view name) const {
        int64_t none = -2;  // no guess
        return find(name, &none);
    }

    size_t count() const { return m_children.size(); }
    std::string_view nameAt(size_t position) const { return m_children[position].name; }

  private:
    struct Child {
        std::string_view name;  // a view of the parsed text, valid as long as the document
        pugi::xml_node node;
    };
    static constexpr uint32_t kFree = UINT32_MAX;

    // FNV-1a, inline: element names are short, and the library's general string hash costs
    // more than the rest of indexing a child.
    size_t slotOf(std::string_view name) const {
        uint64_t hash = 14695981039346656037ull;
        for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<size_t>(hash ^ (hash >> 32)) & m_mask;
    }

    std::vector<Child> m_children;
    std::vector<uint32_t> m_slots;  // positions in m_children
    size_t m_mask = 0;
    bool m_repeats = false;  // some name is carried by more than one child
};

}  // namespace

// The parsed document of one file, with a lazily built per-node index of children by name:
// a definition file may hold tens of thousands of fields, each looked up by name under the
// same parent, so a lookup must not walk the siblings every time.
class ConfigAdapter::Document {
  public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads and parses the file; false after a level 5 trace saying why, said in `failure`
    // as well.
    bool load(const std::string& path, LoadFailure* failure);

    const pugi::xml_document& xml() const { return m_xml; }
    const std::string& text() const { return m_text; }
    // Byte offset of a name or value of the document in the text (parsed in place).
    long offsetOf(const char* p) const {
        if (p < m_text.data() || p > m_text.data() + m_text.size()) return -1;
        return static_cast<long>(p - m_text.data());
    }

    // The element at a "/"-joined path whose first name is the root element's, or a null node.
    pugi::xml_node find(const std::string& path);
    // The index of the child elements of `parent`, made on first use.
    const ChildIndex& childrenOf(const pugi::xml_node& parent);
    // The text content of the leaf `element` (`text` its walk) as a view valid as long as the
    // document: the text itself when it is one piece (it lies in m_text), else the pieces
    // joined once and kept.
    std::string_view textOf(const pugi::xml_node& element, const LeafText& text);
    // The parameters of `node` as views into `params`; std::bad_alloc leaves it empty.
    void paramViewsOf(const pugi::xml_node& node, std::vector<PARAMVIEW>& params);

  private:
    pugi::xml_node findFromRoot(std::string_view path);

    std::string m_text;  // parsed in place: pugixml's names and values point into it
    pugi::xml_document m_xml;
    // Keyed by node; names are views of m_text, valid as long as the document.
    std::unordered_map<const pugi::xml_node_struct*, ChildIndex> m_children;
    // Text contents made of several pieces (CDATA beside character data, text around a
    // comment), joined; keyed by element.
    std::unordered_map<const pugi::xml_node_struct*, std::string> m_joinedTexts;
    // The parent path of the last node found and its index: the fields of a file are read one
    // after another under the same parent, so most paths differ from the last only in their
    // final name. Indexes are never removed, so the pointer stays valid.
    std::string m_lastParentPath;
    const ChildIndex* m_lastParent = nullptr;
    int64_t m_lastChild = -1;  // the position of the child found last under m_lastParent
};

bool ConfigAdapter::Document::load(const std::string& path, LoadFailure* failure) {
    if (!Utf8FileLoader::load(path, &m_text, failure)) return false;
    auto malformed = [failure, &path](const char* what, int line, int column) {
        KORT_CONFIG_TRACE_ERROR(
            "ConfigAdapter::init, cannot parse file %s: %s at line %d, column %d", path.c_str(),
            what, line, column);
        failure->reason = std::string("cannot parse file ") + path + ": " + what;
        failure->malformed = true;
        failure->line = line;
        failure->column = column;
    };

    // pugixml would take a NUL character for the end of the text and drop the rest silently.
    const void* nul = std::memchr(m_text.data(), '\0', m_text.size());
    if (nul != nullptr) {
        int line = 0;
        int column = 0;
        lineAndColumn(m_text, static_cast<const char*>(nul) - m_text.data(), &line, &column);
        malformed("NUL character", line, column);
        return false;
    }

    const pugi::xml_parse_result result =
        m_xml.load_buffer_inplace(m_text.data(), m_text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        int line = 0;
        int column = 0;
        lineAndColumn(m_text, static_cast<size_t>(result.offset), &line, &column);
        malformed(result.description(), line, column);
        return false;
    }
    return true;
}

const ChildIndex& ConfigAdapter::Document::childrenOf(const pugi::xml_node& parent) {
    auto it = m_children.find(parent.internal_object());
    if (it == m_children.end())
        it = m_children.emplace(parent.internal_object(), ChildIndex(parent)).first;
    return it->second;
}

std::string_view ConfigAdapter::Document::textOf(const pugi::xml_node& element,
                                                 const LeafText& text) {
    if (!text.severalPieces)
        return text.firstPiece ? std::string_view(text.firstPiece.value()) : std::string_view();
    auto joined = m_joinedTexts.find(element.internal_object());
    if (joined == m_joinedTexts.end())
        joined = m_joinedTexts.emplace(element.internal_object(), textContent(element)).first;
    return joined->second;
}

void ConfigAdapter::Document::paramViewsOf(const pugi::xml_node& node,
                                           std::vector<PARAMVIEW>& params) {
    params.clear();
    try {
        forEachParam(
            node,
            [&](const pugi::xml_attribute& a) {
                params.emplace_back(std::string_view(a.name()), std::string_view(a.value()));
            },
            [&](const pugi::xml_node& leaf, const LeafText& text) {
                params.emplace_back(std::string_view(leaf.name()), textOf(leaf, text));
            });
    } catch (...) {
        params.clear();
        throw;
    }
}

pugi::xml_node ConfigAdapter::Document::find(const std::string& path) {
    const std::string_view whole(path);
    const size_t last = whole.rfind('/');
    if (last == std::string_view::npos) return findFromRoot(whole);
    const std::string_view parentPath = whole.substr(0, last);
    const std::string_view name = whole.substr(last + 1);
    if (m_lastParent == nullptr || parentPath != m_lastParentPath) {
        const pugi::xml_node parent = findFromRoot(parentPath);
        if (!parent) return parent;
        m_lastParent = &childrenOf(parent);
        m_lastParentPath.assign(parentPath.data(), parentPath.size());
        m_lastChild = -1;
    }
    return m_lastParent->find(name, &m_lastChild);
}

pugi::xml_node ConfigAdapter::Document::findFromRoot(std::string_view path) {
    size_t start = 0;
    size_t slash = path.find('/');
    pugi::xml_node node = m_xml.document_element();
    if (!node || path.substr(0, slash) != node.name()) return pugi::xml_node();
    while (slash != std::string_view::npos) {
        start = slash + 1;
        slash = path.find('/', start);
        const std::string_view name =
            path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        node = childrenOf(node).find(name);
        if (!node) return node;
    }
    return node;
}

ConfigAdapter::ConfigAdapter() : m_failure(new LoadFailure()) {}
ConfigAdapter::~ConfigAdapter() = default;

int ConfigAdapter::init(const std::string& filePath) {
    // A failed init leaves the adapter empty: no query may answer from a file other than the
    // one last asked for.
    m_document.reset();
    *m_failure = LoadFailure();
    auto document = std::make_unique<Document>();
    if (!document->load(filePath, m_failure.get())) return -1;
    m_document = std::move(document);
    return 0;
}

long ConfigAdapter::getOffset(const std::string& path, const std::string& name, long index) {
    if (!m_document) return -1;
    const pugi::xml_node node = m_document->find(path);
    if (!node) return -1;
    // An element is shown where its tag opens, one before its name.
    auto elementOffset = [this](const pugi::xml_node& element) {
        const long at = m_document->offsetOf(element.name());
        return at > 0 ? at - 1 : at;
    };
    if (name.empty() && index < 0) return elementOffset(node);
    long position = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++position)
        if (name.empty() ? position == index : name == a.name())
            return m_document->offsetOf(a.name());
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || hasChildElement(child)) continue;
        if (name.empty() ? position == index : name == child.name()) return elementOffset(child);
        ++position;
    }
    return -1;
}

long ConfigAdapter::getChildOffset(const std::string& path, long index) {
    if (!m_document) return -1;
    const pugi::xml_node node = m_document->find(path);
    long position = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (position++ == index) {
            const long at = m_document->offsetOf(child.name());
            return at > 0 ? at - 1 : at;
        }
    }
    return -1;
}

const LoadFailure& loadFailure(const ConfigAdapter& adapter) { return *adapter.m_failure; }

// Reaches the parsed document of an adapter for the tool interface.
class ConfigAdapterDocumentAccess {
  public:
    static const ConfigAdapter::Document* of(const ConfigAdapter& adapter) {
        return adapter.m_document.get();
    }
    static const pugi::xml_document* xml(const ConfigAdapter& adapter) {
        return of(adapter) != nullptr ? &of(adapter)->xml() : nullptr;
    }
    static const std::string* text(const ConfigAdapter& adapter) {
        return of(adapter) != nullptr ? &of(adapter)->text() : nullptr;
    }
};

const pugi::xml_document* parsedDocument(const ConfigAdapter& adapter) {
    return ConfigAdapterDocumentAccess::xml(adapter);
}

const char* parsedTextBegin(const ConfigAdapter& adapter) {
    const std::string* text = ConfigAdapterDocumentAccess::text(adapter);
    return text != nullptr ? text->data() : nullptr;
}

size_t parsedTextSize(const ConfigAdapter& adapter) {
    const std::string* text = ConfigAdapterDocumentAccess::text(adapter);
    return text != nullptr ? text->size() : 0;
}

int ConfigAdapter::getSysParamGroups(const std::string& path, std::vector<std::string>& names) {
    if (!m_document) return -1;
    const pugi::xml_node node = m_document->find(path);
    if (!node) return -1;
    // From the node's index of children: the readers ask for each child afterwards, so the
    // walk that lists the names also makes the index they are found by.
    const ChildIndex& children = m_document->childrenOf(node);
    std::vector<std::string> found;
    found.reserve(children.count());
    for (size_t i = 0; i < children.count(); ++i) found.emplace_back(children.nameAt(i));
    names.swap(found);
    return 0;
}

int ConfigAdapter::getAllSysParam(const std::string& path, std::vector<PARAMPAIR>& params) {
    if (!m_document) return -1;
    const pugi::xml_node node = m_document->find(path);
    if (!node) return -1;
    // Filled in place, so that a caller that passes the same list for node after node (the
    // definition reader, once per field) reuses its strings' buffers instead of allocating
    // each name and value anew.
    try {
        size_t used = 0;
        auto next = [&]() -> PARAMPAIR& {
            if (used == params.size()) params.emplace_back();
            return params[used++];
        };
        forEachParam(
            node,
            [&](const pugi::xml_attribute& a) {
                PARAMPAIR& param = next();
                param.first.assign(a.name());
                param.second.assign(a.value());
            },
            [&](const pugi::xml_node& leaf, const LeafText&) {
                PARAMPAIR& param = next();
                param.first.assign(leaf.name());
                textContentInto(leaf, param.second);
            });
        params.resize(used);
    } catch (...) {
        params.clear();  // no list half of this node and half of an earlier one
        throw;
    }
    return 0;
}

int ConfigAdapter::getChildNodeViews(const std::string& path, std::vector<NODEVIEW>& children) {
    if (!m_document) return -1;
    const pugi::xml_node node = m_document->find(path);
    if (!node) return -1;
    std::vector<NODEVIEW> found;  // std::bad_alloc leaves `children` as it was
    // Walked from the last child back, then put in document order: the parser has just left
    // the last nodes of a file in the cache, and a reader that then reads the children from the
    // first on finds the first ones there.
    const size_t kLag = 16;
    const char* pending[kLag];  // the names of the last kLag children, not yet measured
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // A name lies apart from its node, in the file's text, and is measured on its first
        // read: asked for now and measured kLag children later, so that the waits overlap.
        const char* name = child.name();
        __builtin_prefetch(name);
        const size_t position = found.size();
        found.push_back(NODEVIEW{std::string_view(), child.internal_object()});
        if (position >= kLag) found[position - kLag].name = pending[position % kLag];
        pending[position % kLag] = name;
    }
    for (size_t i = found.size() > kLag ? found.size() - kLag : 0; i < found.size(); ++i)
        found[i].name = pending[i % kLag];
    std::reverse(found.begin(), found.end());
    children.swap(found);
    return 0;
}

int ConfigAdapter::getAllSysParamViews(const std::string& path, std::vector<PARAMVIEW>& params) {
    if (!m_document) return -1;
    const pugi::xml_node node = m_document->find(path);
    if (!node) return -1;
    m_document->paramViewsOf(node, params);
    return 0;
}

int ConfigAdapter::getAllSysParamViews(const NODEVIEW& node, std::vector<PARAMVIEW>& params) {
    if (!m_document || node.node == nullptr) return -1;
    // The handle is the pugixml node it was made from (getChildNodeViews).
    const pugi::xml_node element(static_cast<pugi::xml_node_struct*>(const_cast<void*>(node.node)));
    m_document->paramViewsOf(element, params);
    return 0;
}

int ConfigAdapter::getSysParam(const std::string& path, const std::string& name,
                               std::string& value) {
    if (!m_document) return -1;
    const pugi::xml_node node = m_document->find(path);
    if (!node) return -1;
    // Attributes come before child elements in the parameter order.
    const pugi::xml_attribute attribute = node.attribute(name.c_str());
    if (attribute) {
        value = attribute.value();
        return 0;
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && name == child.name() && !hasChildElement(child)) {
            value = textContent(child);
            return 0;
        }
    }
    return -1;
}

}  // namespace kORTcommon
