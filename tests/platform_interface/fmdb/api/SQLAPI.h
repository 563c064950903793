// The database access objects the fault database hands out, with the members the library
// uses: the string type, the exception, a table schema and its columns, a pooled connection,
// a command with its bound parameters (a catalogue lookup passes its names as values) and its
// result fields.
#ifndef ALARMDEF_PLATFORM_INTERFACE_FMDB_SQLAPI_H
#define ALARMDEF_PLATFORM_INTERFACE_FMDB_SQLAPI_H

#include <string>

#include "fmdb/api/SADBType.h"

class SAString {
  public:
    SAString();
    SAString(const char* text);  // NOLINT: converts, as the library's callers write it
    SAString(std::string text);  // NOLINT
    const char* c_str() const;
    const std::string& str() const;
    operator const char*() const;  // NOLINT
    size_t GetLength() const;
};

class SAException {
  public:
    SAString ErrText() const;
};

class SAColumn {
  public:
    SAColumn(SADBType::SADBdt_T type, SAString name, long size, long precision, bool nullAllowed);
    SADBType::SADBdt_T Type() const;
    const SAString& Name() const;
    long Size() const;
    long Precision() const;
    bool NullAllowed() const;
};

class SATableSchema {
  public:
    void SetTableName(const SAString& name);
    void AppendColumn(const SAColumn& column);
};

class SAConnection {
  public:
    bool isConnected() const;
};

class SAPooledConnection {
  public:
    SAPooledConnection();
    operator SAConnection*() const;  // NOLINT
    SAConnection* ptr() const;
    SAConnection* operator->() const;
};

class SAField {
  public:
    const SAString& Name() const;
    int FieldNativeType() const;
    long FieldSize() const;
    long FieldPrecision() const;
    bool isFieldRequired() const;
    SAString asString() const;
};

// A bound parameter of a command: its value is set as text.
class SAParam {
  public:
    SAString& setAsString();
};

class SACommand {
  public:
    SACommand(SAConnection* connection, const SAString& sql, int cmdType = 0);
    SACommand(const SACommand&) = delete;
    SACommand& operator=(const SACommand&) = delete;
    ~SACommand();
    SAString& setOption(const SAString& name);
    SAParam& Param(int position);
    void Execute();
    bool isResultSet() const;
    bool FetchNext();
    int FieldCount() const;
    SAField& Field(int position);
};

#endif
