// Rules on the table definitions and on the columns their fields become: what the field log
// of each defined table and the creation of that table on each database product need.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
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
// else (for the first few unknown entries) a name at most two edits away; the first definition
// of that name. Made on first use.
class FieldSuggestions {
  public:
    explicit FieldSuggestions(const LintContext& context) : m_context(context) {}

    const FieldDefinition* meant(std::string_view entry) {
        if (m_byLowerName.empty())
            for (const FileFields& file : m_context.files)
                for (const FieldDefinition& field : file.fields)
                    m_byLowerName.emplace(kORTtext::lowerAscii(std::string(field.name)), &field);
        const auto same = m_byLowerName.find(kORTtext::lowerAscii(std::string(entry)));
        if (same != m_byLowerName.end()) return same->second;
        if (++m_searched > kMaxSearches) return nullptr;
        const FieldDefinition* best = nullptr;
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

    // True when some table entry of some file names `field`.
    bool listed(std::string_view field) {
        if (m_entries.empty())
            for (const FileFields& file : m_context.files)
                for (const Node& table : file.file->tables())
                    for (const Parameter& p : table.parameters)
                        m_entries.insert(trimBlanks(p.name));
        return m_entries.count(field) != 0;
    }

  private:
    static const size_t kMaxSearches = 64;

    const LintContext& m_context;
    std::unordered_map<std::string, const FieldDefinition*> m_byLowerName;
    std::unordered_set<std::string_view> m_entries;
    size_t m_searched = 0;
};

// Two fields of one table with one column name: one error at the later field's column name,
// however many tables list both, with a note at the earlier one's.
struct ColumnClash {
    const FieldDefinition* first;
    const FieldDefinition* second;
    std::vector<std::string_view> tables;
};

void reportColumnClashes(LintContext& context, const std::vector<ColumnClash>& clashes) {
    for (const ColumnClash& clash : clashes) {
        const FieldDefinition& first = *clash.first;
        const FieldDefinition& second = *clash.second;
        std::string tables;
        for (std::string_view table : clash.tables)
            tables += (tables.empty() ? "" : ", ") + quoted(table);
        const size_t at = second.offsetOf(ATTR_DB_NAME);
        const CauseText firstPlace = causeAt(*first.file, first.offsetOf(ATTR_DB_NAME));
        context.report(
            Rule::DuplicateColumn, second.file, at, second.name,
            "column name " + quoted(second.dbName) + " of " + quoted(second.name) +
                " is also the column of " + quoted(first.name) + firstPlace.suffix + ", and " +
                (clash.tables.size() == 1 ? "table " + tables + " lists"
                                          : "tables " + tables + " list") +
                " both: creating " + (clash.tables.size() == 1 ? "it" : "them") + " fails");
        CauseText cause = causeAt(*second.file, at);
        context.report(Rule::DuplicateColumn, Severity::Note, first.file,
                       first.offsetOf(ATTR_DB_NAME), first.name,
                       "column name " + quoted(first.dbName) + " of " + quoted(first.name) +
                           " is taken again by " + quoted(second.name) + cause.suffix,
                       std::move(cause.hint));
    }
}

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
    std::set<const FieldDefinition*> misspeltDefinitions;
    std::vector<ColumnClash> clashes;  // in the order found
    std::map<std::pair<const FieldDefinition*, const FieldDefinition*>, size_t> clashIndex;

    // A file that could not be read, or lists no fields, is already an error; what its
    // tables or fields would have been is unknown, so the rules that need them keep quiet.
    bool allFieldsKnown = true;
    for (const FileFields& entry : context.files)
        allFieldsKnown = allFieldsKnown && entry.file->status() == DefinitionFile::Status::Read &&
                         entry.file->hasRoot() && entry.file->hasFieldDefine();
    const FileFields* main = context.mainFile();
    const bool mainTablesKnown =
        main != nullptr && main->file->status() == DefinitionFile::Status::Read &&
        (main->file->hasRoot() || context.misspeltMainTableDef != kNoPlace);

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
                if (context.misspeltMainTableDef != kNoPlace) {
                    // The library does not reach the main file's table list: that is the
                    // error, this follows.
                    CauseText cause = causeAt(*main->file, context.misspeltMainTableDef);
                    context.report(Rule::TableNotInMain, Severity::Note, entry.file.get(),
                                   table->offset, "",
                                   "table " + quoted(tableName) +
                                       " is not defined by the main file, whose TableDef the "
                                       "library does not read" +
                                       cause.suffix,
                                   std::move(cause.hint));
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
        // Column name (without regard to case, as the products compare them) -> its field.
        std::unordered_map<std::string_view, const FieldDefinition*, CaseInsensitiveHash,
                           CaseInsensitiveEqual>
            columns;
        columns.reserve(log.size());
        for (size_t position = 0; position < log.size(); ++position) {
            const TableEntry& entry = log[position];
            const FieldDefinition* found = fieldNamed(entry.name);
            if (found == nullptr) {
                if (allFieldsKnown && !isDefined(entry.name)) {
                    const FieldDefinition* meant = suggestions.meant(entry.name);
                    if (context.unreadFieldsFile != nullptr) {
                        // Likely a field of the element the library does not read: that is the
                        // error, this follows from it.
                        CauseText cause =
                            causeAt(*context.unreadFieldsFile, context.unreadFieldsOffset);
                        context.report(Rule::TableUnknownField, Severity::Note, entry.file,
                                       entry.entry->offset, entry.name,
                                       "table " + quoted(tableName) + " lists " +
                                           quoted(entry.name) +
                                           ", which no field the library reads defines: the "
                                           "element that holds it is not read" +
                                           cause.suffix,
                                       std::move(cause.hint));
                        continue;
                    }
                    const std::string unknown = "table " + quoted(tableName) + " lists " +
                                                quoted(entry.name) +
                                                ", which no file defines as a field";
                    if (meant != nullptr && !suggestions.listed(meant->name)) {
                        // A definition no table lists, named like what the tables list: the
                        // definition is misspelt, and each entry follows from it.
                        if (misspeltDefinitions.insert(meant).second)
                            context.report(Rule::FieldNameUnlisted, meant->file,
                                           meant->node->offset, meant->name,
                                           "field " + quoted(meant->name) +
                                               " is listed by no table, which list " +
                                               quoted(entry.name) +
                                               " instead: no file defines that, so their field "
                                               "logs fail",
                                           "did you mean " + quoted(entry.name) + "?");
                        CauseText cause = causeAt(*meant->file, meant->node->offset);
                        context.report(Rule::TableUnknownField, Severity::Note, entry.file,
                                       entry.entry->offset, entry.name, unknown + cause.suffix,
                                       std::move(cause.hint));
                        continue;
                    }
                    context.report(Rule::TableUnknownField, entry.file, entry.entry->offset,
                                   entry.name, unknown,
                                   meant == nullptr ? std::string()
                                                    : "did you mean " + quoted(meant->name) + "?");
                }
                continue;
            }
            const FieldDefinition& field = *found;
            field.listedByTable = true;
            auto column = columns.emplace(field.dbName, &field);
            if (!column.second) {
                const FieldDefinition* first = column.first->second;
                auto clash = clashIndex.emplace(std::make_pair(first, &field), clashes.size());
                if (clash.second) clashes.push_back(ColumnClash{first, &field, {}});
                clashes[clash.first->second].tables.push_back(tableName);
            }
        }
    }

    reportColumnClashes(context, clashes);
    for (const FieldDefinition* field : context.acceptedMain) checkColumn(context, *field);
    for (const FieldDefinition* field : context.acceptedModule) checkColumn(context, *field);
}

}  // namespace alarmdef_lint
