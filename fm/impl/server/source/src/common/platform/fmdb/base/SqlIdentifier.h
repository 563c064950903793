// Plain SQL identifiers, the only names the fault-database library writes into a statement
// itself. A plain identifier is a letter or '_', then letters, digits, '_', '$' or '#', at most
// 128 characters (ASCII only). A table name may carry one owner prefix ("owner.table"); on
// SQLite the owner is the schema ("main", "temp" or an attached database).
// Anything else is refused before a statement is built, so outside text can never change what
// a statement does; accepted names are still written in double quotes.
//
// Results: isPlainIdentifier() and TableName::parse() a bool; nothing throws (but
// std::bad_alloc).
#ifndef KORT_PLATFORM_FMDB_SQLIDENTIFIER_H
#define KORT_PLATFORM_FMDB_SQLIDENTIFIER_H

#include <cstddef>
#include <string>

namespace kORTfmdb {

// The longest plain identifier, in characters (ASCII, so also in bytes).
inline constexpr size_t kLongestPlainIdentifier = 128;

bool isPlainIdentifier(const std::string& name);

// "name" in double quotes, a '"' inside doubled. Names from outside must pass
// isPlainIdentifier first; names read back from the database's own schema may be any text.
std::string quoteIdentifier(const std::string& name);

// A table name split into its optional owner and its name.
class TableName {
  public:
    // False (and an empty name) unless `text` is a plain identifier or owner.identifier.
    static bool parse(const std::string& text, TableName* out);

    const std::string& owner() const { return m_owner; }  // empty: the main schema
    const std::string& name() const { return m_name; }
    // The schema to look the table up in: the owner, or "main".
    std::string schema() const { return m_owner.empty() ? std::string("main") : m_owner; }
    // "owner"."name" or "name".
    std::string quoted() const;
    // The quoted owner followed by '.', or nothing: the prefix for objects in the same schema.
    std::string quotedOwnerPrefix() const;

  private:
    std::string m_owner;
    std::string m_name;
};

}  // namespace kORTfmdb

#endif
