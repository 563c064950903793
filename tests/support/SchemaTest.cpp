/*
 * Gives schema tests a database to work on and reads back what the code under test did to it.
 * SetUp points the library at a new SQLite file, and useEngine can move the test to a PostgreSQL
 * schema instead. Both leave the location in m_dbPath, where rows() opens its own connection,
 * while m_pgSchema decides which catalogue queries columns(), indexes() and tableExists() send.
 * Test statements go through exec, which empties the journal so that statements() holds only what
 * came later. seedDefaultConstraint works on SQLite alone and relies on the pool having one
 * connection.
 */
#include "support/SchemaTest.h"

#include <sqlite3.h>

#include <cctype>

#include "QZFMAlarmFieldPropManager.h"
#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/engine/sqlite/SqliteEngine.h"
#include "fmdb/harness/StatementJournal.h"
#include "support/FmdbTestSupport.h"

namespace schema_test {

using alarmdef_test::resetFaultDatabase;

// Field and column get the same type and length, so a length of 20 is set both as length and as
// database length.
std::unique_ptr<QZFMAlarmFieldProp> makeProp(const FieldDefinition& fieldDef) {
    auto prop = std::make_unique<QZFMAlarmFieldProp>();
    prop->setName(fieldDef.name.c_str());
    prop->setDbName(fieldDef.dbName.c_str());
    prop->setType(fieldDef.type);
    prop->setDbType(fieldDef.type);
    prop->setLength(fieldDef.length);
    prop->setDbLength(fieldDef.length);
    prop->setIsDBnullAllowed(fieldDef.nullAllowed);
    prop->setIsDbIndex(fieldDef.index);
    prop->setIsDBUnique(fieldDef.unique);
    return prop;
}

// The base class is set up first and torn down last. The path stays in m_dbPath because rows()
// needs it for its own connection.
void SchemaTest::SetUp() {
    AlarmDefTest::SetUp();
    resetFaultDatabase();
    m_dbPath = m_dbDir.path() + "/fmdb.sqlite";
    ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(m_dbPath));
}

void SchemaTest::TearDown() {
    resetFaultDatabase();
    m_pgSchema.reset();  // after the pool is closed: the schema goes with its tables
    AlarmDefTest::TearDown();
}

// The new manager is filled before the old one is destroyed, so the installed one is complete from
// the start. Each release() gives up the pointer here, and nothing in this function deletes the
// fields or the manager afterwards.
void SchemaTest::installFields(const std::vector<FieldDefinition>& fields) {
    auto manager = std::make_unique<QZFMAlarmFieldPropManager>();
    for (const FieldDefinition& fieldDef : fields)
        manager->pushPropList(makeProp(fieldDef).release());
    QZFMAlarmFieldPropManager::destroy();
    QZFMAlarmFieldPropManager::instance(manager.release(), true);
}

QZFMAlarmFieldLog SchemaTest::makeLog(const std::string& table,
                                      const std::vector<std::string>& fieldNames) {
    QZFMAlarmFieldLog log;
    log.m_tableName = table;
    log.m_fieldNames = fieldNames;
    return log;
}

// A failed assertion returns from this function only: the journal then keeps its entries and the
// calling test runs on unless it checks HasFatalFailure().
void SchemaTest::exec(const std::string& sql) {
    ASSERT_EQ(33000, kORTfmdb::CFMDBTools::ExecuteSQL(sql.c_str(), 5, false)) << sql;
    clearJournal();
}

Rows SchemaTest::rows(const std::string& sql) const {
    return alarmdef_test::queryRows(m_dbPath, sql);
}

// On PostgreSQL "character varying(20)" becomes "varchar(20)" and "integer" becomes "int". The
// varying form must be replaced before plain "character", or it would end up as "char varying".
// Positive attnum leaves out system columns, and attisdropped leaves out dropped ones, which keep
// their catalogue row. An unknown table gives no rows, since to_regclass is then null.
Rows SchemaTest::columns(const std::string& table) const {
    if (onPostgres()) {
        // The type in the products' words: the one the fault database keeps in the comment,
        // else PostgreSQL's own in those words.
        return rows(
            "select a.attname, lower(coalesce(split_part(substring(col_description(a.attrelid, "
            "a.attnum) from 'fmdb type: (.*)'), chr(10), 1), "
            "regexp_replace(regexp_replace(regexp_replace("
            "format_type(a.atttypid, a.atttypmod), '^character varying', 'varchar'), "
            "'^integer$', 'int'), '^character', 'char'))), case when a.attnotnull then '1' else "
            "'0' end from pg_attribute a where a.attrelid = to_regclass('" +
            table + "') and a.attnum > 0 and not a.attisdropped order by a.attnum");
    }
    // "notnull" is quoted because it is also an SQLite operator keyword.
    return rows("select name, lower(type), \"notnull\" from pragma_table_info('" + table +
                "') order by cid");
}

// Both queries leave out indexes that back a primary key or unique constraint, so only those made
// by create index are compared. On PostgreSQL the ordinality of indkey keeps the columns in index
// order, which can differ from table order.
Rows SchemaTest::indexes(const std::string& table) const {
    if (onPostgres()) {
        return rows(
            "select ic.relname, case when i.indisunique then '1' else '0' end, (select "
            "string_agg(a.attname, ',' order by k.ord) from unnest(i.indkey) with ordinality "
            "k(attnum, ord) join pg_attribute a on a.attrelid = i.indrelid and a.attnum = "
            "k.attnum) from pg_index i join pg_class ic on ic.oid = i.indexrelid where "
            "i.indrelid = to_regclass('" +
            table +
            "') and not exists (select 1 from pg_constraint k where k.conindid = i.indexrelid) "
            "order by ic.relname");
    }
    // Origin 'c' marks an index made by a create index statement.
    return rows(
        "select il.name, il.\"unique\", (select group_concat(ii.name, ',') from "
        "pragma_index_info(il.name) ii) from pragma_index_list('" +
        table + "') il where il.origin = 'c' order by il.name");
}

bool SchemaTest::tableExists(const std::string& table) const {
    // to_regclass returns one row even for an unknown table, so the test is for a null cell and
    // not for an empty result.
    if (onPostgres()) return rows("select to_regclass('" + table + "')") != Rows{{"NULL"}};
    return !rows("select 1 from sqlite_master where type = 'table' and name = '" + table + "'")
                .empty();
}

namespace {

// Connects the fault database to a fresh schema on the test server; skips (fails under CI)
// without one.
void moveToPostgres(std::unique_ptr<alarmdef_test::PostgresTestSchema>& schema,
                    std::string& dbPath) {
    // The macro returns without a value when it skips or fails, so it has to stand in a void
    // function and not in useEngine, which returns bool.
    ALARMDEF_REQUIRE_POSTGRES(uri);
    schema = std::make_unique<alarmdef_test::PostgresTestSchema>(uri);
    resetFaultDatabase();
    dbPath = schema->uri();
    ASSERT_TRUE(kORTfmdb::CDBMaintain::instance()->setDatabasePath(dbPath));
}

}  // namespace

// For any other engine nothing is changed and the file from SetUp stays in use. The result also
// turns false when the test had already failed fatally before the call.
bool SchemaTest::useEngine(alarmdef_test::Engine engine) {
    if (engine == alarmdef_test::Engine::kPostgres) moveToPostgres(m_pgSchema, m_dbPath);
    return !IsSkipped() && !HasFatalFailure();
}

// On PostgreSQL a cell "AlarmId" is expected as "alarmid". The cast to unsigned char is needed
// because tolower is undefined for negative char values.
Rows SchemaTest::asStored(Rows expected) const {
    if (!onPostgres()) return expected;
    for (auto& row : expected) {
        for (std::string& cell : row) {
            for (char& c : cell) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return expected;
}

std::vector<std::string> SchemaTest::statements() {
    return kORTfmdb::StatementJournal::instance().statements();
}

void SchemaTest::clearJournal() { kORTfmdb::StatementJournal::instance().clear(); }

void SchemaTest::useSingleConnection() {
    kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
    maintain->setConnPoolTimeOut(500);
    ASSERT_EQ(33000, maintain->Init(1));
}

namespace {

// Answers 1 for whatever table name it is given, which matches the id in the syscolumns row that
// seedDefaultConstraint inserts.
void objectIdOne(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, 1); }

}  // namespace

// The temp tables and the function exist on one connection only, so the pool is first cut down to
// one: later operations then get the connection prepared here. The rows form a chain: object_id
// gives 1, the syscolumns row with id 1 has cdefault 7, and the sysobjects row with id 7 carries
// the constraint name.
void SchemaTest::seedDefaultConstraint(const std::string& column, const std::string& constraint) {
    useSingleConnection();
    kORTfmdb::CDBMaintain* maintain = kORTfmdb::CDBMaintain::instance();
    FMAutoTransaction transaction(maintain->GetDBPool(), maintain->getConnPoolTimeOut());
    SAPooledConnection connection = transaction.getConn();
    auto* sqlite = dynamic_cast<kORTfmdb::SqliteConnection*>(connection->engine());
    ASSERT_NE(nullptr, sqlite) << "the schema fixture runs on SQLite";
    sqlite3* db = sqlite->handle();
    // Temp objects of this connection only: the database file stays as it is.
    std::string sql =
        "drop view temp.sysobjects; drop view temp.syscolumns;"
        "create temp table sysobjects(id integer, name text);"
        "create temp table syscolumns(id integer, name text, cdefault integer);"
        "insert into sysobjects values (7, '" +
        constraint + "'); insert into syscolumns values (1, '" + column + "', 7);";
    // sqlite3_exec stops at the first failing statement, so both temp views must exist on the
    // connection for the drops, and with them the whole setup, to succeed.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr))
        << sqlite3_errmsg(db);
    ASSERT_EQ(SQLITE_OK, sqlite3_create_function_v2(db, "object_id", 1, SQLITE_UTF8, nullptr,
                                                    objectIdOne, nullptr, nullptr, nullptr));
}

}  // namespace schema_test
