// StoredValueCheck: whether the values a column holds survive a column change. The products
// refuse a change that would lose a stored value, so every engine counts the column's values
// that would not fit (in the database: EngineConnection::countUnfitValues) or hands them here one
// by one, and the refusal is decided (and worded) once, above the engines:
//   a NULL where the change asks for NOT NULL     (the strongest reason: reported first)
//   a text longer than the new length             (in the product's unit: ProductDecision)
//   a value the new integer type cannot hold      (not an integer as written, or out of range)
//
//   StoredValueCheck check(decision, column);
//   if (check.needsValues()) {
//       for each stored value: check.add(value);   // null for NULL; may throw at once
//       check.finish();                            // throws the refusal found, if any
//   }
//   or: if (check.needsValues()) check.finish(counted);
//
// Results: add() and finish() throw SAException with the refusal; nothing else fails.
#ifndef KORT_PLATFORM_FMDB_STOREDVALUECHECK_H
#define KORT_PLATFORM_FMDB_STOREDVALUECHECK_H

#include <string>

#include "fmdb/product/DeclaredType.h"
#include "fmdb/product/ProductRules.h"

namespace kORTfmdb {

class StoredValueCheck {
  public:
    // `decision` is a column change; `column` names the column in the refusals. Both must
    // outlive the check.
    StoredValueCheck(const ProductDecision& decision, const std::string& column);

    // False when no stored value can stop the change (the engine need not read them).
    bool needsValues() const { return m_notNull || m_checksLength || m_checksRange; }

    // One stored value as text, null for NULL. Throws as soon as the refusal is certain.
    void add(const char* value, size_t length);

    // Throws the refusal that the values seen call for, if any.
    void finish() const;
    // Throws the refusal that values counted by the database call for, if any.
    void finish(const UnfitValues& counted) const;

  private:
    [[noreturn]] void refuseNull() const;
    [[noreturn]] void refuse() const;

    const ProductDecision& m_decision;
    const std::string& m_column;
    DeclaredType m_type;
    DeclaredType::IntegerRange m_range{0, 0};
    bool m_notNull = false;
    bool m_checksLength = false;
    bool m_checksRange = false;
    bool m_refused = false;  // a value does not fit; a NULL may still come first
};

}  // namespace kORTfmdb

#endif
