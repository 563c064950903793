/*
 * Runs a statement text and journals the outcome. Under dry run a schema change is journalled and
 * goes no further; other texts go to runOnEngine, which tries them as product statements before
 * preparing them as SQLite SQL. A statement with result columns is handed back for the caller to
 * step.
 */
#include "fmdb/StatementRunner.h"

#include "fmdb/CDBMaintain.h"
#include "fmdb/ProductEmulation.h"
#include "fmdb/ProductRules.h"
#include "fmdb/SQLAPI.h"
#include "fmdb/StatementJournal.h"

namespace kORTfmdb {

namespace {

const int kDone = 33000;
const int kFailed = 33002;

SqliteStmt runOnEngine(sqlite3* db, const std::string& sql,
                       const std::function<void(sqlite3_stmt*)>& bind) {
    // Parameters are not bound on this path: a product statement is carried out from its parsed
    // form and yields no rows.
    if (std::optional<ProductStatement> product = recogniseProductStatement(sql)) {
        // The product's rules decide; the engine only carries the decision out.
        const ProductFacts& facts = productFacts(CDBMaintain::instance()->getDBType());
        const ProductStatement statement = interpretStatement(facts, *product);
        const TableSnapshot table = statement.kind == ProductStatement::Kind::DumpTransaction
                                        ? TableSnapshot()
                                        : readTableSnapshot(db, statement.table);
        carryOutProductDecision(db, decideStatement(facts, statement, table));
        return nullptr;
    }
    SqliteStmt stmt = prepareOne(db, sql);
    if (bind) bind(stmt.get());
    // Column count decides, not the verb: an INSERT with RETURNING has columns, so it comes back
    // unstepped and takes effect when the caller steps it.
    if (sqlite3_column_count(stmt.get()) > 0) return stmt;
    while (stepRow(db, stmt.get())) {
    }
    return nullptr;
}

}  // namespace

SqliteStmt runStatement(sqlite3* db, const std::string& sql, const char* journalOperation,
                        const std::function<void(sqlite3_stmt*)>& bind) {
    StatementJournal& journal = StatementJournal::instance();
    if (journal.dryRun() && StatementJournal::changesSchema(sql)) {
        journal.record({journalOperation, sql, kDone, false});
        return nullptr;
    }
    try {
        SqliteStmt stmt = runOnEngine(db, sql, bind);
        // For a statement with rows this records that it was prepared and bound; fetching happens
        // later, outside the journal.
        journal.record({journalOperation, sql, kDone, true});
        return stmt;
    } catch (const SAException&) {
        journal.record({journalOperation, sql, kFailed, true});
        throw;
    }
}

}  // namespace kORTfmdb
