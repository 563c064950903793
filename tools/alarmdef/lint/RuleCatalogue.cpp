/*
 * Gives each lint rule its usual severity, a summary of what it finds and a hint for mending it.
 * The entries are constant and ruleInfo keeps no state, so it can be called in any order. They run
 * in groups: what makes the library reject a set, what it accepts but fails in a deployment step,
 * and what works but is probably not meant. Several summaries name cases in which a finding has
 * another severity than the entry, so the severity here is the usual one and not a promise for
 * each finding.
 */
#include "lint/RuleCatalogue.h"

namespace alarmdef_lint {

// A switch, not a table: a rule of the enumeration without its entry does not compile.
RuleInfo ruleInfo(Rule rule) {
    // Keep this switch without a default label: with one, compilers no longer point out an
    // enumerator that has no case. The texts are adjacent literals that the compiler joins, so
    // each piece but the last needs its blank at the end, or two words run together.
    switch (rule) {
        // Why the library rejects a set.
        case Rule::UnreadableFile:
            // Covers failures before any XML is parsed: reading the bytes and converting them from
            // the declared encoding.
            return {Severity::Error,
                    "a definition file cannot be read, or its bytes do not convert from its "
                    "encoding",
                    "make the file readable, and correct the bytes at the given place, or "
                    "declare the encoding the file is saved in"};
        case Rule::XmlSyntax:
            // explainSyntaxErrors adds the open element, comment or tag to the message, and the
            // note, which carries this same rule but the severity Note.
            return {Severity::Error,
                    "a definition file is not well-formed XML: where the parser stopped, with "
                    "what was open there (an element, a comment, a tag) and a note where it was "
                    "opened",
                    "correct the XML at the given position"};
        case Rule::MissingElement:
            // Reported at a misspelt or wrapped element when one stands in the place, because that
            // is where the correction belongs.
            return {Severity::Error,
                    "the main file, or an element the library needs, is missing "
                    "(AlarmFieldDef, FieldDefine; in the main file ExtParamCount with "
                    "IntExtParam and StrExtParam, each with GroupCount and GroupDefine); at a "
                    "misspelt or wrapped element that stands in its place",
                    "add the element"};
        case Rule::LayoutCountMismatch:
            // Example: GroupCount 3 with a GroupDefine that has two parameters. This compares the
            // number of groups, not the number of fields in them.
            return {Severity::Error,
                    "GroupDefine lists another number of groups than GroupCount says",
                    "give GroupDefine one parameter per group, GroupCount in all"};
        case Rule::DuplicateField:
            // Concerns one file. The same name in a main and a module file is ModuleReplacesMain,
            // and in two module files ModuleFieldDropped.
            return {Severity::Error, "a field name occurs twice in one file",
                    "rename or remove one of them"};
        case Rule::UnknownType:
            // The comparison is exact, so "integer" or "STRING" is an unknown type as well.
            return {Severity::Error,
                    "a type other than Integer, String, IntExt or StrExt (exact case)",
                    "write one of the four type words"};
        case Rule::IntegerWidth:
            // Example: a length of 8 is rejected here. This is the length of an Integer field; the
            // width of a database column is the matter of NoColumnType.
            return {Severity::Error, "an Integer field whose length is not 1, 2 or 4",
                    "give the width in bytes: 1, 2 or 4"};
        case Rule::NegativeSlot:
            // In the main file this concerns extension fields, as other fields have no slot there.
            // In a module file the group of each field counts, so each field is held to it.
            return {Severity::Error,
                    "a negative group or index (extension fields; every field of a module "
                    "file)",
                    "count groups and indexes from 0"};
        case Rule::SlotOutsideGroup:
            // Example: with a declared count of 2 for group 0, the indexes 0 and 1 fit and index 2
            // is outside.
            return {Severity::Error,
                    "an extension field whose group or index lies beyond the declared layout",
                    "use a declared group and an index below its parameter count, or declare "
                    "more"};
        case Rule::SlotTaken:
            // IntExt and StrExt are laid out apart, so an IntExt and a StrExt field may both have
            // group 0 and index 0 without a clash.
            return {Severity::Error, "two extension fields of one kind in the same group and index",
                    "give each field a slot of its own"};
        case Rule::GroupOverfull:
            // Counts the fields of a group, whereas SlotOutsideGroup judges the index of a single
            // field. Example: three fields in a group declared with 2.
            return {Severity::Error, "a group holds more fields than its declared parameter count",
                    "raise the group's count in GroupDefine, or move fields"};
        case Rule::ModuleMixedGroups:
            // A module file stands for one group. The reverse case, one group in several files, is
            // accepted and is ModuleGroupShared.
            return {Severity::Error, "a module file whose fields carry different groups",
                    "give every field of a module file the file's one group"};
        case Rule::LayoutLimit:
            // Groups count from 0, so 65535 as the highest group and 65536 as the number of groups
            // are the same limit.
            return {Severity::Error,
                    "a module group above 65535, or a layout over 65536 groups or 4194304 "
                    "parameters",
                    "use fewer, smaller groups"};
        case Rule::LibraryRejection:
            // The catch-all for rejections without a rule of their own. It keeps a rejected set
            // from passing without an error, and the library's message is then the best
            // explanation there is.
            return {Severity::Error,
                    "the library rejected the set for a reason no other rule describes",
                    "see the library's message"};
        case Rule::MainFieldInModuleGroup:
            // A warning because the set still loads while the slot is free. It turns into an error
            // once a module field is given the same slot.
            return {Severity::Warning,
                    "a main-file extension field in a group beyond the main file's declared "
                    "groups, which the module files fill (an error when a module field is "
                    "given the same slot)",
                    "use one of the main file's groups, or declare more in GroupCount and "
                    "GroupDefine"};
        // Accepted, but a deployment step fails.
        case Rule::TableUnknownField:
            // Lowered to a note when another finding explains the missing field, so that one
            // mistake is not counted as an error twice.
            return {Severity::Error,
                    "a table definition lists a name that no file defines as a field: the "
                    "table's field log fails (a note when a misspelt definition or an unread "
                    "element is the cause)",
                    "define the field, or correct the name"};
        case Rule::FieldNameUnlisted:
            // The counterpart of TableUnknownField: the error stands at the misspelt definition,
            // and the table entries that miss it become notes pointing to it. One correction at
            // the definition then settles them all.
            return {Severity::Error,
                    "a field no table lists, named like a table entry that no file defines "
                    "(siteNme defined, siteName listed): the definition is misspelt, and the "
                    "tables' field logs fail; each such entry is a note pointing here",
                    "give the field the name the tables list"};
        case Rule::TableRepeatedField:
            // The entries of a module file add to the main file's table, so one entry in each
            // makes two in the same table.
            return {Severity::Error,
                    "a table lists one field twice (also once in the main file and once in a "
                    "module file): the table's field log fails",
                    "list each field once per table"};
        case Rule::TableNotInMain:
            // Module files can extend a table but not introduce one, so the definition belongs in
            // the main file.
            return {Severity::Error,
                    "a module file adds to a table that the main file does not define: the "
                    "table's field log fails",
                    "define the table in the main file's TableDef"};
        case Rule::InvalidTableName:
            // Example: "ops.alarm" passes with its one owner prefix, while "a.b.c" has two and
            // "1alarm" begins with a digit.
            return {Severity::Error,
                    "a table of the main file's TableDef whose name is no plain SQL identifier "
                    "(one owner prefix allowed): table maintenance refuses to create or change "
                    "it",
                    "name the table with an ASCII letter or _, then letters, digits, _, $ or #"};
        case Rule::ReservedTableName:
            // Needed besides InvalidTableName, because a word such as order is a well-formed
            // identifier and passes that rule.
            return {Severity::Error,
                    "a table of the main file's TableDef whose name (or owner) a database product "
                    "reserves (order, select, ...): creating the table fails there",
                    "choose another table name"};
        case Rule::TableNameTooLong:
            // The index name is longer than the table name. Example for a limit of 30: a table
            // name of 27 characters fits, but I_ before it and _1 after it make 31.
            return {Severity::Error,
                    "a table of the main file's TableDef whose name, or an index name made from "
                    "it (I_<table>_<n>), is longer than a database product allows for a name "
                    "(ProductFacts; Oracle 30): creating the table fails there",
                    "use a shorter table name"};
        case Rule::DuplicateColumn:
            // Unquoted SQL names do not distinguish case, so siteName and SITENAME would be one
            // column.
            return {Severity::Error,
                    "two fields of one table have the same column name (dbName, compared "
                    "without case): creating the table fails; one error at the later dbName, a "
                    "note at the earlier",
                    "give each field of the table its own dbName"};
        case Rule::InvalidColumnName:
            // Concerns the form of the name. A well-formed name that a product reserves or finds
            // too long has its own rule below.
            return {Severity::Error,
                    "a dbName that is no plain SQL identifier (blank, semicolon, quote, over "
                    "128 characters, ...): table maintenance refuses it",
                    "use an ASCII letter or _, then letters, digits, _, $ or #"};
        case Rule::NoColumnType:
            // Example: an IntExt field of length 8 has no column type, as the widths known are 1,
            // 2 and 4. Without dbType and dbLength the field's own type and length decide.
            return {Severity::Error,
                    "a field whose dbType/dbLength (or IntExt type/length) has no column type: "
                    "an unknown dbType word, or an integer width other than 1, 2 or 4",
                    "use a known dbType and an integer width of 1, 2 or 4"};
        case Rule::ReservedColumnName:
            // The check of the form lets such a word through, as with the table names. The cure is
            // another dbName; the field's name can stay.
            return {Severity::Error,
                    "a column name that a database product reserves: creating the table fails "
                    "there",
                    "choose another dbName"};
        case Rule::ColumnNameTooLong:
            // A name may pass the 128 characters of InvalidColumnName and still be too long for
            // one product, whose limit comes from ProductFacts.
            return {Severity::Error,
                    "a dbName longer than a database product allows for a name (ProductFacts)",
                    "use a shorter dbName"};
        case Rule::PostgresqlNameTooLong:
            // Apart from the other length rules because PostgreSQL itself would cut the name
            // instead of failing. The limit is in bytes. Example: a table name of 60 bytes makes
            // an index name I_..._1 of 64, one over the limit.
            return {Severity::Error,
                    "a dbName, a table name or an index name made from it (I_<table>_<n>) "
                    "longer than PostgreSQL keeps of a name (63 bytes): table maintenance "
                    "refuses it there",
                    "use a shorter dbName or table name"};
        case Rule::TextLengthUnstorable:
            // The maximum depends on the product and on its column type, so a length that suits
            // one product can fail on another. The hint therefore asks for the smallest maximum.
            return {Severity::Error,
                    "a text column of length 0 (no length given, or a misspelt length "
                    "attribute) or longer than a database product can store (ProductFacts; SQL "
                    "Server columns are nvarchar, the others varchar)",
                    "give a length between 1 and the smallest product maximum"};
        // Accepted and deployable, but very likely not what was meant.
        case Rule::UnknownAttribute:
            // Matters most for a misspelt length: the field then counts as having none, which
            // leads to TextLengthZero or TextLengthUnstorable as well.
            return {Severity::Warning,
                    "an attribute the library does not read (a misspelling or wrong case, such "
                    "as lenght or DBName): it is ignored",
                    "write the attribute's exact name"};
        case Rule::RepeatedAttribute:
            // Attribute and child element are two ways to write the same thing, so a value in each
            // is a repetition, and a change to the second one has no effect.
            return {Severity::Warning,
                    "an attribute given twice (as attribute and child element, or two child "
                    "elements): only the first counts",
                    "give it once"};
        case Rule::IgnoredElement:
            // A child element stands for an attribute through its text. One with elements inside
            // is no such value, so the attribute counts as not given.
            return {Severity::Warning,
                    "a child element of a field that has elements of its own: the library "
                    "ignores it",
                    "write the attribute as text only"};
        case Rule::FlagValue:
            // A value such as True or 1 therefore reads as false, the opposite of what it seems to
            // say.
            return {Severity::Warning,
                    "a flag other than true or false (True, yes, 1): only the exact word true "
                    "is true",
                    "write true or false"};
        case Rule::NumberFormat:
            // The number is read up to the first character that is no digit, so a slip gives a
            // wrong value instead of a failure: "abc" becomes 0, which is a valid group or index.
            return {Severity::Warning,
                    "a number with other characters (64abc is read as 64, abc as 0) or out of "
                    "range",
                    "write a plain decimal number"};
        case Rule::DefaultIgnored:
            // Depends on the database type and not on the type word alone. With an unknown type
            // word it is a mere note, as correcting the word may make the default count.
            return {Severity::Warning,
                    "a defaultValue on a field whose database type is no extension type: it is "
                    "ignored (a note when the type word is unknown: that is the error)",
                    "remove it, or make the field IntExt or StrExt"};
        case Rule::DefaultTruncated:
            // Example: with length 4 the default "abcdef" is stored as "abcd".
            return {Severity::Warning,
                    "a StrExt defaultValue longer than the field's length: it is stored cut to "
                    "the length",
                    "shorten the default, or raise the length"};
        case Rule::SlotIgnored:
            // In a module file a negative index is left to NegativeSlot, which covers each field
            // there, and the group is not reported because the file's fields have to carry it.
            return {Severity::Warning,
                    "an Integer or String field with a group or index: only IntExt and StrExt "
                    "fields have an extension slot, so they are ignored (StrExt meant?); in a "
                    "module file only a non-negative index, the group being the file's",
                    "use IntExt or StrExt, or drop group and index"};
        case Rule::TextLengthZero:
            // A warning because the library accepts the field, although nothing can be kept in it.
            // The column made from such a length is the matter of TextLengthUnstorable.
            return {Severity::Warning,
                    "a StrExt field without length: its maximum length is 0, so every value "
                    "and the default are cut to the empty text",
                    "give the field a length"};
        case Rule::ExtensionLengthMismatch:
            // Table creation and reconciliation do not take the size from the same attribute.
            // Example: length 64 with dbLength 128 gives a column that is made in one size and
            // then changed to the other.
            return {Severity::Warning,
                    "an extension field whose dbLength differs from length: the first "
                    "reconciliation resizes the column that table creation made",
                    "drop dbLength, or make it equal to length"};
        case Rule::ModuleReplacesMain:
            // Unlike a repeated name in two module files, neither definition is dropped here, so
            // which one a lookup meets depends on the lookup.
            return {Severity::Warning,
                    "a module field with the name of a main-file field: lookups by name meet "
                    "two definitions",
                    "rename the module field"};
        case Rule::ModuleFieldDropped:
            // The order of the directory decides which definition stays, so renaming a file can
            // change the one in force.
            return {Severity::Warning,
                    "a field already defined by an earlier module file (directory order): this "
                    "one is dropped",
                    "define the field in one module file only"};
        case Rule::ModuleGroupShared:
            // Each file is in order by itself, which is why this can be seen only across the
            // files.
            return {Severity::Warning,
                    "one group spread over several module files: its size depends on directory "
                    "order",
                    "give each module file its own group"};
        case Rule::ModuleFieldNoGroup:
            // A missing group reads as 0, the same as one written as 0, and 0 is not the group the
            // file's other fields carry. The shift reaches the groups of the other module files
            // too, so one field can make distant slots invalid.
            return {Severity::Warning,
                    "a module field without a group (or one that reads as 0): it adds a layout "
                    "group and shifts every module group by one (an error when that makes "
                    "module slots no longer fit)",
                    "give the field the file's group"};
        case Rule::ModuleFileSkipped:
            // A note, since the entry may be left out on purpose. It helps when fields seem to be
            // missing although their file is in the directory.
            return {Severity::Note,
                    "a directory entry that looks like a module file but is not read: a link "
                    "that leads nowhere or into a loop, a directory, the suffix in another "
                    "letter case",
                    "name module files exactly ..._alarm_define_ext.xml and make them regular "
                    "files"};
        case Rule::UnreadElement:
            // Raised to an error when fields or table entries are inside, since these are then
            // lost; an empty element loses nothing.
            return {Severity::Warning,
                    "an element the library never reads (a misspelt TableDef or FieldDefine, a "
                    "second FieldDefine or TableDef, a field outside FieldDefine, a second "
                    "element of one table, ExtParamCount in a module file, a second root, ...): "
                    "an error when it holds fields or table entries",
                    "write the element the library reads, or remove it"};
        case Rule::UnreadAttribute:
            // For the elements that give the file its structure. On a field, the same mistake is
            // UnknownAttribute.
            return {Severity::Warning,
                    "an attribute the library never reads on a structural element "
                    "(AlarmFieldDef, FieldDefine, TableDef, ExtParamCount, IntExtParam, ...)",
                    "remove it"};
        case Rule::TableNestedElement:
            // What is nested is lost from the list, so a field written there counts as not listed
            // in the table.
            return {Severity::Warning,
                    "an element nested inside a table's field list: the library drops it",
                    "list fields as empty elements directly under the table"};
        case Rule::PrivateUseCharacters:
            // The conversion itself succeeds, so UnreadableFile does not apply. Private-use code
            // points have no assigned meaning, which makes them a sign of a wrong declaration and
            // not a proof.
            return {Severity::Warning,
                    "the declared encoding turns the file's bytes into private-use characters: "
                    "the declaration likely does not match the bytes",
                    "declare the encoding the file is saved in"};
        case Rule::GroupUnderused:
            // The reverse of GroupOverfull, and harmless: slots stay empty. Example: a count of 5
            // for a group with three fields.
            return {Severity::Note,
                    "a group declared larger than the fields that use it (the library only "
                    "reports it)",
                    "lower the group's count, or add the fields"};
        case Rule::GroupCountOrder:
            // In the example, a group 0 with three fields is judged against 2 and found overfull,
            // although its written count is 3. Correct the order first, and then look at the
            // findings on those groups.
            return {Severity::Warning,
                    "a GroupDefine whose counts are written under other groups' names "
                    "(group1=\"2\" group0=\"3\"): the library reads them by position, so "
                    "group 0 has 2; the library's findings on those groups say so too",
                    "write the counts in the order group0, group1, ..."};
        case Rule::NotWellFormed:
            // The entry for all the kinds that reportForgiven words one by one. Markup that the
            // parser refuses is XmlSyntax instead.
            return {Severity::Warning,
                    "markup that is not well-formed XML but that the parser reads anyway: a bare "
                    "& or < in a value, an entity XML does not define (&nbsp;), a control "
                    "character or its reference (&#1;), text after the root",
                    "write &amp; and &lt;, the character itself for an entity, and nothing after "
                    "the root"};
    }
    // Reached when the argument is no enumerator, such as a number cast to Rule. Without it such a
    // call would run off the end of the function, which is undefined behaviour.
    return {Severity::Error, "", ""};
}

}  // namespace alarmdef_lint
