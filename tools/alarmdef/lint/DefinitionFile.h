// DefinitionFile: one definition file as the library's configuration adapter read it (the
// adapter's own parsed document, so the same encoding conversion and parser options), seen as
// the adapter maps elements and attributes to nodes and parameters, but keeping where each
// element and attribute stands, so that a finding can name its line and column in the file.
//
// Names and values are views into the adapter's parsed text, valid as long as the adapter; the
// object is neither copied nor moved once attached.
#ifndef ALARMDEF_TOOL_LINT_DEFINITIONFILE_H
#define ALARMDEF_TOOL_LINT_DEFINITIONFILE_H

#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "config/ToolInterface.h"

namespace kORTcommon {
class ConfigAdapter;
}

namespace alarmdef_lint {

typedef kORTcommon::TextPositions::Position SourcePosition;

// One parameter of a node: an attribute, or a child element without child elements (its
// text content as the value). Offsets are byte offsets into the file's UTF-8 text; an element
// stands at its '<', an attribute at its name.
struct Parameter {
    std::string_view name;
    std::string_view value;  // untrimmed
    size_t offset = 0;       // of the attribute's name, or the child element's '<'
    bool isElement = false;
};

// A run of parameters in the file's one array of them (one array, not one per node: a file may
// hold tens of thousands of fields).
class ParameterRange {
  public:
    ParameterRange() = default;
    ParameterRange(const Parameter* first, size_t count) : m_first(first), m_count(count) {}
    const Parameter* begin() const { return m_first; }
    const Parameter* end() const { return m_first + m_count; }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const Parameter& operator[](size_t i) const { return m_first[i]; }

  private:
    const Parameter* m_first = nullptr;
    size_t m_count = 0;
};

// A named node with its parameters, and the child elements that have children of their own
// (the adapter gives those no parameter: their content is lost to the library).
struct Node {
    std::string_view name;
    size_t offset = 0;
    ParameterRange parameters;
    ParameterRange nestedElements;  // value empty

    // Where the ranges lie in the file's array while it is still growing.
    size_t firstParameter = 0;
    size_t firstNested = 0;
    size_t nestedCount = 0;
};

// One kind's declared layout in ExtParamCount: GroupCount and the GroupDefine parameters.
struct LayoutDeclaration {
    bool present = false;  // the IntExtParam / StrExtParam element
    size_t offset = 0;
    bool hasGroupCount = false;
    Parameter groupCount;  // the first parameter named GroupCount
    bool hasGroupDefine = false;
    size_t groupDefineOffset = 0;
    Node groupDefine;  // its parameters are the group counts
    Node node;         // the IntExtParam / StrExtParam element's own parameters
};

// An element or attribute the library never reads, with what it costs: the fields or the
// table entries it holds are lost, or nothing but the author's intent.
struct UnreadItem {
    enum Cost { kNothing, kFields, kTables, kTableEntries };
    std::string_view name;
    std::string_view parent;  // the element it stands in
    size_t offset = 0;
    bool isElement = false;
    Cost cost = kNothing;
    // Part of the file's frame (under the root, ExtParamCount, IntExtParam or StrExtParam):
    // its name may be a misspelling of one the library reads there.
    bool structural = false;
    size_t parentOffset = 0;  // where the element it stands in opens (0: the document)
};

class DefinitionFile {
  public:
    enum class Status { Read, Unreadable, Malformed };

    explicit DefinitionFile(std::string name) : m_name(std::move(name)) {}
    DefinitionFile(const DefinitionFile&) = delete;
    DefinitionFile& operator=(const DefinitionFile&) = delete;

    // Takes the file `path` as `adapter` read it (the library's check opened it); a file the
    // adapter could not read is Unreadable or Malformed, and the library's check says why.
    void attach(const kORTcommon::ConfigAdapter& adapter, const std::string& path);

    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_path; }
    Status status() const { return m_status; }

    // Line and column (in characters and in bytes) of a byte offset of the UTF-8 text. The
    // conversion to UTF-8 keeps every line break, so these are also the file's as written. The
    // first call reads the file again; offsets asked in ascending order cost one walk in all.
    // Safe to call from the threads that check one file's parts.
    SourcePosition positionOf(size_t offset) const;
    // Starts reading the file again for positionOf on a thread of its own, once a finding
    // shows that positions will be asked: the rules go on meanwhile. Does nothing once started.
    void readPositionsAhead() const;

    // What the file holds, for a file that was read.
    bool hasRoot() const { return m_hasRoot; }  // top element AlarmFieldDef
    size_t rootOffset() const { return m_rootOffset; }
    std::string_view rootName() const { return m_rootName; }  // empty: no element at all
    bool hasFieldDefine() const { return m_hasFieldDefine; }
    size_t fieldDefineOffset() const { return m_fieldDefineOffset; }
    const std::vector<Node>& fields() const { return m_fields; }
    bool hasExtParamCount() const { return m_hasExtParamCount; }
    size_t extParamCountOffset() const { return m_extParamCountOffset; }
    const LayoutDeclaration& intLayout() const { return m_intLayout; }
    const LayoutDeclaration& strLayout() const { return m_strLayout; }
    bool hasTableDef() const { return m_hasTableDef; }
    const std::vector<Node>& tables() const { return m_tables; }

    // Everything the library does not read, in document order.
    const std::vector<UnreadItem>& unread() const { return m_unread; }

    // Characters of the Unicode private-use areas: their count and where the first stands.
    size_t privateUseCount() const { return m_privateUseCount; }
    size_t firstPrivateUseOffset() const { return m_firstPrivateUse; }
    // The encoding named by the XML declaration, empty when none is named.
    const std::string& declaredEncoding() const { return m_declaredEncoding; }
    // What the parsed document shows of markup the parser may have forgiven: a value holding
    // '&', '<' or a control character, text after the root. Only then is the text as written
    // worth a look (MarkupScan).
    bool mayHoldForgivenMarkup() const { return m_mayHoldForgivenMarkup; }

  private:
    size_t offsetOf(const char* p) const;
    size_t elementOffset(const pugi::xml_node& element) const;
    // Where the parameters of nodes are kept: each node's in one run of one array (one array,
    // not one per node: a file may hold tens of thousands of fields), and the element values
    // made of several text pieces. Each later part of a large file's fields (inParts) has a
    // store of its own, filled on a thread of its own.
    struct ParameterStore {
        std::vector<Parameter> parameters;
        std::deque<std::string> joinedValues;
    };
    Node readNode(const pugi::xml_node& element, ParameterStore& store) const;
    static void bind(Node& node, const ParameterStore& store);
    void readFields(const pugi::xml_node& fieldDefine);
    void readLayout(const pugi::xml_node& extParamCount, const char* kind, LayoutDeclaration* out);
    void readModel();
    void noteUnread(const pugi::xml_node& element, bool attributesToo, UnreadItem::Cost cost);
    void noteUnreadAttributes(const pugi::xml_node& element);
    void scanText();
    void lookForForgivenMarkup();

    std::string m_name;
    Status m_status = Status::Unreadable;

    std::string m_path;
    const char* m_text = nullptr;  // the adapter's UTF-8 text, parsed in place
    size_t m_size = 0;
    const pugi::xml_document* m_xml = nullptr;
    mutable std::mutex m_positionsLock;             // guards the three below
    mutable kORTcommon::TextPositions m_positions;  // the text as read; read on first use
    mutable bool m_positionsRead = false;
    mutable std::future<kORTcommon::TextPositions> m_positionsAhead;  // being read, or none
    ParameterStore m_store;  // of every node but the later parts of a large file's fields
    std::vector<ParameterStore> m_laterFields;  // of each later part, in order
    size_t m_firstLaterField = 0;  // where the later parts begin (the field count: none)

    bool m_hasRoot = false;
    size_t m_rootOffset = 0;
    std::string_view m_rootName;
    bool m_hasFieldDefine = false;
    size_t m_fieldDefineOffset = 0;
    std::vector<Node> m_fields;
    bool m_hasExtParamCount = false;
    size_t m_extParamCountOffset = 0;
    LayoutDeclaration m_intLayout;
    LayoutDeclaration m_strLayout;
    bool m_hasTableDef = false;
    std::vector<Node> m_tables;
    std::vector<UnreadItem> m_unread;
    size_t m_privateUseCount = 0;
    size_t m_firstPrivateUse = 0;
    std::string m_declaredEncoding;
    bool m_mayHoldForgivenMarkup = false;
};

}  // namespace alarmdef_lint

#endif
