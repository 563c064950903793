#include "fmdb/api/StatementRunner.h"

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/FmdbErrorCode.h"
#include "fmdb/api/FmdbResult.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/harness/StatementJournal.h"
#include "fmdb/product/ProductRules.h"

namespace kORTfmdb {

namespace {

using result::kFailure;
using result::kSuccess;

std::unique_ptr<ResultRows> runOnEngine(EngineConnection& engine, const std::string& sql,
                                        const BoundValues& values) {
    if (std::optional<ProductStatement> product = recogniseProductStatement(sql)) {
        // The product's rules decide; the engine only carries the decision out.
        const ProductFacts& facts = productFacts(CDBMaintain::instance()->getDBType());
        const ProductStatement statement = interpretStatement(facts, *product);
        // No engine has a column without room for a value.
        if (statement.length == 0) {
            throw SAException("column length must be at least 1: " + statement.name,
                              errorCode::kGeneral);
        }
        const TableSnapshot table = statement.kind == ProductStatement::Kind::DumpTransaction
                                        ? TableSnapshot()
                                        : engine.describeTable(statement.table);
        engine.carryOut(decideStatement(facts, statement, table));
        return nullptr;
    }
    return engine.execute(sql, values);
}

}  // namespace

std::unique_ptr<ResultRows> runStatement(EngineConnection& engine, const std::string& sql,
                                         const char* journalOperation, const BoundValues& values) {
    std::unique_ptr<ResultRows> rows;
    runJournaled(sql, journalOperation, [&] { rows = runOnEngine(engine, sql, values); });
    return rows;
}

void runJournaled(const std::string& sql, const char* journalOperation,
                  const std::function<void()>& work) {
    StatementJournal& journal = StatementJournal::instance();
    if (journal.dryRun() && StatementJournal::changesSchema(sql)) {
        journal.record({journalOperation, sql, kSuccess, false});
        return;
    }
    try {
        work();
        journal.record({journalOperation, sql, kSuccess, true});
    } catch (const SAException&) {
        journal.record({journalOperation, sql, kFailure, true});
        throw;
    }
}

}  // namespace kORTfmdb
