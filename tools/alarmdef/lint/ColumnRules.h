// ColumnRules: whether a field can become a column of an alarm table on every database
// product: its column name, its column type and its text length. An error when a table
// lists the field (creating that table fails), a warning otherwise.
#ifndef ALARMDEF_TOOL_LINT_COLUMNRULES_H
#define ALARMDEF_TOOL_LINT_COLUMNRULES_H

#include "lint/LintContext.h"

namespace alarmdef_lint {

// Plain SQL identifier as table maintenance requires it: an ASCII letter or _, then ASCII
// letters, digits, _, $ or #, at most 128 characters.
bool isPlainIdentifier(std::string_view name);
// A table name as table maintenance takes it: a plain identifier, with one owner prefix at most
// ("owner.table").
bool isPlainTableName(std::string_view name);

// The field's column as the products see it, by their facts (it takes no other state, so it
// may run on any thread).
ColumnFacts columnFactsOf(const FieldDefinition& field);
// A table of the main file (a plain table name) on every product: a name part a product
// reserves, or a name part or `longestIndex` (the longest index name its creation makes)
// longer than a product allows, is an error at the table element naming the products.
void checkTableName(LintContext& context, const DefinitionFile& mainFile, const Node& table,
                    const std::string& longestIndex);
// Reports what columnFactsOf found, and the column type, once the tables tell the severity.
void checkColumn(LintContext& context, const FieldDefinition& field);

}  // namespace alarmdef_lint

#endif
