// Rules on the table definitions and on the columns their fields become: what the field log
// of each defined table and the creation of that table on each database product need.
#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "fmdb/harness/ToolInterface.h"
#include "lint/ColumnRules.h"
#include "lint/LintContext.h"
#include "utils/KortText.h"

namespace alarmdef_lint {

namespace {

struct TableEntry {
    const DefinitionFile* file;
    const Parameter* entry;
    std::string_view name;  // trimmed
};

unsigned char upperAscii(char c) { return static_cast<unsigned char>(kORTtext::asciiUpper(c)); }

struct CaseInsensitiveHash {
    size_t operator()(std::string_view text) const {
        std::uint64_t hash = kORTtext::kFnv1a64Offset;  // FNV-1a over the upper-case letters
        for (char c : text) hash = kORTtext::fnv1a64Step(hash, upperAscii(c));
        return static_cast<size_t>(hash);
    }
};

struct CaseInsensitiveEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (upperAscii(a[i]) != upperAscii(b[i])) return false;
        return true;
    }
};

// The field an unknown table entry most likely meant: the same name in another letter case,
// else (for the first few unknown entries) a name at most two edits away. Made on first use.
class FieldSuggestions {
  public:
    explicit FieldSuggestions(const LintContext& context) : m_context(context) {}

    std::string_view meant(std::string_view entry) {
        if (m_byLowerName.empty())
            for (const FileFields& file : m_context.files)
                for (const FieldDefinition& field : file.fields)
                    m_byLowerName.emplace(kORTtext::lowerAscii(std::string(field.name)),
                                          field.name);
        const auto same = m_byLowerName.find(kORTtext::lowerAscii(std::string(entry)));
        if (same != m_byLowerName.end()) return same->second;
        if (++m_searched > kMaxSearches) return std::string_view();
        std::string_view best;
        size_t bestDistance = 3;
        for (const auto& name : m_byLowerName) {
            if (name.first.size() + 2 < entry.size() || entry.size() + 2 < name.first.size())
                continue;
            const size_t distance =
                editDistance(kORTtext::lowerAscii(std::string(entry)), name.first);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = name.second;
            }
        }
        return best;
    }

  private:
    static const size_t kMaxSearches = 64;

    const LintContext& m_context;
    std::unordered_map<std::string, std::string_view> m_byLowerName;
    size_t m_searched = 0;
};

// The longest index name a created table gets: the FDN id index, "I_<table>_<n>" with n the
// number of index requests, numbered after them all. n is counted here as the listed fields
// with isDBIndex, which the requests never exceed.
template <typename FieldNamed>
std::string longestIndexName(std::string_view table, const std::vector<TableEntry>& log,
                             const FieldNamed& fieldNamed) {
    size_t indexed = 0;
    for (const TableEntry& entry : log) {
        const FieldDefinition* field = fieldNamed(entry.name);
        const Parameter* flag = field == nullptr ? nullptr : field->given[ATTR_IS_DB_INDEX];
        if (flag != nullptr && trimBlanks(flag->value) == "true") ++indexed;
    }
    return "I_" + std::string(table) + "_" + std::to_string(indexed);
}

// PostgreSQL keeps 63 bytes of a name: the table's name (each part of owner.table) and the
// index names made from it must fit.
void checkTableNameForPostgres(LintContext& context, const DefinitionFile& mainFile,
                               const Node& table, const std::string& index) {
    const size_t limit = kORTfmdb::DatabaseLocation::kPostgresLongestName;
    const std::string name(table.name);
    const size_t dot = name.find('.');
    const std::string part = dot == std::string::npos ? name : name.substr(dot + 1);
    const std::string owner = dot == std::string::npos ? std::string() : name.substr(0, dot);
    std::string what;
    if (part.size() > limit || owner.size() > limit) {
        what = "has " + std::to_string(std::max(part.size(), owner.size())) + " bytes";
    } else if (index.size() > limit) {
        what = "makes the index name " + quoted(index) + " of " + std::to_string(index.size()) +
               " bytes";
    } else {
        return;
    }
    context.report(Rule::PostgresqlNameTooLong, &mainFile, table.offset, "",
                   "table name " + quoted(table.name) + " " + what +
                       ", more than PostgreSQL keeps of a name (" + std::to_string(limit) +
                       "): creating the table fails there");
}

}  // namespace

void applyTableRules(LintContext& context) {
    // The field a name finds in the installed manager: a module definition replaces a main
    // one of the same name.
    const FileFields* mainEntry = context.mainFile();
    auto fieldNamed = [&](std::string_view name) -> const FieldDefinition* {
        const FieldDefinition* module = context.acceptedModuleByName.find(name);
        if (module != nullptr) return module;
        return mainEntry == nullptr ? nullptr : mainEntry->byName.find(name);
    };
    // Names any file defines, also where the definition was dropped or rejected: made on the
    // first name that is no accepted field, which a clean set never has.
    std::unordered_set<std::string_view> defined;
    auto isDefined = [&](std::string_view name) {
        if (defined.empty())
            for (const FileFields& entry : context.files)
                for (const FieldDefinition& field : entry.fields) defined.insert(field.name);
        return defined.count(name) != 0;
    };

    FieldSuggestions suggestions(context);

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
            if (entry.isMain && mainTables.emplace(table.name, &table).second &&
                !isPlainTableName(table.name))
                context.report(Rule::InvalidTableName, entry.file.get(), table.offset, "",
                               "table name " + quoted(table.name) +
                                   " is no plain SQL identifier: table maintenance refuses it");
            for (const Parameter& nested : table.nestedElements)
                context.report(
                    Rule::TableNestedElement, entry.file.get(), nested.offset, nested.name,
                    "element " + quoted(nested.name) + " in table " + quoted(table.name) +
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
        // A module file without the table adds nothing; the files after it still add theirs.
        for (const FileFields& entry : context.files) {
            if (entry.file->status() != DefinitionFile::Status::Read) continue;
            const Node* table = nullptr;  // the reader takes the first element of the name
            for (const Node& candidate : entry.file->tables())
                if (candidate.name == tableName && table == nullptr) table = &candidate;
            if (table == nullptr) continue;
            if (!entry.isMain && !definedByMain) {
                if (!mainTablesKnown) continue;
                if (context.misspeltMainTableDef != 0) {
                    // The main file's table list is misspelt: that is the error, this follows.
                    const SourcePosition at = main->file->positionOf(context.misspeltMainTableDef);
                    context.report(Rule::TableNotInMain, Severity::Note, entry.file.get(),
                                   table->offset, "",
                                   "table " + quoted(tableName) +
                                       " is not defined by the main file, whose TableDef is "
                                       "misspelt (" +
                                       main->file->name() + ":" + std::to_string(at.line) + ")",
                                   "correct the main file's TableDef");
                    continue;
                }
                context.report(Rule::TableNotInMain, entry.file.get(), table->offset, "",
                               "table " + quoted(tableName) +
                                   " is not defined by the main file: its field log cannot "
                                   "be built",
                               "add <" + std::string(tableName) + "> to the main file's TableDef");
                continue;
            }
            for (const Parameter& p : table->parameters) {
                const std::string_view name = trimBlanks(p.name);
                if (entry.isMain) {
                    if (inMain.count(name) != 0) {
                        context.report(
                            Rule::TableRepeatedField, entry.file.get(), p.offset, name,
                            "table " + quoted(tableName) + " lists " + quoted(name) + " twice");
                        continue;
                    }
                } else {
                    if (!fromModules.insert(name).second) continue;
                    if (inMain.count(name) != 0) {
                        context.report(Rule::TableRepeatedField, entry.file.get(), p.offset, name,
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
        if (!definedByMain) continue;
        const Node& table = *mainTables[tableName];
        if (isPlainTableName(table.name)) {
            const std::string index = longestIndexName(table.name, log, fieldNamed);
            checkTableName(context, *main->file, table, index);
            checkTableNameForPostgres(context, *main->file, table, index);
        }

        // Columns of the table: every name must be a field, each column name once.
        // Column name (without regard to case, as the products compare them) -> log position.
        std::unordered_map<std::string_view, size_t, CaseInsensitiveHash, CaseInsensitiveEqual>
            columns;
        columns.reserve(log.size());
        for (size_t position = 0; position < log.size(); ++position) {
            const TableEntry& entry = log[position];
            const FieldDefinition* found = fieldNamed(entry.name);
            if (found == nullptr) {
                if (allFieldsKnown && !isDefined(entry.name)) {
                    const std::string_view meant = suggestions.meant(entry.name);
                    if (context.unreadFieldsFile != nullptr) {
                        // Likely a field of the element the library does not read: that is the
                        // error, this follows from it.
                        const SourcePosition at =
                            context.unreadFieldsFile->positionOf(context.unreadFieldsOffset);
                        context.report(Rule::TableUnknownField, Severity::Note, entry.file,
                                       entry.entry->offset, entry.name,
                                       "table " + quoted(tableName) + " lists " +
                                           quoted(entry.name) +
                                           ", which no field the library reads defines (see the "
                                           "unread element at " +
                                           context.unreadFieldsFile->name() + ":" +
                                           std::to_string(at.line) + ")",
                                       "correct the element the library does not read");
                        continue;
                    }
                    context.report(
                        Rule::TableUnknownField, entry.file, entry.entry->offset, entry.name,
                        "table " + quoted(tableName) + " lists " + quoted(entry.name) +
                            ", which no file defines as a field",
                        meant.empty() ? std::string() : "did you mean " + quoted(meant) + "?");
                }
                continue;
            }
            const FieldDefinition& field = *found;
            field.listedByTable = true;
            auto column = columns.emplace(field.dbName, position);
            if (!column.second) {
                const TableEntry& other = log[column.first->second];
                context.report(
                    Rule::DuplicateColumn, entry.file, entry.entry->offset, entry.name,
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
