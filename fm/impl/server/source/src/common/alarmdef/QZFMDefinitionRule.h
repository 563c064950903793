// QZFMDefinitionRule: every rule a definition finding is made under, one enumeration for the
// library's definition check (QZFMDefinitionCheck: why a set is rejected, what its build does
// silently) and for the linter of `alarmdef check` (deployment and authoring), so that a rule
// is named the same everywhere and a finding of an unknown rule cannot be made. Each rule has
// a stable kebab-case id, which reports and log filters use.
#ifndef QZFM_ALARMDEF_QZFMDEFINITIONRULE_H
#define QZFM_ALARMDEF_QZFMDEFINITIONRULE_H

#include <cstddef>

#include "QZFMExport.h"

enum class QZFMDefinitionRule : unsigned char {
    // Why the library rejects a set.
    UnreadableFile,
    XmlSyntax,
    MissingElement,
    LayoutCountMismatch,
    DuplicateField,
    UnknownType,
    IntegerWidth,
    NegativeSlot,
    SlotOutsideGroup,
    SlotTaken,
    GroupOverfull,
    ModuleMixedGroups,
    LayoutLimit,
    LibraryRejection,
    MainFieldInModuleGroup,
    // Accepted, but a deployment step fails.
    TableUnknownField,
    FieldNameUnlisted,
    TableRepeatedField,
    TableNotInMain,
    InvalidTableName,
    ReservedTableName,
    TableNameTooLong,
    DuplicateColumn,
    InvalidColumnName,
    NoColumnType,
    ReservedColumnName,
    ColumnNameTooLong,
    PostgresqlNameTooLong,
    TextLengthUnstorable,
    // Accepted and deployable, but very likely not what was meant.
    UnknownAttribute,
    RepeatedAttribute,
    IgnoredElement,
    FlagValue,
    NumberFormat,
    DefaultIgnored,
    DefaultTruncated,
    SlotIgnored,
    TextLengthZero,
    ExtensionLengthMismatch,
    ModuleReplacesMain,
    ModuleFieldDropped,
    ModuleGroupShared,
    ModuleFieldNoGroup,
    ModuleFileSkipped,
    UnreadElement,
    UnreadAttribute,
    TableNestedElement,
    PrivateUseCharacters,
    GroupUnderused,
    GroupCountOrder,
    NotWellFormed,
};

// How many rules there are: every value below it is a rule (the last one plus one).
constexpr size_t kQZFMDefinitionRuleCount =
    static_cast<size_t>(QZFMDefinitionRule::NotWellFormed) + 1;

// The rule's stable id: "unknown-type", "slot-taken", ...; empty for a value that is no rule.
QZFM_EXPORT const char* QZFMDefinitionRuleId(QZFMDefinitionRule rule);

#endif
