/*
 * Holds the fixed list of lint rules and resolves a rule id to its entry. The list is built once,
 * on first use, and stays constant afterwards, so references and pointers to its entries hold
 * until the program's statics are destroyed. A second static table, made from the list on the
 * first lookup, maps ids to those entries; it stores pointers, not copies, so both functions hand
 * out the same data. Nothing has to be set up beforehand: the first lookup builds the list itself
 * when no one asked for it earlier. An id without an entry ends the process instead of returning.
 */
#include "lint/RuleCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace alarmdef_lint {

// Returns the one shared list, in the order written here, for walks over all rules; a single rule
// is found through ruleInfo(). The language guards the initialisation of a local static, so
// threads that arrive together wait while one of them builds the list. Later calls only read a
// const vector and need no lock.
const std::vector<RuleInfo>& ruleCatalogue() {
    // Entries are positional: id, default severity, a flag, what is wrong, what to do. The last
    // two are both text, so swapping them still compiles. The flag does not follow from the
    // severity: main-field-in-module-group and module-field-no-group are warnings with true, while
    // the errors of the second group have false. A severity here is only the default:
    // unread-element stands as a warning although its text names a case that is an error, and
    // DiagnosticSink::report() has an overload that takes the severity for such cases. Adjacent
    // literals are joined as they stand, so a broken text needs its blank before the closing
    // quote.
    static const std::vector<RuleInfo> rules = {
        // Why the library rejects a set.
        {"unreadable-file", Severity::Error, true,
         "a definition file cannot be read, or its bytes do not convert from its encoding",
         "make the file readable, and correct the bytes at the given place (or the encoding "
         "the file declares)"},
        {"xml-syntax", Severity::Error, true, "a definition file is not well-formed XML",
         "correct the XML at the given position"},
        {"missing-element", Severity::Error, true,
         "the main file, or an element the library needs, is missing (AlarmFieldDef, "
         "FieldDefine; in the main file ExtParamCount with IntExtParam and StrExtParam, each "
         "with GroupCount and GroupDefine)",
         "add the element"},
        {"layout-count-mismatch", Severity::Error, true,
         "GroupDefine lists another number of groups than GroupCount says",
         "give GroupDefine one parameter per group, GroupCount in all"},
        {"duplicate-field", Severity::Error, true, "a field name occurs twice in one file",
         "rename or remove one of them"},
        {"unknown-type", Severity::Error, true,
         "a type other than Integer, String, IntExt or StrExt (exact case)",
         "write one of the four type words"},
        {"integer-width", Severity::Error, true, "an Integer field whose length is not 1, 2 or 4",
         "give the width in bytes: 1, 2 or 4"},
        {"negative-slot", Severity::Error, true,
         "a negative group or index (extension fields; every field of a module file)",
         "count groups and indexes from 0"},
        {"slot-outside-group", Severity::Error, true,
         "an extension field whose group or index lies beyond the declared layout",
         "use a declared group and an index below its parameter count, or declare more"},
        {"slot-taken", Severity::Error, true,
         "two extension fields of one kind in the same group and index",
         "give each field a slot of its own"},
        {"group-overfull", Severity::Error, true,
         "a group holds more fields than its declared parameter count",
         "raise the group's count in GroupDefine, or move fields"},
        {"module-mixed-groups", Severity::Error, true,
         "a module file whose fields carry different groups",
         "give every field of a module file the file's one group"},
        {"layout-limit", Severity::Error, true,
         "a module group above 65535, or a layout over 65536 groups or 4194304 parameters",
         "use fewer, smaller groups"},
        {"library-rejection", Severity::Error, true,
         "the library rejected the set for a reason no other rule describes",
         "see the library's message"},
        {"main-field-in-module-group", Severity::Warning, true,
         "a main-file extension field in a group beyond the main file's declared groups, which "
         "the module files fill (an error when a module field is given the same slot)",
         "use one of the main file's groups, or declare more in GroupCount and GroupDefine"},
        // Accepted, but a deployment step fails.
        {"table-unknown-field", Severity::Error, false,
         "a table definition lists a name that no file defines as a field: the table's field "
         "log fails",
         "define the field, or correct the name"},
        {"table-repeated-field", Severity::Error, false,
         "a table lists one field twice (also once in the main file and once in a module file): "
         "the table's field log fails",
         "list each field once per table"},
        {"table-not-in-main", Severity::Error, false,
         "a module file adds to a table that the main file does not define: the table's field "
         "log fails",
         "define the table in the main file's TableDef"},
        {"invalid-table-name", Severity::Error, false,
         "a table of the main file's TableDef whose name is no plain SQL identifier (one owner "
         "prefix allowed): table maintenance refuses to create or change it",
         "name the table with an ASCII letter or _, then letters, digits, _, $ or #"},
        {"duplicate-column", Severity::Error, false,
         "two fields of one table have the same column name (dbName, compared without case): "
         "creating the table fails",
         "give each field of the table its own dbName"},
        {"invalid-column-name", Severity::Error, false,
         "a dbName that is no plain SQL identifier (blank, semicolon, quote, over 128 "
         "characters, ...): table maintenance refuses it",
         "use an ASCII letter or _, then letters, digits, _, $ or #"},
        {"no-column-type", Severity::Error, false,
         "a field whose dbType/dbLength (or IntExt type/length) has no column type: an unknown "
         "dbType word, or an integer width other than 1, 2 or 4",
         "use a known dbType and an integer width of 1, 2 or 4"},
        {"reserved-column-name", Severity::Error, false,
         "a column name that a database product reserves: creating the table fails there",
         "choose another dbName"},
        {"column-name-too-long", Severity::Error, false,
         "a dbName longer than a database product allows for a name (ProductFacts)",
         "use a shorter dbName"},
        {"postgresql-name-too-long", Severity::Error, false,
         "a dbName, a table name or an index name made from it (I_<table>_<n>) longer than "
         "PostgreSQL keeps of a name (63 bytes): table maintenance refuses it there",
         "use a shorter dbName or table name"},
        {"text-length-unstorable", Severity::Error, false,
         "a text column of length 0 or longer than a database product can store (ProductFacts; "
         "SQL Server columns are nvarchar, the others varchar)",
         "give a length between 1 and the smallest product maximum"},
        // Accepted and deployable, but very likely not what was meant.
        {"unknown-attribute", Severity::Warning, false,
         "an attribute the library does not read (a misspelling or wrong case, such as lenght "
         "or DBName): it is ignored",
         "write the attribute's exact name"},
        {"repeated-attribute", Severity::Warning, false,
         "an attribute given twice (as attribute and child element, or two child elements): "
         "only the first counts",
         "give it once"},
        {"ignored-element", Severity::Warning, false,
         "a child element of a field that has elements of its own: the library ignores it",
         "write the attribute as text only"},
        {"flag-value", Severity::Warning, false,
         "a flag other than true or false (True, yes, 1): only the exact word true is true",
         "write true or false"},
        {"number-format", Severity::Warning, false,
         "a number with other characters (64abc is read as 64, abc as 0) or out of range",
         "write a plain decimal number"},
        {"default-ignored", Severity::Warning, false,
         "a defaultValue on a field whose database type is no extension type: it is ignored",
         "remove it, or make the field IntExt or StrExt"},
        {"default-truncated", Severity::Warning, false,
         "a StrExt defaultValue longer than the field's length: it is stored cut to the length",
         "shorten the default, or raise the length"},
        {"slot-ignored", Severity::Warning, false,
         "an Integer or String field with a group or index: only IntExt and StrExt fields have "
         "an extension slot, so they are ignored (StrExt meant?)",
         "use IntExt or StrExt, or drop group and index"},
        {"text-length-zero", Severity::Warning, false,
         "a StrExt field without length: its maximum length is 0, so every value and the "
         "default are cut to the empty text",
         "give the field a length"},
        {"extension-length-mismatch", Severity::Warning, false,
         "an extension field whose dbLength differs from length: the first reconciliation "
         "resizes the column that table creation made",
         "drop dbLength, or make it equal to length"},
        {"module-replaces-main", Severity::Warning, false,
         "a module field with the name of a main-file field: lookups by name meet two "
         "definitions",
         "rename the module field"},
        {"module-field-dropped", Severity::Warning, false,
         "a field already defined by an earlier module file (directory order): this one is "
         "dropped",
         "define the field in one module file only"},
        {"module-group-shared", Severity::Warning, false,
         "one group spread over several module files: its size depends on directory order",
         "give each module file its own group"},
        {"module-field-no-group", Severity::Warning, true,
         "a module field without a group (or one that reads as 0): it adds a layout group and "
         "shifts every module group by one (an error when that makes module slots no longer "
         "fit)",
         "give the field the file's group"},
        {"module-file-skipped", Severity::Note, false,
         "a directory entry that looks like a module file but is not read: a link that leads "
         "nowhere or into a loop, a directory, the suffix in another letter case",
         "name module files exactly ..._alarm_define_ext.xml and make them regular files"},
        {"unread-element", Severity::Warning, false,
         "an element the library never reads (a misspelt TableDef or FieldDefine, a second "
         "FieldDefine or TableDef, a field outside FieldDefine, a second element of one table, "
         "ExtParamCount in a module file, ...): an error when it holds fields or table entries",
         "write the element the library reads, or remove it"},
        {"unread-attribute", Severity::Warning, false,
         "an attribute the library never reads on a structural element (AlarmFieldDef, "
         "FieldDefine, TableDef, ExtParamCount, IntExtParam, ...)",
         "remove it"},
        {"table-nested-element", Severity::Warning, false,
         "an element nested inside a table's field list: the library drops it",
         "list fields as empty elements directly under the table"},
        {"private-use-characters", Severity::Warning, false,
         "the declared encoding turns the file's bytes into private-use characters: the "
         "declaration likely does not match the bytes",
         "declare the encoding the file is saved in"},
        {"group-underused", Severity::Note, false,
         "a group declared larger than the fields that use it (the library only reports it)",
         "lower the group's count, or add the fields"},
    };
    // Returned by reference because ruleInfo() keeps pointers to the elements; they would dangle
    // if each call made a vector of its own.
    return rules;
}

// Finds the entry whose id equals `id` exactly, letter case included. `id` need only live for the
// call, as nothing of it is stored. "number-format" gives that warning's entry, while
// "Number-Format" matches nothing and aborts. The compiler does not compare the ids that rules
// report with those in the catalogue, so a new rule needs its entry before any code reports under
// its id, and a renamed one must change in both places.
const RuleInfo& ruleInfo(std::string_view id) {
    // Every finding looks its rule up: by a table, not a walk of the catalogue, and without
    // making a string of the id.
    static const std::unordered_map<std::string_view, const RuleInfo*> byId = [] {
        // Keys view the catalogue's ids and values point at its entries, so the catalogue must
        // outlive this table. It does: its construction ends inside this initialiser at the
        // latest, and statics are destroyed in the reverse order of their completed construction.
        std::unordered_map<std::string_view, const RuleInfo*> table;
        // The loop variable has to be a reference: with a copy, &rule would point at an object
        // that is gone after each pass. emplace() keeps the first entry of an id, so a second
        // entry with the same id would still be in the catalogue but never be found here.
        for (const RuleInfo& rule : ruleCatalogue()) table.emplace(rule.id, &rule);
        // The finished map becomes the const byId and is not changed again, so several threads may
        // search it at once without a lock.
        return table;
    }();
    // find() leaves the map as it is for an unknown id, where operator[] would have to add a null
    // entry and so does not work on a const map.
    const auto found = byId.find(id);
    // The pointer needs no null check, since each one was taken from an element of the catalogue.
    if (found != byId.end()) return *found->second;
    // Reached only when a rule id in the linter's own code has no entry; no definition file can
    // supply one through the catalogue. A string_view need not end in a zero byte, so %.*s is
    // given the length to print, 3 for "abc". That argument must be an int, hence the cast: a
    // size_t passed through the variadic call would be undefined behaviour.
    std::fprintf(stderr, "alarmdef: internal error: unknown lint rule %.*s\n",
                 static_cast<int>(id.size()), id.data());
    // abort() does not return, which is why the function can end without a return value. It runs
    // no destructors or exit handlers, so output still buffered elsewhere may be lost.
    std::abort();
}

}  // namespace alarmdef_lint
