#include "lint/DefinitionFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>

#include "lint/InParts.h"

#include "config/ToolInterface.h"

namespace alarmdef_lint {

namespace {

bool hasChildElement(const pugi::xml_node& node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return true;
    return false;
}

pugi::xml_node firstChildElement(const pugi::xml_node& parent, const char* name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0)
            return child;
    return pugi::xml_node();
}

// Decodes the UTF-8 sequence at `p` (known well-formed) and says whether it is a private-use
// character: U+E000..U+F8FF, U+F0000..U+10FFFF.
bool isPrivateUse(const unsigned char* p, size_t left) {
    if (p[0] == 0xEE && left >= 3) return true;                                  // U+E000..U+EFFF
    if (p[0] == 0xEF && left >= 3 && p[1] >= 0x80 && p[1] <= 0xA3) return true;  // ..U+F8FF
    if (p[0] == 0xF3 && left >= 4 && p[1] >= 0xB0) return true;                  // U+F0000..
    if (p[0] == 0xF4 && left >= 4) return true;                                  // U+100000..
    return false;
}

// An element that looks like a field (it has a type), or holds such elements.
bool holdsFields(const pugi::xml_node& element) {
    if (element.attribute("type") || firstChildElement(element, "type")) return true;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && child.attribute("type")) return true;
    return false;
}

// The child elements of `parent`, in document order. The field list of a large file is walked
// node by node before its parts can be read side by side, and each node is far from the last
// (its attributes lie between): the walk goes from the last child back, asking for the node a
// few on where the spacing so far puts it (the parser lays nodes out in document order, about
// evenly), so that it does not wait for each node in turn. A wrong guess costs nothing.
std::vector<pugi::xml_node> childElements(const pugi::xml_node& parent) {
    static const uintptr_t kAhead = 4;
    std::vector<pugi::xml_node> elements;
    uintptr_t previous = 0;
    for (pugi::xml_node child = parent.last_child(); child; child = child.previous_sibling()) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(child.internal_object());
        if (at < previous) {
            const uintptr_t guess = at - kAhead * (previous - at);
            __builtin_prefetch(reinterpret_cast<const void*>(guess));
            __builtin_prefetch(reinterpret_cast<const void*>(guess + 64));
        }
        previous = at;
        if (child.type() == pugi::node_element) elements.push_back(child);
    }
    std::reverse(elements.begin(), elements.end());
    return elements;
}

}  // namespace

void DefinitionFile::attach(const kORTcommon::ConfigAdapter& adapter, const std::string& path) {
    m_path = path;
    m_xml = kORTcommon::parsedDocument(adapter);
    if (m_xml == nullptr) {
        m_status =
            kORTcommon::loadFailure(adapter).malformed ? Status::Malformed : Status::Unreadable;
        return;
    }
    m_text = kORTcommon::parsedTextBegin(adapter);
    m_size = kORTcommon::parsedTextSize(adapter);
    m_status = Status::Read;
    scanText();
    // The look for forgiven markup reads the document by itself: for a large file, beside the
    // model on a thread of its own (the main file's model is on the longest path of a check).
    static const size_t kConcurrentFrom = 1 << 20;
    std::future<void> forgiven;
    if (m_size >= kConcurrentFrom)
        forgiven = std::async(std::launch::async, [this] { lookForForgivenMarkup(); });
    readModel();
    if (forgiven.valid())
        forgiven.get();
    else
        lookForForgivenMarkup();
}

void DefinitionFile::lookForForgivenMarkup() {
    // '<' (in an attribute value only: in text it would open a tag), '&' and the control
    // characters XML does not allow, and the value's terminator: one table for each kind of
    // value, made once (strcspn would make its own on every call, for values of a few bytes).
    struct StopBytes {
        bool inAttribute[256] = {};
        bool inText[256] = {};
        StopBytes() {
            for (int c = 0; c < 0x20; ++c)
                inAttribute[c] = inText[c] = c != '\t' && c != '\n' && c != '\r';
            const unsigned char ampersand = '&';
            const unsigned char lessThan = '<';
            inAttribute[ampersand] = inText[ampersand] = true;
            inAttribute[lessThan] = true;
        }
    };
    static const StopBytes stops;
    // A value the parser decoded a reference in is shorter than it was written: its
    // terminator stands before the rest of what was written (an attribute's terminator else
    // takes the place of its closing quote, so a blank, '/', '>' or '?' follows it). That
    // finds the references that leave nothing to see in the value (&#0; cuts it short,
    // a number beyond Unicode gives bytes of no character).
    const char* const textEnd = m_text + m_size;
    auto suspicious = [&](const char* value, bool attribute) {
        const bool* const stop = attribute ? stops.inAttribute : stops.inText;
        size_t length = 0;
        while (!stop[static_cast<unsigned char>(value[length])]) ++length;
        if (value[length] != '\0') return true;
        if (!attribute || value < m_text || value + length + 1 >= textEnd) return false;
        const char next = value[length + 1];
        return next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '/' &&
               next != '>' && next != '?';
    };
    // Every value of the document, in one walk without recursion.
    pugi::xml_node node = m_xml->first_child();
    while (node && !m_mayHoldForgivenMarkup) {
        if (node.type() == pugi::node_element) {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                if (suspicious(a.value(), true)) m_mayHoldForgivenMarkup = true;
        } else if (node.type() == pugi::node_pcdata) {
            if (suspicious(node.value(), false)) m_mayHoldForgivenMarkup = true;
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    // The parser drops text after the root without a word: the text's last markup ends it.
    // The parser took the text's last byte for its terminator: that one is lost (a file that
    // ends in '>' without a line break is looked at as written, and found clean).
    size_t end = m_size;
    if (end > 0 && m_text[end - 1] == '\0') --end;
    while (end > 0 && (m_text[end - 1] == ' ' || m_text[end - 1] == '\t' ||
                       m_text[end - 1] == '\r' || m_text[end - 1] == '\n'))
        --end;
    if (end > 0 && m_text[end - 1] != '>') m_mayHoldForgivenMarkup = true;
}

namespace {

// The file's text as read, for counting positions in. The file was read before, so the loader
// has nothing to trace.
kORTcommon::TextPositions readPositions(const std::string& path) {
    std::string text;
    if (!kORTcommon::readDefinitionText(path, &text)) return kORTcommon::TextPositions();
    return kORTcommon::TextPositions(std::move(text));
}

}  // namespace

void DefinitionFile::readPositionsAhead() const {
    std::lock_guard<std::mutex> lock(m_positionsLock);
    if (m_positionsRead || m_positionsAhead.valid() || m_path.empty()) return;
    m_positionsAhead = std::async(std::launch::async, readPositions, m_path);
}

SourcePosition DefinitionFile::positionOf(size_t offset) const {
    // The parsed text was changed in place (terminators, decoded references), so positions
    // are counted in the text as read, which is read again only when a finding needs it: a
    // clean set never pays for a second copy.
    std::lock_guard<std::mutex> lock(m_positionsLock);
    if (!m_positionsRead) {
        m_positionsRead = true;
        m_positions = m_positionsAhead.valid() ? m_positionsAhead.get() : readPositions(m_path);
    }
    return m_positions.at(offset);
}

size_t DefinitionFile::elementOffset(const pugi::xml_node& element) const {
    // An element is shown where its tag opens, one before its name.
    const size_t name = offsetOf(element.name());
    return name > 0 ? name - 1 : 0;
}

size_t DefinitionFile::offsetOf(const char* p) const {
    // Parsed in place: every name and value points into the buffer, at its place in the text.
    if (m_text != nullptr && p >= m_text && p <= m_text + m_size)
        return static_cast<size_t>(p - m_text);
    return 0;
}

Node DefinitionFile::readNode(const pugi::xml_node& element, ParameterStore& store) const {
    std::vector<Parameter>& parameters = store.parameters;
    Node node;
    node.name = element.name();
    node.offset = elementOffset(element);
    node.firstParameter = parameters.size();
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        Parameter p;
        p.name = a.name();
        p.value = a.value();
        p.offset = offsetOf(a.name());
        parameters.push_back(p);
    }
    std::vector<Parameter> nested;  // rare: a node's nested elements follow its parameters
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        Parameter p;
        p.name = child.name();
        p.offset = elementOffset(child);
        p.isElement = true;
        if (hasChildElement(child)) {
            nested.push_back(p);
            continue;
        }
        // Character data and CDATA joined, untrimmed, as the adapter hands them out.
        size_t pieces = 0;
        for (pugi::xml_node t = child.first_child(); t; t = t.next_sibling()) {
            if (t.type() != pugi::node_pcdata && t.type() != pugi::node_cdata) continue;
            if (pieces++ == 0) {
                p.value = t.value();
            } else {
                if (pieces == 2) store.joinedValues.emplace_back(p.value);
                store.joinedValues.back() += t.value();
                p.value = store.joinedValues.back();
            }
        }
        parameters.push_back(p);
    }
    node.parameters = ParameterRange(nullptr, parameters.size() - node.firstParameter);
    node.firstNested = parameters.size();
    node.nestedCount = nested.size();
    parameters.insert(parameters.end(), nested.begin(), nested.end());
    return node;
}

void DefinitionFile::bind(Node& node, const ParameterStore& store) {
    const Parameter* const first = store.parameters.data();
    node.parameters = ParameterRange(first + node.firstParameter, node.parameters.size());
    node.nestedElements = ParameterRange(first + node.firstNested, node.nestedCount);
}

void DefinitionFile::readFields(const pugi::xml_node& fieldDefine) {
    const std::vector<pugi::xml_node> elements = childElements(fieldDefine);
    m_fields.resize(elements.size());
    const size_t parts = partsFor(elements.size());
    m_laterFields.resize(parts - 1);
    m_firstLaterField = partBegin(elements.size(), parts, 1);
    // Each field's node is read by itself: a large file in parts side by side, each part after
    // the first into a store of its own, complete (so its nodes are bound to it) when the part
    // is. A store's size is about one parameter per attribute.
    inParts(elements.size(), [this, &elements](size_t part, size_t begin, size_t end) {
        ParameterStore& store = part == 0 ? m_store : m_laterFields[part - 1];
        store.parameters.reserve(m_size / 24 * (end - begin) / elements.size());
        for (size_t i = begin; i < end; ++i) m_fields[i] = readNode(elements[i], store);
        if (part != 0)
            for (size_t i = begin; i < end; ++i) bind(m_fields[i], store);
    });
}

void DefinitionFile::readLayout(const pugi::xml_node& extParamCount, const char* kind,
                                LayoutDeclaration* out) {
    const pugi::xml_node element = firstChildElement(extParamCount, kind);
    // What else ExtParamCount holds is read by nobody; noted once, with the IntExt side.
    if (std::strcmp(kind, "IntExtParam") == 0) {
        const pugi::xml_node strs = firstChildElement(extParamCount, "StrExtParam");
        for (pugi::xml_node child = extParamCount.first_child(); child;
             child = child.next_sibling())
            if (child.type() == pugi::node_element && child != element && child != strs) {
                noteUnread(child, false, UnreadItem::kNothing);
                m_unread.back().structural = true;
            }
    }
    if (!element) return;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(a.name(), "GroupCount") != 0)
            m_unread.push_back(UnreadItem{a.name(), element.name(), offsetOf(a.name()), false,
                                          UnreadItem::kNothing, true, elementOffset(element)});
    const pugi::xml_node firstGroupDefine = firstChildElement(element, "GroupDefine");
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && child != firstGroupDefine &&
            std::strcmp(child.name(), "GroupCount") != 0) {
            noteUnread(child, false, UnreadItem::kNothing);
            m_unread.back().structural = true;
        }
    out->present = true;
    out->node = readNode(element, m_store);
    out->offset = out->node.offset;
    const pugi::xml_node groupDefine = firstChildElement(element, "GroupDefine");
    if (!groupDefine) return;
    out->hasGroupDefine = true;
    out->groupDefine = readNode(groupDefine, m_store);
    out->groupDefineOffset = out->groupDefine.offset;
}

void DefinitionFile::noteUnreadAttributes(const pugi::xml_node& element) {
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        m_unread.push_back(UnreadItem{a.name(), element.name(), offsetOf(a.name()), false,
                                      UnreadItem::kNothing, false, elementOffset(element)});
}

void DefinitionFile::noteUnread(const pugi::xml_node& element, bool attributesToo,
                                UnreadItem::Cost cost) {
    const pugi::xml_node parent = element.parent();
    const bool inElement = parent.type() == pugi::node_element;
    m_unread.push_back(UnreadItem{element.name(), inElement ? parent.name() : "",
                                  elementOffset(element), true, cost, false,
                                  inElement ? elementOffset(parent) : 0});
    if (attributesToo) noteUnreadAttributes(element);
}

void DefinitionFile::readModel() {
    const pugi::xml_node root = m_xml->document_element();
    if (root) m_rootName = root.name();
    if (!root || std::strcmp(root.name(), "AlarmFieldDef") != 0) {
        m_rootOffset = root ? elementOffset(root) : 0;
        return;
    }
    m_hasRoot = true;
    m_rootOffset = elementOffset(root);
    noteUnreadAttributes(root);

    const pugi::xml_node fieldDefine = firstChildElement(root, "FieldDefine");
    if (fieldDefine) {
        m_hasFieldDefine = true;
        m_fieldDefineOffset = elementOffset(fieldDefine);
        noteUnreadAttributes(fieldDefine);
        readFields(fieldDefine);
    }
    const pugi::xml_node extParamCount = firstChildElement(root, "ExtParamCount");
    if (extParamCount) {
        m_hasExtParamCount = true;
        m_extParamCountOffset = elementOffset(extParamCount);
        noteUnreadAttributes(extParamCount);
        readLayout(extParamCount, "IntExtParam", &m_intLayout);
        readLayout(extParamCount, "StrExtParam", &m_strLayout);
    }
    const pugi::xml_node tableDef = firstChildElement(root, "TableDef");
    if (tableDef) {
        m_hasTableDef = true;
        noteUnreadAttributes(tableDef);
        for (pugi::xml_node t = tableDef.first_child(); t; t = t.next_sibling())
            if (t.type() == pugi::node_element) m_tables.push_back(readNode(t, m_store));
    }
    // The top-level elements besides the first of each name read: a second FieldDefine or
    // TableDef holds fields or tables nobody reads, a field element outside FieldDefine is no
    // field; a misspelt name loses what the element holds.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || child == fieldDefine || child == tableDef ||
            child == extParamCount)
            continue;
        const std::string_view name = child.name();
        UnreadItem::Cost cost = UnreadItem::kNothing;
        if (name == "TableDef")
            cost = UnreadItem::kTables;
        else if (name == "FieldDefine" || holdsFields(child))
            cost = UnreadItem::kFields;
        noteUnread(child, false, cost);
        m_unread.back().structural = true;
    }

    // Elements after the root: XML allows one root, the parser reads on, the library reads the
    // first only.
    for (pugi::xml_node other = root.next_sibling(); other; other = other.next_sibling())
        if (other.type() == pugi::node_element)
            noteUnread(other, false,
                       holdsFields(other) ? UnreadItem::kFields : UnreadItem::kNothing);

    // The array is complete: the nodes' ranges can point into it now.
    for (size_t i = 0; i < m_firstLaterField; ++i) bind(m_fields[i], m_store);
    for (Node& node : m_tables) bind(node, m_store);
    for (LayoutDeclaration* layout : {&m_intLayout, &m_strLayout}) {
        bind(layout->node, m_store);
        bind(layout->groupDefine, m_store);
        // GroupCount is looked up once its parameters are bound.
        for (const Parameter& p : layout->node.parameters) {
            if (p.name == "GroupCount") {
                layout->hasGroupCount = true;
                layout->groupCount = p;
                break;
            }
        }
    }
}

void DefinitionFile::scanText() {
    // Parsed in place, the text keeps its characters outside markup where they were.
    const std::string_view text(m_text, m_size);
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    // Only lead bytes 0xEE and up can start a private-use character; most text is ASCII, so
    // eight bytes without a high bit are passed over at once.
    size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, begin + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (begin[i] >= 0xEE && isPrivateUse(begin + i, size - i)) {
            if (m_privateUseCount++ == 0) m_firstPrivateUse = i;
        }
        ++i;
    }
    // The declaration survives the conversion to UTF-8 as it was written.
    if (text.compare(0, 5, "<?xml") == 0) {
        const size_t end = text.find("?>");
        const size_t at = text.find("encoding", 0);
        if (end != std::string::npos && at != std::string::npos && at < end) {
            const size_t open = text.find_first_of("\"'", at);
            if (open != std::string::npos && open < end) {
                const size_t close = text.find(text[open], open + 1);
                if (close != std::string::npos && close < end)
                    m_declaredEncoding = std::string(text.substr(open + 1, close - open - 1));
            }
        }
    }
}

}  // namespace alarmdef_lint
