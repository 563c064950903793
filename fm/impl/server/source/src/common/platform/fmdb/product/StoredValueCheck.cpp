/*
 * Decides from a column's stored values whether a column change must be refused. The constructor
 * reduces the change to three flags, which both routes consult: values passed singly to add() and
 * closed by finish(), or ready counts passed to the other finish(). Under NOT NULL, add() only
 * remembers a misfit, because a later NULL takes precedence.
 */
#include "fmdb/product/StoredValueCheck.h"

#include <cerrno>
#include <cstdlib>

#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/SAException.h"

namespace kORTfmdb {

namespace {

// True when `text` is an integer written as an integer type would write it, within range.
bool integerInRange(const std::string& text, const DeclaredType::IntegerRange& range) {
    // strtoll sets errno on overflow but never clears it, so an old error would refuse a good
    // value.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    // Only the canonical spelling survives the round trip: "007" parses to 7, prints as "7" and is
    // refused, as are "+7" and " 7".
    if (std::to_string(value) != text) return false;
    return value >= range.low && value <= range.high;
}

}  // namespace

StoredValueCheck::StoredValueCheck(const ProductDecision& decision, const std::string& column)
    : m_decision(decision), m_column(column), m_type(decision.statement.typeSql().c_str()) {
    m_notNull = decision.statement.nullability == ProductStatement::Nullability::NotNull;
    m_checksLength = m_type.isCharacter() && m_type.length() > 0;
    m_checksRange = m_type.integerRange(&m_range);
}

void StoredValueCheck::add(const char* value, size_t length) {
    if (value == nullptr) {
        if (m_notNull) refuseNull();
        return;
    }
    // Once a misfit is remembered, only a NULL, tested above, can change the outcome.
    if (m_refused) return;
    const std::string text(value, length);
    m_refused = (m_checksLength && textLength(text, m_decision.storedTextUnit) > m_type.length()) ||
                (m_checksRange && !integerInRange(text, m_range));
    // Only a NULL would be reported before this refusal.
    if (m_refused && !m_notNull) refuse();
}

void StoredValueCheck::finish() const {
    if (m_refused) refuse();
}

void StoredValueCheck::finish(const UnfitValues& counted) const {
    if (m_notNull && counted.nulls > 0) refuseNull();
    // A count matters only if its check applies to the new type.
    if ((m_checksLength && counted.tooLong > 0) || (m_checksRange && counted.notInteger > 0)) {
        refuse();
    }
}

void StoredValueCheck::refuseNull() const {
    throw SAException("cannot change column " + m_column + " to NOT NULL: it holds NULL values",
                      errorCode::kConstraint);
}

void StoredValueCheck::refuse() const {
    // The length refusal carries the product's own message and code.
    if (m_checksLength) {
        throw SAException(m_decision.valueTooLongMessage, m_decision.valueTooLongCode);
    }
    throw SAException("cannot change column " + m_column + " to " + m_decision.statement.typeSql() +
                          ": a stored value is not an integer in its range",
                      errorCode::kConstraint);
}

}  // namespace kORTfmdb
