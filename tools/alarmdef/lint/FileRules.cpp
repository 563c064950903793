// Rules on each file by itself: the characters its encoding declaration gives, and every
// field's attributes and values as the field reader takes them.
#include <algorithm>
#include <cstring>
#include <limits>

#include "lint/LintContext.h"
#include "utils/KortText.h"

namespace alarmdef_lint {

namespace {

std::string lowerAscii(std::string_view text) { return kORTtext::lowerAscii(std::string(text)); }

// The attribute a name most likely meant: same letters in another case, else at most two
// edits away from a lower-case form. Empty when none is close.
std::string_view closestAttribute(std::string_view name) {
    static const std::vector<std::string> lowerNames = [] {
        std::vector<std::string> names;
        for (int a = 0; a < ATTRIBUTE_COUNT; ++a)
            names.push_back(lowerAscii(attributeName(static_cast<Attribute>(a))));
        return names;
    }();
    const std::string lower = lowerAscii(name);
    std::string_view best;
    size_t bestDistance = 3;
    for (int a = 0; a < ATTRIBUTE_COUNT; ++a) {
        const std::string& candidate = lowerNames[static_cast<size_t>(a)];
        // Names whose lengths differ by more than the distance allowed cannot be close.
        if (candidate.size() + 2 < lower.size() || lower.size() + 2 < candidate.size()) continue;
        const size_t distance = editDistance(lower, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = attributeName(static_cast<Attribute>(a));
        }
    }
    return best;
}

// The finding's message and hint for an unknown attribute name, made once per name: a
// misspelling is usually made once and copied into every field, and the search for the name it
// meant compares it with every attribute name. A hostile file of a million distinct names fills
// the memory no further than kLimit; beyond, each is made anew.
UnknownAttributeText unknownAttributeText(FileFindings& context, std::string_view name) {
    static const size_t kLimit = 4096;
    const auto known = context.unknownAttributes.find(name);
    if (known != context.unknownAttributes.end()) return known->second;
    const std::string_view meant = closestAttribute(name);
    UnknownAttributeText text;
    text.meant = meant;
    text.message = "unknown attribute " + quoted(name) + " is ignored";
    if (!meant.empty()) text.hint = std::string("did you mean ") + quoted(meant) + "?";
    if (context.unknownAttributes.size() < kLimit) context.unknownAttributes.emplace(name, text);
    return text;
}

// The name of the file's frame that an unread element or attribute most likely meant where it
// stands (same letters in another case, or at most two edits away), or null.
const char* closestFrameName(const UnreadItem& item) {
    static const char* const kUnderRoot[] = {"FieldDefine", "ExtParamCount", "TableDef",
                                             "IntExtParam", "StrExtParam",   "GroupDefine"};
    static const char* const kUnderExtParamCount[] = {"IntExtParam", "StrExtParam"};
    static const char* const kUnderLayout[] = {"GroupDefine"};
    static const char* const kOnLayout[] = {"GroupCount"};
    const std::string_view parent = item.parent;
    const bool layout = parent == "IntExtParam" || parent == "StrExtParam";
    std::vector<const char*> names;
    if (item.isElement && parent == "AlarmFieldDef")
        names.assign(std::begin(kUnderRoot), std::end(kUnderRoot));
    else if (item.isElement && parent == "ExtParamCount")
        names.assign(std::begin(kUnderExtParamCount), std::end(kUnderExtParamCount));
    else if (item.isElement && layout)
        names.assign(std::begin(kUnderLayout), std::end(kUnderLayout));
    else if (!item.isElement && layout)
        names.assign(std::begin(kOnLayout), std::end(kOnLayout));
    const std::string lower = lowerAscii(item.name);
    const char* best = nullptr;
    size_t bestDistance = 3;
    for (const char* name : names) {
        const size_t distance = editDistance(lower, lowerAscii(name));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

// When the library needs `meant` where the item stands and does not find it, what that costs
// (the item is then the cause of the library's missing-element finding); null otherwise.
const char* missingThere(const FileFields& entry, const UnreadItem& item, std::string_view meant) {
    const DefinitionFile& file = *entry.file;
    if (meant == "FieldDefine")
        return file.hasFieldDefine() ? nullptr : ", so the fields it holds are not defined";
    if (!entry.isMain) return nullptr;  // only the main file declares the layout
    if (meant == "ExtParamCount")
        return file.hasExtParamCount() ? nullptr : ", so the extension layout is not declared";
    if (meant == "IntExtParam")
        return file.intLayout().present ? nullptr : ", so the IntExt layout is not declared";
    if (meant == "StrExtParam")
        return file.strLayout().present ? nullptr : ", so the StrExt layout is not declared";
    const bool ints = item.parent == "IntExtParam";
    const LayoutDeclaration& layout = ints ? file.intLayout() : file.strLayout();
    if (meant == "GroupDefine" && !layout.hasGroupDefine)
        return ints ? ", so the IntExt group counts are not read"
                    : ", so the StrExt group counts are not read";
    if (meant == "GroupCount" && !layout.hasGroupCount)
        return ints ? ", so the number of IntExt groups is not read"
                    : ", so the number of StrExt groups is not read";
    return nullptr;
}

// A root element of another name: the library reads nothing of the file. The error the
// library's missing-element findings join (they stand at the file's top).
void checkRoot(FileFindings& context, const DefinitionFile& file) {
    const std::string_view name = file.rootName();
    if (name.empty()) return;
    const bool close = editDistance(lowerAscii(name), "alarmfielddef") <= 2;
    context.causes.push_back(
        StructureCause{context.diagnostics.size(), file.rootOffset(), 0, std::string()});
    context.misspeltTableDef = file.rootOffset();
    context.report(Rule::UnreadElement, Severity::Error, &file, file.rootOffset(), "",
                   "the root element is " + quoted(name) +
                       ", not 'AlarmFieldDef': the library reads nothing of this file",
                   close ? "did you mean 'AlarmFieldDef'?" : "name the root element AlarmFieldDef");
}

// Every element and attribute the library never reads, at its own place: an error where it
// costs fields or table entries, a warning otherwise. One that stands where the library needs
// another (a misspelt or wrapped root or section) is the cause of the library's finding.
void checkUnread(FileFindings& context, FileFields& entry) {
    const DefinitionFile& file = *entry.file;
    for (const UnreadItem& item : file.unread()) {
        std::string what = std::string(item.isElement ? "element " : "attribute ") +
                           quoted(item.name) +
                           (item.parent.empty() ? std::string() : " in " + quoted(item.parent));
        if (item.isElement && item.parent.empty())
            what = "a second root element " + quoted(item.name) +
                   " (XML allows one; the parser reads on, the library reads the first)";
        if (item.isElement && item.name == "AlarmFieldDef" && item.parent == "AlarmFieldDef" &&
            !file.hasFieldDefine()) {
            // The root written twice: what the inner one holds is one level too deep.
            context.causes.push_back(StructureCause{context.diagnostics.size(), item.offset,
                                                    item.parentOffset, std::string()});
            if (!file.hasTableDef() && context.misspeltTableDef == kNoPlace)
                context.misspeltTableDef = item.offset;
            entry.holdsUnreadFields = true;
            entry.unreadFieldsOffset = item.offset;
            context.report(Rule::UnreadElement, Severity::Error, &file, item.offset, "",
                           "a second 'AlarmFieldDef' inside the root: the library reads "
                           "FieldDefine, ExtParamCount and TableDef directly under the root, so "
                           "nothing this one holds is read",
                           "remove the inner or the outer <AlarmFieldDef>");
            continue;
        }
        UnreadItem::Cost cost = item.cost;
        std::string hint;
        const char* meant = item.structural ? closestFrameName(item) : nullptr;
        const char* lost = nullptr;
        if (meant != nullptr && std::string_view(meant) != item.name) {
            hint = std::string("did you mean ") + quoted(meant) + "?";
            lost = missingThere(entry, item, meant);
            if (std::string_view(meant) == "FieldDefine" && !file.hasFieldDefine())
                cost = UnreadItem::kFields;
            if (std::string_view(meant) == "TableDef" && !file.hasTableDef()) {
                cost = UnreadItem::kTables;
                if (context.misspeltTableDef == kNoPlace) context.misspeltTableDef = item.offset;
            }
        }
        if (cost == UnreadItem::kFields && !entry.holdsUnreadFields) {
            entry.holdsUnreadFields = true;
            entry.unreadFieldsOffset = item.offset;
        }
        const Rule rule = item.isElement ? Rule::UnreadElement : Rule::UnreadAttribute;
        if (lost != nullptr) {
            context.causes.push_back(
                StructureCause{context.diagnostics.size(), item.offset, item.parentOffset, meant});
            context.report(rule, Severity::Error, &file, item.offset, "",
                           what + " stands where the library reads " + quoted(meant) + lost, hint);
            continue;
        }
        std::string consequence = ": the library does not read it";
        if (cost == UnreadItem::kFields)
            consequence = ": the library does not read it, so the fields it holds are not defined";
        else if (cost == UnreadItem::kTables)
            consequence = ": the library does not read it, so no table it holds gets its entries";
        if (item.isElement && std::string_view(item.name) == "ExtParamCount" && !entry.isMain)
            consequence = ": only the main file declares the extension layout";
        context.report(rule, cost == UnreadItem::kNothing ? Severity::Warning : Severity::Error,
                       &file, item.offset, "", what + consequence, hint);
    }
    // A module file's layout declaration is not read either.
    if (!entry.isMain && file.hasExtParamCount())
        context.report(Rule::UnreadElement, Severity::Warning, &file, file.extParamCountOffset(),
                       "",
                       "element 'ExtParamCount' in a module file: only the main file declares the "
                       "extension layout, this one is not read");
    // A table listed again: the library reads the first element of a name only.
    std::vector<std::string_view> seen;
    for (const Node& table : file.tables()) {
        if (std::find(seen.begin(), seen.end(), table.name) == seen.end()) {
            seen.push_back(table.name);
            continue;
        }
        context.report(Rule::UnreadElement, Severity::Error, &file, table.offset, "",
                       "table " + quoted(table.name) +
                           " is defined again in this file: the library reads the first only, "
                           "so these entries are not in its field log",
                       "list all of the table's fields in its first element");
    }
}

// Characters a wrong encoding declaration makes: the library reads such a file without
// complaint, but not as it was written.
void checkEncoding(FileFindings& context, const DefinitionFile& file) {
    if (file.privateUseCount() == 0) return;
    const std::string encoding =
        file.declaredEncoding().empty() ? std::string("UTF-8") : file.declaredEncoding();
    context.report(Rule::PrivateUseCharacters, &file, file.firstPrivateUseOffset(), "",
                   "read as " + encoding + ", the file holds " +
                       std::to_string(file.privateUseCount()) +
                       " private-use character(s), the first here",
                   "declare the encoding the file is saved in (is it really " + encoding + "?)");
}

bool isNumericAttribute(Attribute a) {
    return a == ATTR_GROUP || a == ATTR_INDEX || a == ATTR_LENGTH || a == ATTR_DB_LENGTH;
}
bool isFlagAttribute(Attribute a) {
    return a == ATTR_IS_DB_INDEX || a == ATTR_IS_DB_UNIQUE || a == ATTR_IS_DB_NULL_ALLOWED ||
           a == ATTR_IS_PERSISTENT;
}

// A number the reader would take otherwise than it reads: junk after the digits, no digits,
// or beyond the 32-bit range the library keeps.
void checkNumber(FileFindings& context, const FieldDefinition& field, const Parameter& p,
                 const std::string& what) {
    const std::string_view text = trimBlanks(p.value);
    if (text.empty()) return;
    bool beyond = false;
    const std::string readAs = std::to_string(libraryNumber(text, &beyond));
    if (!isWholeNumber(text)) {
        context.report(Rule::NumberFormat, field.file, p.offset, field.name,
                       what + " " + quoted(text) + " is read as " + readAs);
    } else if (beyond) {
        context.report(
            Rule::NumberFormat, field.file, p.offset, field.name,
            what + " " + quoted(text) + " is beyond the 32-bit range, read as " + readAs);
    }
}

// A text or Integer field that gives neither length nor dbLength, or an IntExt field that
// gives no length, with an unknown attribute that most likely meant one of them: its column
// has no length or width because of that attribute.
bool meansTheMissingLength(const FieldDefinition& field, std::string_view meant) {
    if (meant.empty() || field.given[ATTR_LENGTH] != nullptr) return false;
    // An IntExt field's width is its length whatever dbLength says (the column operations of
    // a reconciliation take it): the column rules say its missing width here.
    if (field.type == TYPE_INT_EXT) return meant == attributeName(ATTR_LENGTH);
    if (field.given[ATTR_DB_LENGTH] != nullptr) return false;
    // A text column has no length then (the column rules say so), an Integer field no width
    // (the library's integer-width finding is placed here, explainMissingLengths).
    if (field.dbType != TYPE_STRING && field.dbType != TYPE_STR_EXT && field.type != TYPE_INTEGER)
        return false;
    return meant == attributeName(ATTR_LENGTH) || meant == attributeName(ATTR_DB_LENGTH);
}

// The parameters of unknown names: the first of each name is reported as unknown, a later one
// as given again. Sorted by name rather than hashed: a hostile field may carry a million.
void checkUnknownAttributes(FileFindings& context, const FieldDefinition& field,
                            std::vector<const Parameter*>& unknown) {
    if (unknown.size() > 1)  // the usual one needs no sorting (nor the sort's buffer)
        std::stable_sort(unknown.begin(), unknown.end(),
                         [](const Parameter* a, const Parameter* b) { return a->name < b->name; });
    for (size_t i = 0; i < unknown.size(); ++i) {
        const Parameter& p = *unknown[i];
        if (i > 0 && unknown[i - 1]->name == p.name) {
            context.report(Rule::RepeatedAttribute, field.file, p.offset, field.name,
                           "attribute " + quoted(p.name) + " is given again; the first counts");
            continue;
        }
        UnknownAttributeText text = unknownAttributeText(context, p.name);
        if (field.misspeltLength == nullptr && meansTheMissingLength(field, text.meant)) {
            // The missing length is reported here: one mistake, one finding.
            field.misspeltLength = &p;
            continue;
        }
        context.report(Rule::UnknownAttribute, field.file, p.offset, field.name,
                       std::move(text.message), std::move(text.hint));
    }
}

// `unknown` is the caller's, kept from field to field with its storage.
void checkAttributes(FileFindings& context, const FieldDefinition& field,
                     std::vector<const Parameter*>& unknown) {
    const DefinitionFile* file = field.file;
    const ParameterRange& parameters = field.node->parameters;
    unknown.clear();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& p = parameters[i];
        const Attribute a = attributeOf(p.name);
        if (a == ATTRIBUTE_COUNT) {
            unknown.push_back(&p);
            continue;
        }
        // The reader keeps the first parameter of each attribute.
        if (field.given[a] != &p) {
            context.report(Rule::RepeatedAttribute, file, p.offset, field.name,
                           "attribute " + quoted(p.name) + " is given again; the first counts");
            continue;
        }
        if (isFlagAttribute(a)) {
            const std::string_view value = trimBlanks(p.value);
            if (!value.empty() && value != "true" && value != "false")
                context.report(Rule::FlagValue, file, p.offset, field.name,
                               quoted(p.name) + " is " + quoted(value) + ", which is read as false",
                               "write true or false (exact case)");
        } else if (isNumericAttribute(a)) {
            checkNumber(context, field, p, quoted(p.name));
        }
    }
    if (!unknown.empty()) checkUnknownAttributes(context, field, unknown);
    for (const Parameter& nested : field.node->nestedElements)
        context.report(
            Rule::IgnoredElement, file, nested.offset, field.name,
            "element " + quoted(nested.name) + " has child elements; the library ignores it");
}

// A group or index on a field that has no extension slot. In a module file the group is
// read whatever the type (it is the file's group), and a negative index is the library's
// error: only a non-negative index goes unread there.
void checkIgnoredSlot(FileFindings& context, const FieldDefinition& field, bool inModule) {
    const char* const hint = field.type == TYPE_STRING ? "did you mean type=\"StrExt\"?"
                                                       : "did you mean type=\"IntExt\"?";
    const std::string what = "a field of type " + quoted(field.typeWord) + " has no extension slot";
    if (inModule) {
        if (field.given[ATTR_INDEX] != nullptr && field.index >= 0)
            context.report(Rule::SlotIgnored, field.file, field.offsetOf(ATTR_INDEX), field.name,
                           what + ": its index is ignored (its group is the module file's group)",
                           hint);
        return;
    }
    if (field.given[ATTR_GROUP] != nullptr || field.given[ATTR_INDEX] != nullptr)
        context.report(Rule::SlotIgnored, field.file,
                       field.offsetOf(field.given[ATTR_GROUP] != nullptr ? ATTR_GROUP : ATTR_INDEX),
                       field.name, what + ": its group and index are ignored", hint);
}

void checkTypes(FileFindings& context, const FieldDefinition& field, bool inModule) {
    const DefinitionFile* file = field.file;

    const Parameter* defaultValue = field.given[ATTR_DEFAULT_VALUE];
    if (defaultValue != nullptr) {
        if (field.dbType == TYPE_UNKNOWN) {
            // An unknown type word is an error of its own, at the type: this follows from it.
            const Attribute word = field.given[ATTR_DB_TYPE] != nullptr ? ATTR_DB_TYPE : ATTR_TYPE;
            CauseText cause = causeAt(*file, field.offsetOf(word));
            context.report(Rule::DefaultIgnored, Severity::Note, file, defaultValue->offset,
                           field.name,
                           "defaultValue is ignored: the type word " + quoted(field.dbTypeWord) +
                               " is unknown" + cause.suffix,
                           std::move(cause.hint));
        } else if (field.dbType != TYPE_INT_EXT && field.dbType != TYPE_STR_EXT) {
            context.report(Rule::DefaultIgnored, file, defaultValue->offset, field.name,
                           "defaultValue is ignored: the field's database type " +
                               quoted(field.dbTypeWord) + " is no extension type",
                           "remove defaultValue, or make the field IntExt or StrExt");
        } else if (field.dbType == TYPE_INT_EXT) {
            checkNumber(context, field, *defaultValue, "defaultValue");
        }
    }
    // What the build keeps otherwise than written.
    if (defaultValue != nullptr && field.dbType == TYPE_STR_EXT && field.length > 0) {
        const std::string_view text = trimBlanks(defaultValue->value);
        if (static_cast<long long>(text.size()) > field.length)
            context.report(Rule::DefaultTruncated, file, defaultValue->offset, field.name,
                           "defaultValue of " + std::to_string(text.size()) +
                               " bytes is longer than the field's length " +
                               std::to_string(field.length) + ": it is stored as " +
                               quoted(text.substr(0, static_cast<size_t>(field.length))),
                           "shorten the default, or raise the length");
    }
    if (field.type == TYPE_STRING || field.type == TYPE_INTEGER)
        checkIgnoredSlot(context, field, inModule);
    if (field.type == TYPE_STR_EXT && field.length <= 0)
        context.report(Rule::TextLengthZero, file,
                       field.misspeltLength != nullptr ? field.misspeltLength->offset
                                                       : field.offsetOf(ATTR_LENGTH),
                       field.name,
                       "StrExt field with maximum length " + std::to_string(field.length) +
                           (field.misspeltLength != nullptr
                                ? " (" + quoted(field.misspeltLength->name) + " is not read)"
                                : std::string()) +
                           ": every value and the default are cut to the empty text",
                       field.misspeltLength != nullptr ? "did you mean 'length'?" : "");
    if (field.isExtension() && field.given[ATTR_DB_LENGTH] != nullptr &&
        field.dbLength != field.length)
        context.report(Rule::ExtensionLengthMismatch, file, field.offsetOf(ATTR_DB_LENGTH),
                       field.name,
                       "dbLength " + std::to_string(field.dbLength) + " differs from length " +
                           std::to_string(field.length) +
                           ": tables are created with dbLength and reconciled to length");
}

}  // namespace

void applyFileRules(FileFields& entry) {
    FileFindings& context = entry.findings;
    // Whether a file can be read, has the elements the library needs and names each field
    // once is the library's check; its findings are there already.
    if (entry.file->status() != DefinitionFile::Status::Read) return;
    checkForgivenMarkup(context, *entry.file);
    if (!entry.file->hasRoot()) {
        checkRoot(context, *entry.file);
        return;
    }
    checkEncoding(context, *entry.file);
    checkUnread(context, entry);

    // Each field's rules look at that field alone, so a large file is checked in parts side by
    // side, each part after the first into findings of its own that follow those before: the
    // main file's rules are on the longest path of a check, and a field may have a finding each.
    std::vector<FileFindings> laterParts(partsFor(entry.fields.size()) - 1);
    inParts(entry.fields.size(), [&entry, &laterParts](size_t part, size_t begin, size_t end) {
        FileFindings& sink = part == 0 ? entry.findings : laterParts[part - 1];
        std::vector<const Parameter*> unknown;
        for (size_t i = begin; i < end; ++i) {
            if (entry.repeated[i]) continue;
            checkAttributes(sink, entry.fields[i], unknown);
            checkTypes(sink, entry.fields[i], !entry.isMain);
        }
    });
    size_t joined = context.diagnostics.size();
    for (const FileFindings& later : laterParts) joined += later.diagnostics.size();
    context.reserve(joined);
    for (FileFindings& later : laterParts) context.append(std::move(later));
}

void orderByName(FileFields& entry) {
    std::vector<NamedField>& order = entry.fieldsByName;
    order.clear();
    order.reserve(entry.fields.size());
    for (size_t i = 0; i < entry.fields.size(); ++i)
        if (!entry.repeated[i]) order.push_back(NamedField{entry.fields[i].name, &entry.fields[i]});
    // The repeats left out, every name is there once.
    std::sort(order.begin(), order.end(),
              [](const NamedField& a, const NamedField& b) { return a.name < b.name; });
}

void indexFieldNames(FileFields& entry) {
    const std::vector<Node>& nodes = entry.file->fields();
    entry.byName.reserve(nodes.size());
    entry.repeated.assign(nodes.size(), false);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The name the field reader takes (FieldDefinition::name); the index keeps the field's
        // place, which it does not read.
        const FieldDefinition* field = &entry.fields[i];
        if (entry.byName.insert(trimBlanks(nodes[i].name), field) != field)
            entry.repeated[i] = true;
    }
}

}  // namespace alarmdef_lint

namespace alarmdef_lint {

void attachLibraryFindings(FileFields& entry, DiagnosticList& library) {
    FileFindings& findings = entry.findings;
    if (findings.causes.empty()) return;
    const DefinitionFile& file = *entry.file;
    std::vector<bool> joined(findings.causes.size(), false);
    std::vector<size_t> replaced;  // the causes' own findings that a library finding took over
    for (Diagnostic& d : library.mutableItems()) {
        if (d.rule != Rule::MissingElement || d.severity != Severity::Error ||
            d.file != file.name())
            continue;
        for (size_t i = 0; i < findings.causes.size(); ++i) {
            const StructureCause& cause = findings.causes[i];
            const SourcePosition searched = file.positionOf(cause.parentOffset);
            if (d.line != searched.line || d.column != searched.column) continue;
            if (!cause.missing.empty() && d.message.find(cause.missing) == std::string::npos)
                continue;
            if (!joined[i]) {
                joined[i] = true;
                const Diagnostic& own = findings.diagnostics[cause.diagnostic];
                d.line = own.line;
                d.column = own.column;
                d.byteColumn = own.byteColumn;
                d.message = own.message;
                d.hint = own.hint;
                replaced.push_back(cause.diagnostic);
            } else {
                CauseText text = causeAt(file, cause.offset);
                d.severity = Severity::Note;
                d.message += text.suffix;
                d.hint = std::move(text.hint);
            }
            break;
        }
    }
    std::sort(replaced.begin(), replaced.end());
    std::vector<Diagnostic>& own = findings.diagnostics.mutableItems();
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        own.erase(own.begin() + static_cast<std::ptrdiff_t>(*it));
    findings.causes.clear();  // their indexes no longer hold
}

}  // namespace alarmdef_lint

namespace alarmdef_lint {

void explainMissingLengths(LintContext& context, DiagnosticList& library) {
    for (Diagnostic& d : library.mutableItems()) {
        if (d.rule != Rule::IntegerWidth || d.field.empty()) continue;
        for (const FileFields& entry : context.files) {
            if (!entry.file || entry.file->name() != d.file) continue;
            const FieldDefinition* field = entry.byName.find(d.field);
            if (field == nullptr || field->misspeltLength == nullptr) continue;
            const Parameter& p = *field->misspeltLength;
            const SourcePosition at = entry.file->positionOf(p.offset);
            d.line = at.line;
            d.column = at.column;
            d.byteColumn = at.byteColumn;
            d.message = "the field has no length: " + quoted(p.name) +
                        " is no attribute the library reads, so it is " + d.message;
            d.hint = "did you mean 'length'?";
            field->misspeltLength = nullptr;  // said
        }
    }
    // A misspelt length no finding has said (the field was refused for another reason, say)
    // is the unknown attribute it is.
    for (const FileFields& entry : context.files)
        for (const FieldDefinition& field : entry.fields)
            if (field.misspeltLength != nullptr)
                context.report(
                    Rule::UnknownAttribute, field.file, field.misspeltLength->offset, field.name,
                    "unknown attribute " + quoted(field.misspeltLength->name) + " is ignored",
                    "did you mean 'length'?");
}

}  // namespace alarmdef_lint
