#include "fmdb/api/SQLAPI.h"

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/StatementRunner.h"
#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/FmdbResult.h"
#include "fmdb/base/StatementHooks.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/product/DeclaredType.h"

using kORTfmdb::PlannedFault;

// Defined here because the header only forward-declares the engine type, which the unique_ptr
// member must see complete to delete it.
SAConnection::SAConnection() = default;
SAConnection::~SAConnection() = default;

void SAConnection::Connect(const SAString& database, int busyTimeoutMs, bool readOnly) {
    m_engine = kORTfmdb::connectEngine(database.str(), busyTimeoutMs, readOnly);
}

void SAConnection::Disconnect() { m_engine.reset(); }

bool SAConnection::Checkpoint() noexcept { return m_engine == nullptr || m_engine->checkpoint(); }

SACommand::SACommand(SAConnection* connection, const SAString& sql, int /*cmdType*/)
    : m_connection(connection), m_sql(sql) {}

SACommand::~SACommand() = default;

SAString SACommand::Option(const SAString& name) const {
    auto it = m_options.find(name.str());
    return it == m_options.end() ? SAString() : it->second;
}

void SACommand::Execute() {
    m_rows.reset();
    m_fields.clear();
    m_done = false;
    PlannedFault fault = kORTfmdb::hooks::enter("Execute");
    if (fault.action == PlannedFault::Action::Fail) {
        kORTfmdb::hooks::record({"SACommand", m_sql.str(), fault.code, false});
        throw SAException("fault plan: Execute failed", fault.code);
    }
    if (m_connection == nullptr || !m_connection->isConnected()) {
        kORTfmdb::hooks::record({"SACommand", m_sql.str(), kORTfmdb::result::kFailure, false});
        throw SAException("the connection is closed", kORTfmdb::errorCode::kMisuse);
    }
    kORTfmdb::BoundValues values;
    for (const auto& [position, param] : m_params) {
        if (param.isNull()) {
            values[position] = std::nullopt;
        } else {
            values[position] = param.asString().str();
        }
    }
    m_rows = kORTfmdb::runStatement(*m_connection->engine(), m_sql.str(), "SACommand", values);
    if (m_rows) describeFields();
}

bool SACommand::FetchNext() {
    if (kORTfmdb::hooks::enter("FetchNext").action == PlannedFault::Action::Fail) return false;
    if (!m_rows || m_done) return false;
    if (!m_rows->next()) {
        m_done = true;
        return false;
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i].setValue(m_rows->value(static_cast<int>(i)));
    }
    return true;
}

SAField& SACommand::Field(int position) {
    // With three fields, positions 1 to 3 map to indexes 0 to 2, while 0 and 4 throw.
    if (position < 1 || position > FieldCount()) {
        throw SAException("no result field " + std::to_string(position),
                          kORTfmdb::errorCode::kRange);
    }
    return m_fields[static_cast<size_t>(position - 1)];
}

void SACommand::describeFields() {
    const int clientType = kORTfmdb::CDBMaintain::instance()->getDBType();
    // Fields are appended in column order to a list Execute() has emptied, which keeps field i
    // matched to value(i) in FetchNext().
    for (const kORTfmdb::ResultColumn& column : m_rows->columns()) {
        kORTfmdb::DeclaredType type(column.declaredType.empty() ? nullptr
                                                                : column.declaredType.c_str());
        m_fields.emplace_back(column.name, type.dataTypeCode(), type.size(clientType),
                              type.precision(), column.required);
    }
}
