// The description a result gives of its columns, checked against a table of expected columns:
// what the library reads back of a table through SACommand (name, type code, size per client
// type, NOT NULL), so that the fault database's tests on either engine check it the same way.
#ifndef ALARMDEF_TESTS_SUPPORT_DESCRIBEDCOLUMNS_H
#define ALARMDEF_TESTS_SUPPORT_DESCRIBEDCOLUMNS_H

#include <gtest/gtest.h>

#include <vector>

#include "fmdb/api/SQLAPI.h"

namespace alarmdef_test {

struct ExpectedColumn {
    const char* name;
    int code;
    long size;   // client types other than 3
    long size3;  // SQL Server reports nvarchar/nchar in bytes
    bool required;
};

// Checks the executed `command`'s columns against `expected`, in order, for `clientType`.
inline void expectDescribedColumns(SACommand& command, const std::vector<ExpectedColumn>& expected,
                                   int clientType) {
    ASSERT_EQ(static_cast<int>(expected.size()), command.FieldCount());
    for (int i = 0; i < command.FieldCount(); ++i) {
        const ExpectedColumn& e = expected[i];
        const SAField& field = command.Field(i + 1);
        EXPECT_EQ(e.name, field.Name());
        EXPECT_EQ(e.code, field.FieldNativeType()) << e.name;
        EXPECT_EQ(clientType == 3 ? e.size3 : e.size, field.FieldSize()) << e.name;
        EXPECT_EQ(e.required, field.isFieldRequired()) << e.name;
    }
}

}  // namespace alarmdef_test

#endif
