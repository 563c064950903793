/*
 * Runs statements, schema changes and catalogue questions against the alarm database, on a
 * connection leased from CDBMaintain's pool, which is opened on first need. Operations first ask
 * the hooks for a planned fault, then check the names they were given, and only then lease a
 * connection. ExecuteSQL sends its text through runStatement; creating and dropping go through
 * runOwn, which pairs the journaled text with the engine call that does the work. Those calls turn
 * an SAException into kFailure, whereas the existence questions let it pass, because a bool cannot
 * tell "absent" from "unknown".
 */
#include "fmdb/api/CFMDBTools.h"

#include <functional>
#include <set>

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/EngineRegistry.h"
#include "fmdb/api/FMAutoTransaction.h"
#include "fmdb/api/StatementRunner.h"
#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/FmdbResult.h"
#include "fmdb/base/FmdbTrace.h"
#include "fmdb/base/SqlIdentifier.h"
#include "fmdb/base/StatementHooks.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/product/ProductRules.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

using result::kFailure;
using result::kSuccess;

// Runs `work` on a leased connection of the alarm database. Throws SAException when no
// connection can be had.
void withConnection(const std::function<void(EngineConnection&)>& work) {
    CDBMaintain* maintain = CDBMaintain::instance();
    // Two threads may both find no pool here. Init() lets them in one at a time, and the later one
    // gets kSuccess for the pool that the first has opened.
    if (maintain->GetDBPool() == nullptr && maintain->Init() != kSuccess) {
        throw SAException("the fault database cannot be opened: " +
                          databaseForMessages(maintain->databasePath()));
    }
    // The transaction is declared before the connection so that it is destroyed after it. Both
    // live until `work` returns or throws, so `work` must not keep the engine reference.
    FMAutoTransaction transaction(maintain->GetDBPool(), maintain->getConnPoolTimeOut());
    SAPooledConnection connection = transaction.getConn();
    if (!connection.isConnected()) throw SAException("no database connection");
    work(*connection->engine());
}

// Sets a connection's lock time-out for one call and puts the pool's back afterwards.
class LockTimeOut {
  public:
    // Zero or a negative number leaves the connection's time-out as it is; 30 sets 30000 ms.
    LockTimeOut(EngineConnection& engine, int seconds) : m_engine(engine) {
        if (seconds > 0) m_engine.setLockTimeOut(seconds * 1000);
    }
    // Runs on an exception too. The connection is shared through the pool, so without this the
    // next user would inherit this call's time-out. It sets the pool's constant, not a value
    // remembered from before.
    ~LockTimeOut() { m_engine.setLockTimeOut(CDBMaintain::kBusyTimeOutMs); }
    LockTimeOut(const LockTimeOut&) = delete;
    LockTimeOut& operator=(const LockTimeOut&) = delete;

  private:
    EngineConnection& m_engine;
};

// Runs one journaled piece of work on a connection: `sql` is its text as journaled, `work`
// what the engine does for it. A call that never reached the engine is journaled as failed.
int runOnConnection(const char* operation, const std::string& sql, int busySeconds, bool quiet,
                    const std::function<void(EngineConnection&)>& work) {
    // Tells the catch block who journals a failure. While it is false, the pool, the lease or the
    // time-out setting has failed and `work` has not begun, so the entry is written here. Once it
    // is true, `work` does its own journaling and an entry from here would be a second one for the
    // same call.
    bool reached = false;
    try {
        withConnection([&](EngineConnection& engine) {
            LockTimeOut lockTimeOut(engine, busySeconds);
            reached = true;
            work(engine);
        });
        return kSuccess;
    } catch (const SAException& e) {
        if (!reached) kORTfmdb::hooks::record({operation, sql, kFailure, false});
        // `quiet` silences only the trace; the journal entry and the result stay the same. It
        // suits callers that expect a statement to fail.
        if (!quiet) {
            FMDB_TRACE(FMDB_LEVEL_ERROR, "CFMDBTools::%s failed, sql:%s, error:%s", operation,
                       sql.c_str(), e.ErrText().c_str());
        }
        return kFailure;
    }
}

// Runs a statement text (sent or built) with journal, dry run and product emulation.
int runText(const char* operation, const std::string& sql, int busySeconds, bool quiet) {
    return runOnConnection(operation, sql, busySeconds, quiet, [&](EngineConnection& engine) {
        std::unique_ptr<ResultRows> rows = runStatement(engine, sql, operation, {});
        // The rows are read to the end and dropped, because the caller gets only a result code. An
        // SAException raised while reading still reaches runOnConnection and makes the call fail.
        if (rows) {
            while (rows->next()) {
            }
        }
    });
}

// Runs a statement the fault database writes itself through the engine call for it.
// `dryRunCheck` as for runJournaled.
int runOwn(const char* operation, const std::string& sql, bool quiet,
           const std::function<void(EngineConnection&)>& work,
           const std::function<void()>& dryRunCheck = nullptr) {
    // A busy time of 0 keeps the connection's present lock time-out for these statements.
    return runOnConnection(operation, sql, 0, quiet, [&](EngineConnection& engine) {
        runJournaled(
            sql, operation, [&] { work(engine); }, dryRunCheck);
    });
}

// Every product refuses a table with two columns of one name (names compare without case).
void checkDistinctColumns(const TableName& table, const std::vector<SAColumn>& columns) {
    // Names are folded to upper case before they are compared, so "Id" and "ID" collide and the
    // second one throws. Only ASCII letters are folded.
    std::set<std::string> seen;
    for (const SAColumn& column : columns) {
        if (!seen.insert(kORTtext::upperAscii(column.Name().str())).second) {
            throw SAException(
                "duplicate column name in " + table.name() + ": " + column.Name().str(),
                errorCode::kGeneral);
        }
    }
}

// The fault planned for this call: Throw has been thrown; Fail gives its code.
bool plannedFailure(const char* operation, int* code) {
    // `*code` is written only when the answer is true, so callers may use it only then.
    kORTfmdb::PlannedFault fault = kORTfmdb::hooks::enter(operation);
    if (fault.action != kORTfmdb::PlannedFault::Action::Fail) return false;
    *code = fault.code;
    return true;
}

bool columnTypeSql(const SAColumn& column, std::string* sql);

// The product's client library writes these names unquoted, so the product refuses its
// reserved words among them, the types the product does not have and text lengths over its
// largest; the statement is journaled as refused before it ran.
bool productAcceptsNames(const char* operation, const std::string& sql,
                         const std::vector<std::pair<std::string, NameRole>>& names,
                         const std::vector<SAColumn>& columns = {}) {
    // The client type is read at each call, so a changed setting applies from the next statement
    // on.
    const ProductFacts& facts = productFacts(CDBMaintain::instance()->getDBType());
    try {
        for (const auto& [name, role] : names) checkNameForProduct(facts, name, role);
        for (const SAColumn& column : columns) {
            std::string type;
            // The result can be ignored because CreateTable, which passes columns here, has
            // already had each of them accepted by columnTypeSql in createTableSql.
            columnTypeSql(column, &type);
            // A parenthesis marks a type with a length. "varchar(64)" is checked as "varchar" with
            // size 64, while "int" is checked as "int" with -1, meaning no length.
            const bool text = type.find('(') != std::string::npos;
            checkNewColumnForProduct(facts, column.Name().str(), type.substr(0, type.find('(')),
                                     text ? column.Size() : -1);
        }
        return true;
    } catch (const SAException& e) {
        kORTfmdb::hooks::record({operation, sql, kFailure, false});
        FMDB_TRACE(FMDB_LEVEL_ERROR, "CFMDBTools::%s failed, sql:%s, error:%s", operation,
                   sql.c_str(), e.ErrText().c_str());
        return false;
    }
}

// The owner is listed ahead of the table when there is one, since it is written into the statement
// as well. It is checked in the role of a table name.
std::vector<std::pair<std::string, NameRole>> tableNames(const TableName& table) {
    std::vector<std::pair<std::string, NameRole>> names;
    if (!table.owner().empty()) names.emplace_back(table.owner(), NameRole::Table);
    names.emplace_back(table.name(), NameRole::Table);
    return names;
}

// A refusal is traced here under the caller's operation name, so callers only have to return their
// own failure.
bool parseTable(const char* operation, const SAString& text, TableName* table) {
    if (TableName::parse(text.str(), table)) return true;
    FMDB_TRACE(FMDB_LEVEL_ERROR, "CFMDBTools::%s, not a plain table name: %s", operation,
               text.c_str());
    return false;
}

// The size counts only for the text types: 64 gives "varchar(64)", and int ignores it. For a text
// size below 1 the string is still written but the answer is false, so `*sql` may be used only
// when the result is true.
bool columnTypeSql(const SAColumn& column, std::string* sql) {
    const long size = column.Size();
    switch (column.Type()) {
        case SADBType::SADBdt_TinyInt:
            *sql = "tinyint";
            return true;
        case SADBType::SADBdt_SmallInt:
            *sql = "smallint";
            return true;
        case SADBType::SADBdt_Int:
            *sql = "int";
            return true;
        case SADBType::SADBdt_VarChar:
            *sql = "varchar(" + std::to_string(size) + ")";
            return size >= 1;
        case SADBType::SADBdt_NVarChar:
            *sql = "nvarchar(" + std::to_string(size) + ")";
            return size >= 1;
        default:
            return false;  // no column type a product would create
    }
}

// Builds the statement text and, in the same column order, the list the engine gets with it. On
// failure `*sql` is untouched, but `*newColumns` may already hold the columns before the bad one,
// so the caller must drop it. Two columns of one name pass here; checkDistinctColumns looks for
// them.
bool createTableSql(const SATableSchema& schema, std::string* sql,
                    std::vector<NewColumn>* newColumns) {
    TableName table;
    if (!parseTable("CreateTable", schema.TableName(), &table)) return false;
    if (schema.ColumnCount() == 0) {
        FMDB_TRACE(FMDB_LEVEL_ERROR, "CFMDBTools::CreateTable, table %s has no column",
                   table.name().c_str());
        return false;
    }
    std::string text = "CREATE TABLE " + table.quoted() + " (";
    bool first = true;
    for (const SAColumn& column : schema.Columns()) {
        std::string type;
        if (!isPlainIdentifier(column.Name().str()) || !columnTypeSql(column, &type)) {
            FMDB_TRACE(FMDB_LEVEL_ERROR,
                       "CFMDBTools::CreateTable, table %s, bad column %s (type %d, size %ld)",
                       table.name().c_str(), column.Name().c_str(), static_cast<int>(column.Type()),
                       column.Size());
            return false;
        }
        // Nullability is written out for both cases, so it does not hang on a default of the
        // database or session.
        text += (first ? "" : ", ") + quoteIdentifier(column.Name().str()) + " " + type +
                (column.NullAllowed() ? " NULL" : " NOT NULL");
        newColumns->push_back({column.Name().str(), type, column.NullAllowed()});
        first = false;
    }
    *sql = text + ")";
    return true;
}

// Asks the catalogue whether something exists. A name that is no plain identifier (the
// table's, or one of the others: `otherNamesPlain`) names nothing there: false. A database
// that cannot be reached or read gives no answer at all, so the SAException passes to the
// caller: a false would be taken for "absent" and acted on (a table that is there created
// again, a drop reported as done).
bool askCatalogue(const char* operation, const SAString& tableText,
                  const std::function<bool(EngineConnection&, const TableName&)>& ask,
                  bool otherNamesPlain = true) {
    int code = kFailure;
    TableName table;
    // The planned fault comes first, so it is used up even when the name is bad. Its code is
    // dropped, as a bool cannot carry it, and the answer is false. In all three cases no
    // connection is leased.
    if (plannedFailure(operation, &code) || !parseTable(operation, tableText, &table) ||
        !otherNamesPlain) {
        return false;
    }
    bool exists = false;
    withConnection([&](EngineConnection& engine) { exists = ask(engine, table); });
    return exists;
}

}  // namespace

// A planned failure is journaled here with its own code, because the text never gets as far as
// runStatement. The statement is passed on as given, without the name checks made for the
// statements built below.
int CFMDBTools::ExecuteSQL(const SAString& statement, int busyTimeOutSeconds, bool quiet) {
    int code = kFailure;
    if (plannedFailure("ExecuteSQL", &code)) {
        kORTfmdb::hooks::record({"ExecuteSQL", statement.str(), code, false});
        return code;
    }
    return runText("ExecuteSQL", statement.str(), busyTimeOutSeconds, quiet);
}

bool CFMDBTools::IsTableExist(const SAString& tableText) {
    return askCatalogue("IsTableExist", tableText,
                        [&](EngineConnection& engine, const TableName& table) {
                            return engine.tableExists(table);
                        });
}

bool CFMDBTools::isColumnExist(const SAString& tableText, const SAString& column) {
    return askCatalogue("isColumnExist", tableText,
                        [&](EngineConnection& engine, const TableName& table) {
                            return engine.columnExists(table, column.str());
                        });
}

// The index name is tested up front and handed over as a flag, so a name that is not plain answers
// false without a connection being opened.
bool CFMDBTools::IsIndexExist(const SAString& tableText, const SAString& indexName) {
    return askCatalogue(
        "IsIndexExist", tableText,
        [&](EngineConnection& engine, const TableName& table) {
            return engine.indexExists(table, indexName.str());
        },
        isPlainIdentifier(indexName.str()));
}

// The text is built before the product's checks because a refusal is journaled with it. Both steps
// come before a connection is leased, so a bad schema is refused even when the database cannot be
// reached.
int CFMDBTools::CreateTable(const SATableSchema& schema) {
    int code = kFailure;
    if (plannedFailure("CreateTable", &code)) return code;
    std::string sql;
    std::vector<NewColumn> newColumns;
    if (!createTableSql(schema, &sql, &newColumns)) return kFailure;
    TableName table;
    // The result needs no test: createTableSql has just parsed the same text successfully.
    TableName::parse(schema.TableName().str(), &table);
    std::vector<std::pair<std::string, NameRole>> names = tableNames(table);
    for (const SAColumn& column : schema.Columns())
        names.emplace_back(column.Name().str(), NameRole::Column);
    if (!productAcceptsNames("CreateTable", sql, names, schema.Columns())) return kFailure;
    // The duplicate-name check is handed over apart from the work, as the check for a dry run. It
    // throws an SAException, which runOnConnection turns into kFailure.
    return runOwn(
        "CreateTable", sql, false,
        [&](EngineConnection& engine) { engine.createTable(sql, table, newColumns); },
        [&] { checkDistinctColumns(table, schema.Columns()); });
}

// Does not ask first whether the table exists; if the engine throws for a missing one, the result
// is kFailure.
int CFMDBTools::DropTable(const SAString& tableText) {
    int code = kFailure;
    if (plannedFailure("DropTable", &code)) return code;
    TableName table;
    if (!parseTable("DropTable", tableText, &table)) return kFailure;
    const std::string sql = "DROP TABLE " + table.quoted();
    if (!productAcceptsNames("DropTable", sql, tableNames(table))) return kFailure;
    return runOwn("DropTable", sql, false,
                  [&](EngineConnection& engine) { engine.dropTable(sql, table); });
}

// `quiet` covers only the run itself. A bad table or index name and a refusal by the product are
// traced regardless.
int CFMDBTools::CreateIndex(const SAString& tableText, const SAString& indexName,
                            const std::vector<std::string>& columns, bool unique, bool quiet) {
    int code = kFailure;
    if (plannedFailure("CreateIndex", &code)) return code;
    TableName table;
    if (!parseTable("CreateIndex", tableText, &table)) return kFailure;
    // One flag gathers the verdict on the index name, an empty column list and each column name.
    // The column list is built along the way even after a bad name, but the return below comes
    // before it is used.
    bool namesOk = isPlainIdentifier(indexName.str()) && !columns.empty();
    std::string columnList;
    for (const std::string& c : columns) {
        namesOk = namesOk && isPlainIdentifier(c);
        columnList += (columnList.empty() ? "" : ", ") + quoteIdentifier(c);
    }
    if (!namesOk) {
        FMDB_TRACE(FMDB_LEVEL_ERROR, "CFMDBTools::CreateIndex, bad index %s on table %s",
                   indexName.c_str(), table.name().c_str());
        return kFailure;
    }
    // An index lives in the schema of its table.
    std::string sql = std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                      table.quotedOwnerPrefix() + quoteIdentifier(indexName.str()) + " ON " +
                      quoteIdentifier(table.name()) + " (" + columnList + ")";
    // Table, index and columns go into one list with their roles, so that checkNameForProduct can
    // judge each by the rule for its kind.
    std::vector<std::pair<std::string, NameRole>> names = tableNames(table);
    names.emplace_back(indexName.str(), NameRole::Index);
    for (const std::string& c : columns) names.emplace_back(c, NameRole::Column);
    if (!productAcceptsNames("CreateIndex", sql, names)) return kFailure;
    return runOwn("CreateIndex", sql, quiet, [&](EngineConnection& engine) {
        engine.createIndex(sql, table, indexName.str(), columns, unique);
    });
}

// A null context becomes an empty string, because passing null for %s is undefined.
void CFMDBTools::showDBErrMsg(const SAException& error, const char* context) {
    FMDB_TRACE(FMDB_LEVEL_ERROR, "%s: %s (code %d)", context == nullptr ? "" : context,
               error.ErrText().c_str(), error.ErrNativeCode());
}

// The output is cleared before anything can fail, so a failed call leaves it empty and never
// holding names from an earlier call.
int CFMDBTools::getFieldNameFromDB(const SAString& tableText, std::vector<std::string>& names) {
    names.clear();
    int code = kFailure;
    if (plannedFailure("getFieldNameFromDB", &code)) return code;
    TableName table;
    if (!parseTable("getFieldNameFromDB", tableText, &table)) return kFailure;
    try {
        // Names are gathered in a local list and swapped in only after the whole read has
        // succeeded, so an exception part way through cannot leave a partial list. The read goes
        // straight to withConnection and writes no journal entry from here.
        std::vector<std::string> found;
        withConnection([&](EngineConnection& engine) {
            for (const TableSnapshot::Column& c : engine.describeTable(table).columns) {
                found.push_back(c.name);
            }
        });
        names.swap(found);
        return kSuccess;
    } catch (const SAException& e) {
        showDBErrMsg(e, "CFMDBTools::getFieldNameFromDB");
        return kFailure;
    }
}

}  // namespace kORTfmdb
