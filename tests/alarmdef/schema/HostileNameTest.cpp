// Names that are not plain SQL identifiers never reach a statement text: every operation
// refuses them up front, before anything runs, with its failure code and a trace naming the
// rejected text.
#include <gtest/gtest.h>

#include "QZFMAlarmFieldDBInterface.h"
#include "fmdb/api/CDBMaintain.h"
#include "support/SchemaTest.h"
#include "trace/TraceCapture.h"

namespace schema_test {
namespace {

using Texts = std::vector<std::string>;

// Each entry breaks the identifier rule in its own way: a quote, a separator, a space, comment
// marks, delimiters, a line break, a leading digit, no text, two dots, an empty part beside a dot,
// a byte outside ASCII, and 129 characters, one more than the longest name accepted in
// PlainIdentifiersAndOwnerPrefixesAreAccepted. The list is built on the first call and lives until
// the program ends, so callers may keep the reference.
const Texts& hostileNames() {
    static const Texts names = {
        "t'x",
        "t; drop table victim",
        "t x",
        "t--",
        "t/*c*/",
        "\"t\"",
        "[t]",
        "t\n",
        "1t",
        "",
        "a.b.c",
        ".t",
        "t.",
        "t\xc3\xa9",
        std::string(129, 'a'),
    };
    return names;
}

class HostileNameTest : public SchemaTest {
  protected:
    void SetUp() override {
        SchemaTest::SetUp();
        // The table has exactly two columns, because expectRefused and later tests take a count of
        // 2 as proof that it was neither dropped nor altered.
        exec("create table victim (K int, C int)");
    }
    // Expects the refusal of `name` by `operation`, and that nothing ran.
    void expectRefused(const kORTcommon::TraceCapture& capture, const char* operation,
                       const std::string& name) {
        // Exactly one trace is expected, so a capture must cover a single name and each operation
        // may be called only once within it; a second call would make the count 2.
        EXPECT_EQ(1u, capture.count(std::string("QZFMAlarmFieldDBInterface::") + operation +
                                    ", invalid identifier: " + name))
            << operation << " [" << name << "]";
        // The tests using this helper do not clear the journal between calls, so a statement run
        // by an earlier call or for an earlier name fails here too.
        EXPECT_TRUE(statements().empty()) << operation << " [" << name << "]";
        EXPECT_EQ(2u, columns("victim").size());
    }
};

TEST_F(HostileNameTest, TableNamesAreRefusedByEveryOperation) {
    // Both fields have valid names, which leaves the table name as the only reason for a refusal.
    installFields({{"c", "C", kInteger, 4}, {"n", "N", kInteger, 4}});
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    std::unique_ptr<QZFMAlarmFieldProp> n = makeProp({"n", "N", kIntExt, 4});
    for (const std::string& name : hostileNames()) {
        QZFMAlarmFieldLog log = makeLog(name, {"c"});
        kORTcommon::TraceCapture capture(5);
        EXPECT_EQ(-1, db.createTable(&log, false));
        expectRefused(capture, "createTable", name);
        // dropTable has its own result codes: 33002 for this failure, where the other operations
        // return -1, and 33000 for success.
        EXPECT_EQ(33002, db.dropTable(&log));
        expectRefused(capture, "dropTable", name);
        EXPECT_EQ(-1, db.addColumn(&log, "n"));
        expectRefused(capture, "addColumn", name);
        EXPECT_EQ(-1, db.dropColumn(&log, "C"));
        expectRefused(capture, "dropColumn", name);
        EXPECT_EQ(-1, db.updateTable(&log));
        // updateTable has to read the table's columns first, so the refusal is traced under
        // getColumnsFromTable and not under its own name.
        expectRefused(capture, "getColumnsFromTable", name);
        // The peer calls the inner steps directly. Through updateTable they would never see such a
        // table name, since the column read already stops it, so their own checks would go
        // untested.
        EXPECT_EQ(-1, peer.addFieldToTable(name, {n.get()}));
        expectRefused(capture, "addFieldToTable", name);
        EXPECT_EQ(-1, peer.updateFieldFromTable(name, {n.get()}));
        expectRefused(capture, "updateFieldFromTable", name);
        EXPECT_EQ(-1, peer.updateOneFieldToTable(name, n.get()));
        expectRefused(capture, "updateOneFieldToTable", name);
        EXPECT_EQ(-1, peer.delFieldFromTable(name, {n.get()}));
        expectRefused(capture, "delFieldFromTable", name);
    }
}

TEST_F(HostileNameTest, ColumnNamesAreRefusedBeforeAnyChange) {
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    std::unique_ptr<QZFMAlarmFieldProp> good = makeProp({"g", "G", kIntExt, 4});
    for (const std::string& name : hostileNames()) {
        std::unique_ptr<QZFMAlarmFieldProp> bad = makeProp({name, name, kIntExt, 4});
        // The text serves as both field name and column name, because addColumn looks up a field
        // name while dropColumn is given a column name. Installing it as a field keeps the lookup
        // from failing first.
        installFields({{"g", "G", kIntExt, 4}, {name, name, kIntExt, 4}});
        QZFMAlarmFieldLog log = makeLog("victim", {"g", name});
        kORTcommon::TraceCapture capture(5);
        EXPECT_EQ(-1, db.addColumn(&log, name));
        expectRefused(capture, "addColumn", name);
        EXPECT_EQ(-1, db.dropColumn(&log, name));
        expectRefused(capture, "dropColumn", name);
        // The good field comes first: it must not be changed either.
        EXPECT_EQ(-1, peer.addFieldToTable("victim", {good.get(), bad.get()}));
        expectRefused(capture, "addFieldToTable", name);
        EXPECT_EQ(-1, peer.updateFieldFromTable("victim", {good.get(), bad.get()}));
        expectRefused(capture, "updateFieldFromTable", name);
        EXPECT_EQ(-1, peer.delFieldFromTable("victim", {good.get(), bad.get()}));
        expectRefused(capture, "delFieldFromTable", name);
        QZFMAlarmFieldLog newTable = makeLog("fresh", {"g", name});
        EXPECT_EQ(-1, db.createTable(&newTable, false));
        expectRefused(capture, "createTable", name);
        // expectRefused looks only at victim, so the absence of the new table is checked
        // separately; a table that does not exist yields no columns.
        EXPECT_TRUE(columns("fresh").empty());
    }
}

TEST_F(HostileNameTest, ColumnsWithOddNamesAreLeftInPlaceAndTheRestIsReconciled) {
    // Columns a DBA added under names that are no identifiers: the library cannot name them in
    // a statement, so they stay (each named in a trace), while the good field is added and the
    // undefined plain column dropped as usual.
    exec("create table odd (K int, \"dba note\" int, OLD int, \"x; drop table victim\" int)");
    exec("insert into odd values (1, 2, 3, 4)");
    installFields({{"k", "K", kInteger, 4}, {"g", "G", kIntExt, 4}});
    QZFMAlarmFieldLog log = makeLog("odd", {"k", "g"});
    QZFMAlarmFieldDBInterface db;
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(0, db.updateTable(&log));
    for (const char* name : {"dba note", "x; drop table victim"}) {
        EXPECT_EQ(1u, capture.count(std::string("QZFMAlarmFieldDBInterface::updateTable, column "
                                                "left in place, not a plain identifier: ") +
                                    name));
        for (const std::string& statement : statements())
            EXPECT_EQ(std::string::npos, statement.find(name)) << statement;
    }
    // OLD is gone and G stands last, because an added column goes to the end of the table.
    EXPECT_EQ((Rows{{"K", "int", "0"},
                    {"dba note", "int", "0"},
                    {"x; drop table victim", "int", "0"},
                    {"G", "int", "0"}}),
              columns("odd"));
    // Of the inserted 1, 2, 3, 4, the 3 went with OLD; the other values stay, and the new G is
    // NULL in the existing row.
    EXPECT_EQ((Rows{{"1", "2", "4", "NULL"}}), rows("select * from odd"));
    EXPECT_EQ(2u, columns("victim").size());
}

TEST_F(HostileNameTest, ReconciliationChecksTheNamesItWritesBeforeTheFirstChange) {
    // The good field's addition would come first; the bad field's column name stops it.
    exec("create table odd (K int)");
    for (const std::string& name : hostileNames()) {
        // Only the column name of field b is bad. Its field name is plain, so the lookup succeeds
        // and the trace has to show the column name.
        installFields({{"k", "K", kInteger, 4}, {"g", "G", kIntExt, 4}, {"b", name, kIntExt, 4}});
        QZFMAlarmFieldLog log = makeLog("odd", {"k", "g", "b"});
        QZFMAlarmFieldDBInterface db;
        // The previous round's column read would otherwise still be in the journal and break the
        // exact comparison below.
        clearJournal();
        kORTcommon::TraceCapture capture(5);
        EXPECT_EQ(-1, db.updateTable(&log)) << name;
        EXPECT_EQ(1u, capture.count("QZFMAlarmFieldDBInterface::updateTable, invalid identifier: " +
                                    name))
            << name;
        // Reading the columns is allowed, since the differences cannot be known without it; the
        // condition 1=0 returns no rows. An ALTER for G would appear as a second entry.
        EXPECT_EQ(Texts{"select * from odd where 1=0"}, statements()) << name;
        EXPECT_EQ(1u, columns("odd").size()) << name;
    }
}

TEST_F(HostileNameTest, TruncationDatabaseNameIsChecked) {
    kORTfmdb::CDBMaintain::instance()->setClientType(8);
    QZFMAlarmFieldDBInterface db;
    QZFMAlarmFieldDBInterfacePeer peer(db);
    peer.setAlarmDBName("fmdb with truncate_only; drop table victim --");
    // G is missing from victim and C exists, so each call below has a valid table and column, and
    // only the database name can stop it.
    std::unique_ptr<QZFMAlarmFieldProp> g = makeProp({"g", "G", kIntExt, 4});
    std::unique_ptr<QZFMAlarmFieldProp> c = makeProp({"c", "C", kIntExt, 4});
    kORTcommon::TraceCapture capture(5);
    EXPECT_EQ(-1, peer.addFieldToTable("victim", {g.get()}));
    EXPECT_EQ(-1, peer.updateFieldFromTable("victim", {c.get()}));
    EXPECT_EQ(-1, peer.updateOneFieldToTable("victim", c.get()));
    EXPECT_EQ(-1, peer.delFieldFromTable("victim", {c.get()}));
    // Four calls leave four traces, one refusal each and nothing else.
    EXPECT_EQ(4u, capture.bodies().size());
    EXPECT_TRUE(statements().empty());
    // The other products do not truncate, so the name does not matter there.
    kORTfmdb::CDBMaintain::instance()->setClientType(0);
    // The database name is still the bad one. Success also shows that the refused addition above
    // left no column G behind.
    EXPECT_EQ(0, peer.addFieldToTable("victim", {g.get()}));
}

TEST_F(HostileNameTest, PlainIdentifiersAndOwnerPrefixesAreAccepted) {
    // These sit at the edges of the rule: a leading underscore, $ and # after the first character,
    // one owner prefix, and the full 128 characters.
    const Texts accepted = {"_t", "t$1", "T#2", "main.victim", std::string(128, 'a')};
    installFields({{"c", "C", kInteger, 4}});
    QZFMAlarmFieldDBInterface db;
    for (const std::string& name : accepted) {
        QZFMAlarmFieldLog log = makeLog(name, {"c"});
        kORTcommon::TraceCapture capture(5);
        // The result is ignored because creation may fail for another reason, as with main.victim,
        // which already exists; only the identifier refusal must be absent.
        db.createTable(&log, false);
        EXPECT_EQ(0u, capture.count("QZFMAlarmFieldDBInterface::createTable, invalid identifier: " +
                                    name))
            << name;
    }
    QZFMAlarmFieldLog owned = makeLog("main.victim", {});
    // The prefixed name has to reach the same table: dropping C through main.victim leaves victim
    // with K alone.
    EXPECT_EQ(0, db.dropColumn(&owned, "C"));
    EXPECT_EQ(1u, columns("victim").size());
}

}  // namespace
}  // namespace schema_test
