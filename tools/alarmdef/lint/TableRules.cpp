// Rules on the table definitions and on the columns their fields become: what the field log
// of each defined table and the creation of that table on each database product need.
#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "lint/ColumnRules.h"
#include "lint/LintContext.h"

namespace alarmdef_lint {

namespace {

struct TableEntry {
    const DefinitionFile* file;
    const Parameter* entry;
    std::string_view name;  // trimmed
};

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

void applyTableRules(LintContext& context) {
    // The field a name finds in the installed manager: a module definition replaces a main
    // one of the same name.
    std::unordered_map<std::string_view, const FieldDefinition*> byName;
    for (const FieldDefinition* field : context.acceptedMain) byName[field->name] = field;
    for (const FieldDefinition* field : context.acceptedModule) byName[field->name] = field;
    // Names any file defines, also where the definition was dropped or rejected.
    std::unordered_set<std::string_view> defined;
    for (const FileFields& entry : context.files)
        for (const FieldDefinition& field : entry.fields) defined.insert(field.name);

    // A file that could not be read, or lists no fields, is already an error; what its
    // tables or fields would have been is unknown, so the rules that need them keep quiet.
    bool allFieldsKnown = true;
    for (const FileFields& entry : context.files)
        allFieldsKnown = allFieldsKnown && entry.file->status() == DefinitionFile::Status::Read &&
                         entry.file->hasRoot() && entry.file->hasFieldDefine();
    const FileFields* main = context.mainFile();
    const bool mainTablesKnown = main != nullptr &&
                                 main->file->status() == DefinitionFile::Status::Read &&
                                 main->file->hasRoot();

    // Tables in the order they first appear: the main file's, then the module files'.
    std::vector<std::string_view> tableNames;
    std::map<std::string_view, const Node*> mainTables;
    for (const FileFields& entry : context.files) {
        if (entry.file->status() != DefinitionFile::Status::Read) continue;
        for (const Node& table : entry.file->tables()) {
            if (std::find(tableNames.begin(), tableNames.end(), table.name) == tableNames.end())
                tableNames.push_back(table.name);
            if (entry.isMain) mainTables.emplace(table.name, &table);
            for (const Parameter& nested : table.nestedElements)
                context.report("table-nested-element", entry.file.get(), nested.offset, nested.name,
                               "element " + quoted(nested.name) + " in table " +
                                   quoted(table.name) +
                                   " has child elements: the library drops it");
        }
    }

    for (std::string_view tableName : tableNames) {
        // The table's field log: the main file's list, then what module files add (a name
        // a module file repeats is taken once).
        std::vector<TableEntry> log;
        std::unordered_set<std::string_view> inMain;
        std::unordered_set<std::string_view> fromModules;
        const bool definedByMain = mainTables.count(tableName) != 0;
        for (const FileFields& entry : context.files) {
            if (entry.file->status() != DefinitionFile::Status::Read) continue;
            for (const Node& table : entry.file->tables()) {
                if (table.name != tableName) continue;
                if (!entry.isMain && !definedByMain) {
                    if (!mainTablesKnown) continue;
                    context.report(
                        "table-not-in-main", entry.file.get(), table.offset, "",
                        "table " + quoted(tableName) +
                            " is not defined by the main file: its field log cannot "
                            "be built",
                        "add <" + std::string(tableName) + "> to the main file's TableDef");
                    continue;
                }
                for (const Parameter& p : table.parameters) {
                    const std::string_view name = trimBlanks(p.name);
                    if (entry.isMain) {
                        if (inMain.count(name) != 0) {
                            context.report(
                                "table-repeated-field", entry.file.get(), p.offset, name,
                                "table " + quoted(tableName) + " lists " + quoted(name) + " twice");
                            continue;
                        }
                    } else {
                        if (!fromModules.insert(name).second) continue;
                        if (inMain.count(name) != 0) {
                            context.report("table-repeated-field", entry.file.get(), p.offset, name,
                                           "table " + quoted(tableName) + " already lists " +
                                               quoted(name) + " in the main file",
                                           "list the field in one file only");
                            continue;
                        }
                    }
                    log.push_back(TableEntry{entry.file.get(), &p, name});
                    if (entry.isMain) inMain.insert(name);
                }
            }
        }
        if (!definedByMain) continue;

        // Columns of the table: every name must be a field, each column name once.
        std::unordered_map<std::string, size_t> columns;  // column name -> log position
        for (size_t position = 0; position < log.size(); ++position) {
            const TableEntry& entry = log[position];
            auto found = byName.find(entry.name);
            if (found == byName.end()) {
                if (allFieldsKnown && defined.count(entry.name) == 0)
                    context.report("table-unknown-field", entry.file, entry.entry->offset,
                                   entry.name,
                                   "table " + quoted(tableName) + " lists " + quoted(entry.name) +
                                       ", which no file defines as a field");
                continue;
            }
            context.tabled.insert(entry.name);
            const FieldDefinition& field = *found->second;
            auto column = columns.emplace(upperAscii(field.dbName), position);
            if (!column.second) {
                const TableEntry& other = log[column.first->second];
                context.report(
                    "duplicate-column", entry.file, entry.entry->offset, entry.name,
                    "table " + quoted(tableName) + ": column " + quoted(field.dbName) + " of " +
                        quoted(entry.name) + " is also the column of " + quoted(other.name) + " (" +
                        other.file->name() + ":" +
                        std::to_string(other.file->positionOf(other.entry->offset).line) + ")");
            }
        }
    }

    for (const FieldDefinition* field : context.acceptedMain) checkColumn(context, *field);
    for (const FieldDefinition* field : context.acceptedModule) checkColumn(context, *field);
}

}  // namespace alarmdef_lint
