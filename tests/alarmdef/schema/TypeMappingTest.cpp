// Field types to column types and SQL type names, the mapping of reported column types, and
// what the schema maintenance object carries.
#include <gtest/gtest.h>

#include "QZFMAlarmFieldDBInterface.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/SQLAPI.h"
#include "support/SchemaTest.h"

namespace schema_test {
namespace {

using T = SADBType;

// One row of the column type table, filled by position, so the member order matters: {kInteger, 1,
// 2, T::SADBdt_SmallInt} reads as type, length, client type and expected code.
struct GettypeCase {
    long type;
    long length;
    int clientType;
    SADBType::SADBdt_T expected;
};

class TypeMappingTest : public SchemaTest {};

TEST_F(TypeMappingTest, FieldTypeAndLengthGiveTheColumnType) {
    // A one-byte integer becomes SmallInt only for client type 2. Integer lengths other than 1, 2
    // and 4 give Unknown instead of the nearest size. Texts go by the client type alone: NVarChar
    // for 3, VarChar for the others tried, and even length 0 is accepted.
    const GettypeCase cases[] = {
        {kInteger, 1, 0, T::SADBdt_TinyInt},
        {kIntExt, 1, 3, T::SADBdt_TinyInt},
        {kIntExt, 1, 8, T::SADBdt_TinyInt},
        {kInteger, 1, 2, T::SADBdt_SmallInt},  // Oracle: no tinyint
        {kInteger, 2, 8, T::SADBdt_SmallInt},
        {kIntExt, 2, 2, T::SADBdt_SmallInt},
        {kInteger, 4, 0, T::SADBdt_Int},
        {kIntExt, 4, 3, T::SADBdt_Int},
        {kInteger, 3, 0, T::SADBdt_Unknown},
        {kIntExt, 8, 0, T::SADBdt_Unknown},
        {kInteger, 0, 3, T::SADBdt_Unknown},
        {kUnknownType, 4, 0, T::SADBdt_Unknown},
        {0, 4, 3, T::SADBdt_Unknown},
        {kString, 64, 3, T::SADBdt_NVarChar},
        {kStrExt, 64, 3, T::SADBdt_NVarChar},
        {kString, 64, 2, T::SADBdt_VarChar},
        {kStrExt, 64, 8, T::SADBdt_VarChar},
        {kString, 64, 11, T::SADBdt_VarChar},
        {kStrExt, 1, 0, T::SADBdt_VarChar},
        {kString, 0, 42, T::SADBdt_VarChar},
    };
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    for (const GettypeCase& c : cases) {
        // The client type is asked on every call, so a change between calls counts.
        kORTfmdb::CDBMaintain::instance()->setClientType(c.clientType);
        // All rows share this line, so the streamed values are what tells which row failed.
        EXPECT_EQ(c.expected, peer.gettype(c.type, c.length))
            << "type " << c.type << " length " << c.length << " client " << c.clientType;
    }
}

TEST_F(TypeMappingTest, ColumnTypeCodesGiveSqlTypeNames) {
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    EXPECT_EQ("tinyint", peer.typeName(T::SADBdt_TinyInt));
    EXPECT_EQ("smallint", peer.typeName(T::SADBdt_SmallInt));
    EXPECT_EQ("int", peer.typeName(T::SADBdt_Int));
    EXPECT_EQ("varchar", peer.typeName(T::SADBdt_VarChar));
    EXPECT_EQ("nvarchar", peer.typeName(T::SADBdt_NVarChar));
    // BigInt can be read back from a table, yet it has no SQL name here. Codes without a name give
    // an empty text, not an error.
    EXPECT_EQ("", peer.typeName(T::SADBdt_BigInt));
    EXPECT_EQ("", peer.typeName(T::SADBdt_Unknown));
    EXPECT_EQ("", peer.typeName(static_cast<T::SADBdt_T>(4)));
}

TEST_F(TypeMappingTest, ReportedDataTypeCodesGiveColumnTypes) {
    // The mapping is not one to one: 8 and 13 both give VarChar, and no code tried here gives
    // NVarChar. Codes in the gaps and negative ones give Unknown.
    const std::pair<int, SADBType::SADBdt_T> cases[] = {
        {1, T::SADBdt_TinyInt},  {2, T::SADBdt_SmallInt}, {3, T::SADBdt_Int},
        {5, T::SADBdt_BigInt},   {8, T::SADBdt_VarChar},  {13, T::SADBdt_VarChar},
        {0, T::SADBdt_Unknown},  {4, T::SADBdt_Unknown},  {10, T::SADBdt_Unknown},
        {11, T::SADBdt_Unknown}, {-1, T::SADBdt_Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, QZFMAlarmFieldDBInterfacePeer::reportedType(c.first)) << c.first;
    }
}

TEST_F(TypeMappingTest, ReadColumnsReportTypeSizeAndNullability) {
    // With this client type gettype answers NVarChar for texts, yet column F below is still read
    // back as VarChar.
    kORTfmdb::CDBMaintain::instance()->setClientType(3);
    // G has a type without a mapping. It must still be listed, as Unknown, and not be dropped.
    exec(
        "create table t (A tinyint not null, B smallint, C int, D bigint, E varchar(40), "
        "F nvarchar(40) not null, G real)");
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    QZFMAlarmFieldDBInterface::ColumnList read;
    ASSERT_EQ(0, peer.getColumnsFromTable("t", read));
    // This has to stop the test: the table below takes read[6], and the loop indexes expected by
    // the size of read, so another count would run past an end.
    ASSERT_EQ(7u, read.size());
    // Integer sizes are byte widths, and varchar(40) reports 40, while nvarchar(40) reports 160,
    // four for each character. G takes its size from the result itself, so only its name, type and
    // nullability are pinned.
    const struct {
        const char* name;
        SADBType::SADBdt_T type;
        long size;
        bool nullAllowed;
    } expected[] = {
        {"A", T::SADBdt_TinyInt, 1, false},
        {"B", T::SADBdt_SmallInt, 2, true},
        {"C", T::SADBdt_Int, 4, true},
        {"D", T::SADBdt_BigInt, 8, true},
        {"E", T::SADBdt_VarChar, 40, true},
        {"F", T::SADBdt_VarChar, 160, false},
        {"G", T::SADBdt_Unknown, read[6].Size(), true},
    };
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(expected[i].name, read[i].Name().str());
        EXPECT_EQ(expected[i].type, read[i].Type()) << expected[i].name;
        EXPECT_EQ(expected[i].size, read[i].Size()) << expected[i].name;
        EXPECT_EQ(expected[i].nullAllowed, read[i].NullAllowed()) << expected[i].name;
    }
    // The whole list is compared, so reading the columns may send just this one statement. Its
    // condition is false for every row, which gives the column descriptions without fetching data.
    EXPECT_EQ(std::vector<std::string>{"select * from t where 1=0"}, statements());
}

TEST_F(TypeMappingTest, ConstructionTakesTheAlarmDatabaseAndCopiesCarryIt) {
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    EXPECT_EQ(kORTfmdb::CDBMaintain::instance()->getAlarmDBParams().getDBName(),
              peer.alarmDBParams().getDBName());
    EXPECT_EQ(m_dbPath, peer.alarmDBParams().getDBPath());
    // The name is changed after construction so that the copies can be told from new objects: one
    // that took its parameters from CDBMaintain again would not answer "other".
    peer.setAlarmDBName("other");
    QZFMAlarmFieldDBInterface copy(db);
    QZFMAlarmFieldDBInterface assigned;
    assigned = db;
    EXPECT_EQ("other", QZFMAlarmFieldDBInterfacePeer(copy).alarmDBParams().getDBName());
    EXPECT_EQ("other", QZFMAlarmFieldDBInterfacePeer(assigned).alarmDBParams().getDBName());
}

TEST(ConnectParamsTest, CopiesAllSixTexts) {
    QZFMAlarmFieldDBConnectParams params;
    EXPECT_TRUE(params.m_serverName.empty() && params.m_serverPort.empty() &&
                params.m_databaseName.empty() && params.m_userName.empty() &&
                params.m_userCredential.empty() && params.m_charset.empty());
    // Each text gets its own letter, so the joined string shows a lost or swapped member: server
    // name and port exchanged would read "bacdef".
    params.m_serverName = "a";
    params.m_serverPort = "b";
    params.m_databaseName = "c";
    params.m_userName = "d";
    params.m_userCredential = "e";
    params.m_charset = "f";
    QZFMAlarmFieldDBConnectParams copy(params);
    QZFMAlarmFieldDBConnectParams assigned;
    assigned = params;
    // The copy constructor and the assignment are separate operations, so both results go through
    // the same check.
    for (const QZFMAlarmFieldDBConnectParams* p : {&copy, &assigned}) {
        EXPECT_EQ("abcdef", p->m_serverName + p->m_serverPort + p->m_databaseName + p->m_userName +
                                p->m_userCredential + p->m_charset);
    }
}

}  // namespace
}  // namespace schema_test
