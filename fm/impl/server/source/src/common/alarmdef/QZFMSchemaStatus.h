// qzfm::SchemaStatus: the result of one step of the alarm table maintenance (table creation and
// its indexes, column additions, changes and drops, the reconciliation and its steps).
//
// Inside the table maintenance every step answers a SchemaStatus: ok(), or a failure of one of
// a few kinds. The codes the exported operations answer are made from it in one place each:
// schemaResult() for the operations of 0 / -1 (and 33002 when the fault database cannot be
// had), databaseResult() for dropTable, which answers the fault database's own code. The kind
// alone decides the code, so a step cannot give one convention's success where the other's is
// meant. Why a step failed is traced where it failed; message() is a short fixed text for tests
// and debugging, never a second trace.
//
// A plain value (a kind, the fault database's code, a pointer to a literal): making and copying
// one allocates nothing and cannot fail. Internal (not installed).
#ifndef QZFM_ALARMDEF_QZFMSCHEMASTATUS_H
#define QZFM_ALARMDEF_QZFMSCHEMASTATUS_H

#include <cstddef>
#include <string>

#include "QZFMResultCodes.h"

namespace qzfm {

class [[nodiscard]] SchemaStatus {
  public:
    enum class Kind : unsigned char {
        kOk,
        // Refused before the fault database was asked to change anything: a null log, a name
        // that cannot be written into a statement, an unknown field or one without a column
        // type, a table that exists already, the table's schema lock not had, a statement that
        // could not be made.
        kRefused,
        // The fault database answered a call or a statement with a code other than 33000;
        // databaseCode() is that code.
        kStatementFailed,
        // The fault database threw while the step ran (SAException, or anything else where the
        // step catches it).
        kDatabaseException,
        // The fault database could not be asked: no connection could be had, or the catalogue
        // lookup that the step needs first (a column's default constraint) failed.
        kUnavailable,
    };

    // Success.
    SchemaStatus() = default;

    template <size_t N>
    static SchemaStatus refused(const char (&why)[N]) {
        return SchemaStatus(Kind::kRefused, 0, why);
    }
    template <size_t N>
    static SchemaStatus databaseException(const char (&what)[N]) {
        return SchemaStatus(Kind::kDatabaseException, 0, what);
    }
    template <size_t N>
    static SchemaStatus unavailable(const char (&what)[N]) {
        return SchemaStatus(Kind::kUnavailable, 0, what);
    }
    // The fault database's answer `code` to the call or statement `what`: success when 33000.
    template <size_t N>
    static SchemaStatus ofDatabaseResult(int code, const char (&what)[N]) {
        if (code == kSuccess33000) return SchemaStatus();
        return SchemaStatus(Kind::kStatementFailed, code, what);
    }

    bool ok() const { return m_kind == Kind::kOk; }
    Kind kind() const { return m_kind; }
    // The fault database's answer of a kStatementFailed; 0 for every other kind.
    int databaseCode() const { return m_databaseCode; }
    // What failed, or "" when ok().
    const char* message() const { return m_message; }

    // "ok", or the kind and the message (with the database's code where it gave one).
    std::string toString() const {
        switch (m_kind) {
            case Kind::kOk:
                return "ok";
            case Kind::kRefused:
                return std::string("refused: ") + m_message;
            case Kind::kStatementFailed:
                return std::string("failed (") + std::to_string(m_databaseCode) + "): " + m_message;
            case Kind::kDatabaseException:
                return std::string("database exception: ") + m_message;
            case Kind::kUnavailable:
                return std::string("database unavailable: ") + m_message;
        }
        return "unknown";
    }

  private:
    SchemaStatus(Kind kind, int databaseCode, const char* message)
        : m_kind(kind), m_databaseCode(databaseCode), m_message(message) {}

    Kind m_kind = Kind::kOk;
    int m_databaseCode = 0;
    const char* m_message = "";
};

// The code of createTable, addColumn, dropColumn and updateTable: 0 on success, 33002 when the
// fault database could not be had, -1 for every other failure.
inline long schemaResult(const SchemaStatus& status) {
    switch (status.kind()) {
        case SchemaStatus::Kind::kOk:
            return kSuccessZero;
        case SchemaStatus::Kind::kUnavailable:
            return kFailure33002;
        default:
            return kFailureMinusOne;
    }
}

// The code of dropTable: the fault database's own answer when it gave one (33000 on success),
// 33002 for every failure without one.
inline long databaseResult(const SchemaStatus& status) {
    switch (status.kind()) {
        case SchemaStatus::Kind::kOk:
            return kSuccess33000;
        case SchemaStatus::Kind::kStatementFailed:
            return status.databaseCode();
        default:
            return kFailure33002;
    }
}

}  // namespace qzfm

#endif
