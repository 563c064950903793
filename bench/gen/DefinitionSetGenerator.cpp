/*
 * Renders each definition file as one string in memory and then writes it to disk in one go.
 * writeDefinitionSet first has the main file's fields made, because the extension layout at the
 * head of that file needs the group sizes counted on the way. The same field list then supplies
 * the field definitions, the table definitions and the names recorded in the DefinitionSet, which
 * keeps the three in agreement. The module files follow one by one, and a failed write ends the
 * run with the earlier files left in place. TempRoot is independent of this and supplies a
 * directory that disappears with its object.
 */
#include "gen/DefinitionSetGenerator.h"

#include <errno.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "utils/TempDirectory.h"

namespace alarmdef_bench {

namespace {

// findingsRoot in BenchSupport.cpp spells this name out again to overwrite the main file of its
// copy, so the two must change together.
const char* const kMainFileName = "dornsvc_alarm_define.xml";
const char* const kModuleSuffix = "_alarm_define_ext.xml";
// Both tables receive the same list of names, which is why the DefinitionSet records that list
// only once.
const char* const kTables[] = {"tbl_alm_log", "tbl_event_log"};

// One field as it is written.
struct Field {
    std::string name;
    std::string dbName;
    const char* type;
    // -1 marks a field outside the extension groups, which is written without "group" and "index".
    int group;
    // For an extension field the slot within its group and kind; for other fields the position in
    // the main file, which is not written but still decides "isDBIndex" and "idmap".
    int index;
    int length;
    bool elementForm;
    std::string defaultValue;  // empty: none
};

struct BuiltIn {
    const char* name;
    const char* type;
    int length;
};

// The built-in fields a real main file starts with; "location" and "addtionalText" set the
// manager's length limits.
const BuiltIn kBuiltIns[] = {
    {"listId", "Integer", 4},         {"eventSubType", "Integer", 2},
    {"logId", "Integer", 4},          {"moDn", "String", 255},
    {"neType", "Integer", 4},         {"neDn", "String", 255},
    {"agentSn", "Integer", 4},        {"alarmId", "Integer", 4},
    {"functionType", "Integer", 2},   {"severity", "Integer", 1},
    {"clearStatus", "Integer", 1},    {"ackStatus", "Integer", 1},
    {"ackOperator", "String", 64},    {"param1", "String", 128},
    {"param2", "String", 128},        {"param3", "String", 128},
    {"param4", "String", 128},        {"param5", "String", 128},
    {"param6", "String", 128},        {"param7", "String", 128},
    {"param8", "String", 128},        {"param9", "String", 128},
    {"param10", "String", 128},       {"location", "String", 255},
    {"addtionalText", "String", 250}, {"linkDn", "String", 255},
    {"linkType", "Integer", 2},       {"reasonId", "Integer", 4},
    {"clearOperator", "String", 64},  {"neDnStr", "String", 255},
    {"moDnStr", "String", 255},       {"linkDnStr", "String", 255},
};

// Pads to six digits, so numbered("intField_", 10) gives intField_000010. snprintf cuts off
// whatever exceeds 63 characters, so prefixes must stay short to keep the numbers intact.
std::string numbered(const char* prefix, int number) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%06d", prefix, number);
    return buffer;
}

// Converts ASCII letters only, so the column names do not depend on the locale.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The value is written without XML escaping, so callers must not pass quotes, ampersands or angle
// brackets; the same holds for appendLeaf.
void appendAttr(std::string& out, const char* name, const std::string& value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

// Begins with a line break and ends without one; appendField supplies the break before the closing
// tag of the field.
void appendLeaf(std::string& out, const char* name, const std::string& value) {
    out += "\n      <";
    out += name;
    out += '>';
    out += value;
    out += "</";
    out += name;
    out += '>';
}

// Writes one field in attribute or element form, with every attribute the reader knows.
void appendField(std::string& out, const Field& f) {
    const bool ext = f.group >= 0;
    // Collected once for both forms, so a field carries the same names, values and order whether
    // it is written with attributes or with child elements.
    std::vector<std::pair<const char*, std::string>> attrs;
    attrs.emplace_back("dbName", f.dbName);
    attrs.emplace_back("type", f.type);
    if (ext) {
        attrs.emplace_back("group", std::to_string(f.group));
        attrs.emplace_back("index", std::to_string(f.index));
    }
    attrs.emplace_back("length", std::to_string(f.length));
    if (!f.defaultValue.empty()) attrs.emplace_back("defaultValue", f.defaultValue);
    attrs.emplace_back("title", "Title of " + f.name);
    attrs.emplace_back("description", "Generated field " + f.name + " for the benchmarks");
    // True for indexes 0, 50, 100 and so on. Extension indexes start again in each group, so the
    // first field of each group and kind is among them.
    attrs.emplace_back("isDBIndex", f.index % 50 == 0 ? "true" : "false");
    attrs.emplace_back("isDBUnique", "false");
    attrs.emplace_back("isDBnullAllowed", "true");
    attrs.emplace_back("isPersistent", "true");
    attrs.emplace_back("idmap", f.index % 3 == 0 ? "bench" : "");

    out += "    <";
    out += f.name;
    if (!f.elementForm) {
        for (const auto& a : attrs) appendAttr(out, a.first, a.second);
        out += "/>\n";
        return;
    }
    out += '>';
    for (const auto& a : attrs) appendLeaf(out, a.first, a.second);
    out += "\n    </";
    out += f.name;
    out += ">\n";
}

void appendFieldDefine(std::string& out, const std::vector<Field>& fields) {
    out += "  <FieldDefine>\n";
    for (const Field& f : fields) appendField(out, f);
    out += "  </FieldDefine>\n";
}

void appendTableDef(std::string& out, const std::vector<std::string>& names) {
    out += "  <TableDef>\n";
    for (const char* table : kTables) {
        out += "    <";
        out += table;
        out += ">\n";
        for (const std::string& name : names) {
            out += "      <";
            out += name;
            out += "/>\n";
        }
        out += "    </";
        out += table;
        out += ">\n";
    }
    out += "  </TableDef>\n";
}

// Counts {2, 2} give GroupCount="2" and a GroupDefine with group0="2" group1="2". The space before
// each attribute comes from appendAttr.
void appendGroupCounts(std::string& out, const char* kind, const std::vector<int>& counts) {
    out += "    <";
    out += kind;
    out += " GroupCount=\"" + std::to_string(counts.size()) + "\">\n      <GroupDefine";
    for (size_t g = 0; g < counts.size(); ++g)
        appendAttr(out, ("group" + std::to_string(g)).c_str(), std::to_string(counts[g]));
    out += "/>\n    </";
    out += kind;
    out += ">\n";
}

// Creates the parents in turn: /tmp/a/b is tried as /tmp, /tmp/a and /tmp/a/b. Starting at
// position 1 keeps a leading slash from producing an empty prefix.
bool makeDirs(const std::string& path, std::string* error) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string prefix = path.substr(0, pos);
        // A directory that exists already is accepted, so shared parents and repeated runs pass.
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot create " + prefix + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& text, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered data may reach the disk only here and fail, as on a full
    // disk.
    if (std::fclose(file) != 0 || !ok) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// The main file's fields: the built-ins, then a mix of one Integer, one String, four IntExt
// and four StrExt fields in every ten, the extension fields alternating between groups 0 and 1.
std::vector<Field> mainFields(const DefinitionSetShape& shape, std::vector<int>* intCounts,
                              std::vector<int>* strCounts) {
    std::vector<Field> fields;
    fields.reserve(shape.mainFields);
    // The counters start at zero and serve as the next free index while the fields are made; at
    // the end they are the group sizes for the layout.
    intCounts->assign(2, 0);
    strCounts->assign(2, 0);
    const int builtIns = static_cast<int>(sizeof kBuiltIns / sizeof kBuiltIns[0]);
    int extSeen = 0;
    for (int k = 0; k < shape.mainFields; ++k) {
        Field f;
        f.group = -1;
        f.index = k;
        f.elementForm = k % 8 == 7;
        if (k < builtIns) {
            f.name = kBuiltIns[k].name;
            f.type = kBuiltIns[k].type;
            f.length = kBuiltIns[k].length;
        } else {
            // There are 32 built-ins, so k = 45 gives n = 13: an IntExt field named
            // intExtParam_000013 in group 1, with index 2 after n = 3 and n = 5.
            const int n = k - builtIns;
            switch (n % 10) {
                case 0:
                    f.name = numbered("intField_", n);
                    f.type = "Integer";
                    // Lengths 1, 2 and 4 in turn, for n = 0, 10 and 20.
                    f.length = (n / 10) % 3 == 0 ? 1 : (n / 10) % 3 == 1 ? 2 : 4;
                    break;
                case 1:
                    f.name = numbered("strField_", n);
                    f.type = "String";
                    // Ranges from 64 to 255.
                    f.length = 64 + n % 192;
                    break;
                default: {
                    // Remainders 2 to 5 become IntExt and 6 to 9 StrExt.
                    const bool isInt = n % 10 < 6;
                    std::vector<int>& counts = isInt ? *intCounts : *strCounts;
                    f.name = numbered(isInt ? "intExtParam_" : "strExtParam_", n);
                    f.type = isInt ? "IntExt" : "StrExt";
                    f.group = n % 2;
                    // Taking the index and counting it in one step leaves no gaps, so the layout
                    // fits the fields exactly. Integer and text fields are counted apart and may
                    // share a group and index.
                    f.index = counts[f.group]++;
                    f.length = isInt ? 4 : 32 + n % 224;
                    // The test for a positive defaultEvery must come first, as it guards the
                    // remainder against division by zero. With 16, the fields n = 2, 22, 42 and so
                    // on get a default, since every ten fields hold eight extension fields.
                    if (shape.defaultEvery > 0 && extSeen % shape.defaultEvery == 0)
                        f.defaultValue = isInt ? std::to_string(n % 1000) : "d" + f.name;
                    // extSeen++ has to stay first in this condition, where it runs for every
                    // extension field; behind another test it would miss some. The variant is
                    // appended as text: the first extension field is n = 2 with default "2", so
                    // variant 3 makes it "23". Without a default the variant changes nothing.
                    if (extSeen++ == 0 && shape.variant != 0 && !f.defaultValue.empty())
                        f.defaultValue += isInt ? std::to_string(shape.variant)
                                                : "v" + std::to_string(shape.variant);
                    break;
                }
            }
        }
        f.dbName = upper(f.name);
        fields.push_back(std::move(f));
    }
    return fields;
}

// Module file m: IntExt and StrExt fields in turn, all in group 2 + m, indexes from 0.
std::vector<Field> moduleFields(const DefinitionSetShape& shape, int module) {
    std::vector<Field> fields;
    fields.reserve(shape.moduleFields);
    // The module number in the prefix keeps names distinct between files, as each file numbers its
    // fields from 0.
    const std::string prefix = "mod" + std::to_string(module) + "_";
    for (int k = 0; k < shape.moduleFields; ++k) {
        const bool isInt = k % 2 == 0;
        Field f;
        f.name = numbered((prefix + (isInt ? "intExtParam_" : "strExtParam_")).c_str(), k);
        f.dbName = upper(f.name);
        f.type = isInt ? "IntExt" : "StrExt";
        // Groups 0 and 1 belong to the main file, so module files cannot collide with it or with
        // each other.
        f.group = 2 + module;
        // Neighbouring IntExt and StrExt fields share an index: in module 1, k = 4 and k = 5 both
        // get group 3, index 2.
        f.index = k / 2;
        f.length = isInt ? 4 : 64;
        f.elementForm = k % 8 == 7;
        // An even defaultEvery selects even k only, so just IntExt fields get a default; an odd
        // one reaches both kinds.
        if (shape.defaultEvery > 0 && k % shape.defaultEvery == 0)
            f.defaultValue = isInt ? std::to_string(k) : "d" + f.name;
        fields.push_back(std::move(f));
    }
    return fields;
}

// Stops at the end of a shorter list, and a count of 0 gives no names.
std::vector<std::string> firstNames(const std::vector<Field>& fields, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count && i < static_cast<int>(fields.size()); ++i)
        names.push_back(fields[i].name);
    return names;
}

void record(const std::vector<Field>& fields, DefinitionSet* out) {
    for (const Field& f : fields) {
        out->fieldNames.push_back(f.name);
        out->dbNames.push_back(f.dbName);
    }
}

}  // namespace

bool writeDefinitionSet(const std::string& root, const DefinitionSetShape& shape,
                        DefinitionSet* out, std::string* error) {
    *out = DefinitionSet();
    out->root = root;
    out->confDir = root + "/common/alarm/conf";
    if (!makeDirs(out->confDir, error)) return false;

    std::vector<int> intCounts;
    std::vector<int> strCounts;
    // Has to run before the text is begun, because it fills the counts that ExtParamCount states
    // ahead of the fields.
    const std::vector<Field> main = mainFields(shape, &intCounts, &strCounts);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmFieldDef>\n";
    text += "  <ExtParamCount>\n";
    appendGroupCounts(text, "IntExtParam", intCounts);
    appendGroupCounts(text, "StrExtParam", strCounts);
    text += "  </ExtParamCount>\n";
    appendFieldDefine(text, main);
    out->tableFields = firstNames(main, shape.tableFields);
    appendTableDef(text, out->tableFields);
    text += "</AlarmFieldDef>\n";
    const std::string mainPath = out->confDir + "/" + kMainFileName;
    if (!writeFile(mainPath, text, error)) return false;
    // The main file must be the first entry: findingsRoot reads files.front(), and the field log
    // baseline skips the first entry to get the module files.
    out->files.push_back(mainPath);
    out->totalBytes += static_cast<long>(text.size());
    record(main, out);

    for (int m = 0; m < shape.moduleFiles; ++m) {
        const std::vector<Field> fields = moduleFields(shape, m);
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmFieldDef>\n";
        appendFieldDefine(text, fields);
        const std::vector<std::string> tableNames = firstNames(fields, shape.moduleTableFields);
        // A module file without table fields gets no TableDef element at all.
        if (!tableNames.empty()) appendTableDef(text, tableNames);
        text += "</AlarmFieldDef>\n";
        const std::string path = out->confDir + "/bench" + std::to_string(m) + kModuleSuffix;
        if (!writeFile(path, text, error)) return false;
        out->files.push_back(path);
        out->totalBytes += static_cast<long>(text.size());
        record(fields, out);
        // Appended in file order, so 360 main fields and 5 from each of 8 modules make the 400
        // names the field log benchmark compares with.
        out->tableFields.insert(out->tableFields.end(), tableNames.begin(), tableNames.end());
    }
    return true;
}

TempRoot::TempRoot() {
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/alarmdef-bench-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the writable string. On failure
    // m_path stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

TempRoot::~TempRoot() {
    if (!m_path.empty()) kORTfiles::removeTree(m_path);
}

}  // namespace alarmdef_bench
