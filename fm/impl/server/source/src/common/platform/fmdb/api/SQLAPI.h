// The database access objects of the fault-database library, shaped like the SQLAPI++ classes
// its callers are written against, over the engine that stores the tables (DatabaseEngine.h).
//
//   SAString, SAException  the text and the failure (base/SAException.h, included here)
//   SADBType::SADBdt_T  column type codes of a table schema
//   SAColumn            one column of a table schema (a value)
//   SATableSchema       a table name and its columns, for CFMDBTools::CreateTable
//   SAConnection        one open engine connection; owns it
//   SAPooledConnection  a shared handle on a connection leased from kORTDBConnPool; the
//                       connection goes back to the pool when the last handle is gone
//   SACommand           one statement on a connection, with bound parameters and a cursor
//   SAParam, SAField    a bound parameter and a described result column of a SACommand
//
// A SACommand borrows its connection; it must be released before the connection is.
//
// Results: no codes. Connect(), SACommand::Execute() and Field() throw SAException; a failed
// Execute() is journaled before it throws (33002, or a FaultPlan's code as the native code).
// FetchNext() answers false for no further row (also for a FaultPlan's fail) and throws when
// reading one fails. Disconnect() and Checkpoint() never fail. std::bad_alloc passes.
#ifndef KORT_PLATFORM_FMDB_SQLAPI_H
#define KORT_PLATFORM_FMDB_SQLAPI_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fmdb/api/SADBType.h"
#include "fmdb/base/SAException.h"

namespace kORTfmdb {
class EngineConnection;
class ResultRows;
}  // namespace kORTfmdb

class SAColumn {
  public:
    SAColumn() = default;
    SAColumn(SADBType::SADBdt_T type, SAString name, long size, long precision, bool nullAllowed)
        : m_type(type),
          m_name(std::move(name)),
          m_size(size),
          m_precision(precision),
          m_nullAllowed(nullAllowed) {}

    SADBType::SADBdt_T Type() const { return m_type; }
    const SAString& Name() const { return m_name; }
    long Size() const { return m_size; }
    long Precision() const { return m_precision; }
    bool NullAllowed() const { return m_nullAllowed; }

    void SetType(SADBType::SADBdt_T type) { m_type = type; }
    void SetName(const SAString& name) { m_name = name; }
    void SetSize(long size) { m_size = size; }
    void SetPrecision(long precision) { m_precision = precision; }
    void SetNullAllowed(bool nullAllowed) { m_nullAllowed = nullAllowed; }

  private:
    SADBType::SADBdt_T m_type = SADBType::SADBdt_Unknown;
    SAString m_name;
    long m_size = 0;
    long m_precision = 0;
    bool m_nullAllowed = true;
};

class SATableSchema {
  public:
    void SetTableName(const SAString& name) { m_tableName = name; }
    const SAString& TableName() const { return m_tableName; }
    void AppendColumn(const SAColumn& column) { m_columns.push_back(column); }
    const std::vector<SAColumn>& Columns() const { return m_columns; }
    size_t ColumnCount() const { return m_columns.size(); }

  private:
    SAString m_tableName;
    std::vector<SAColumn> m_columns;
};

class SAConnection {
  public:
    SAConnection();
    ~SAConnection();
    SAConnection(const SAConnection&) = delete;
    SAConnection& operator=(const SAConnection&) = delete;

    // Opens the database (a file path: SQLite, created if needed; a libpq URI: PostgreSQL)
    // with a lock time-out; readOnly: an existing database is only read, and nothing is
    // created. Throws SAException on failure.
    void Connect(const SAString& database, int busyTimeoutMs, bool readOnly = false);
    void Disconnect();
    // Makes the database alone hold every change as far as that needs no wait for another
    // client (SQLite: the write-ahead log is written back into the file); whether it holds them
    // all. Never fails.
    bool Checkpoint() noexcept;
    bool isConnected() const { return m_engine != nullptr; }

    // The engine connection, for the fault-database library itself; null when disconnected.
    kORTfmdb::EngineConnection* engine() const { return m_engine.get(); }

  private:
    std::unique_ptr<kORTfmdb::EngineConnection> m_engine;
};

class SAPooledConnection {
  public:
    SAPooledConnection() = default;
    explicit SAPooledConnection(std::shared_ptr<SAConnection> connection)
        : m_connection(std::move(connection)) {}

    operator SAConnection*() const { return m_connection.get(); }
    SAConnection* ptr() const { return m_connection.get(); }
    SAConnection* operator->() const { return m_connection.get(); }
    bool isConnected() const { return m_connection != nullptr && m_connection->isConnected(); }

  private:
    std::shared_ptr<SAConnection> m_connection;
};

class SAParam {
  public:
    // SQLAPI style: cmd.Param(1).setAsString() = "value";
    SAString& setAsString() {
        m_null = false;
        return m_value;
    }
    void setAsNull() {
        m_null = true;
        m_value = SAString();
    }
    bool isNull() const { return m_null; }
    const SAString& asString() const { return m_value; }

  private:
    SAString m_value;
    bool m_null = true;
};

// A described result column. Data type codes: tinyint 1, smallint 2, int 3, bigint 5,
// varchar/char/text 8, nvarchar/nchar 13, anything else 0 (from the declared column type).
class SAField {
  public:
    SAField(SAString name, int nativeType, long size, long precision, bool required)
        : m_name(std::move(name)),
          m_nativeType(nativeType),
          m_size(size),
          m_precision(precision),
          m_required(required) {}

    const SAString& Name() const { return m_name; }
    int FieldNativeType() const { return m_nativeType; }
    long FieldSize() const { return m_size; }
    long FieldPrecision() const { return m_precision; }
    bool isFieldRequired() const { return m_required; }

    // The value in the current row; the empty text for NULL or before the first row.
    SAString asString() const { return m_value; }
    bool isNull() const { return m_null; }

  private:
    friend class SACommand;
    void setValue(const char* text) {
        m_null = text == nullptr;
        m_value = SAString(text);
    }

    SAString m_name;
    int m_nativeType;
    long m_size;
    long m_precision;
    bool m_required;
    SAString m_value;
    bool m_null = true;
};

class SACommand {
  public:
    // cmdType is kept for the SQLAPI++ shape; only 0 (a statement text) is used.
    SACommand(SAConnection* connection, const SAString& sql, int cmdType = 0);
    SACommand(const SACommand&) = delete;
    SACommand& operator=(const SACommand&) = delete;
    ~SACommand();

    // Options are stored for the caller's sake; "PreFetchRows" has no effect.
    SAString& setOption(const SAString& name) { return m_options[name.str()]; }
    void setOption(const SAString& name, const SAString& value) { m_options[name.str()] = value; }
    SAString Option(const SAString& name) const;

    // Parameter n (1-based). A statement may write it as ":n" anywhere, or as the n-th "?".
    SAParam& Param(int position) { return m_params[position]; }

    // Runs the statement as the emulated product would. Throws SAException on failure.
    void Execute();
    bool isResultSet() const { return m_rows != nullptr; }
    // Moves to the next row; false when there is none (or no result set).
    bool FetchNext();
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    // Result column by 1-based position; throws SAException when out of range.
    SAField& Field(int position);

  private:
    void describeFields();

    SAConnection* m_connection;
    SAString m_sql;
    std::map<std::string, SAString> m_options;
    std::map<int, SAParam> m_params;
    std::unique_ptr<kORTfmdb::ResultRows> m_rows;
    std::vector<SAField> m_fields;
    bool m_done = false;
};

#endif
