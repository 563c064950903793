#include "fmdb/api/StatementRunner.h"

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/SQLAPI.h"
#include "fmdb/base/FmdbErrorCode.h"
#include "fmdb/base/FmdbResult.h"
#include "fmdb/base/StatementHooks.h"
#include "fmdb/product/ProductRules.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

using result::kFailure;
using result::kSuccess;

// What the product makes of a product statement, against the table as it is; nullopt for a
// statement run as written (one the products share, or any text on the default product).
// Throws the product's refusal, also of a statement an emulated product does not recognise.
std::optional<ProductDecision> decideOnEngine(EngineConnection& engine, const std::string& sql) {
    const RecognisedStatement recognised = recogniseStatement(sql);
    const ProductFacts& facts = productFacts(CDBMaintain::instance()->getDBType());
    if (recognised.kind == RecognisedStatement::Kind::Unrecognised &&
        facts.product != Product::Default) {
        // What the product would refuse in the part read is refused in its words first
        // (ORA-00910 for a varchar too long, whatever follows it).
        if (recognised.product) interpretStatement(facts, *recognised.product);
        refuseUnrecognisedStatement(facts, recognised);
    }
    if (recognised.kind != RecognisedStatement::Kind::Product) return std::nullopt;
    const ProductStatement statement = interpretStatement(facts, *recognised.product);
    // No engine has a column without room for a value.
    if (statement.length == 0) {
        throw SAException("column length must be at least 1: " + statement.name,
                          errorCode::kGeneral);
    }
    const TableSnapshot table = statement.kind == ProductStatement::Kind::DumpTransaction
                                    ? TableSnapshot()
                                    : engine.describeTable(statement.table);
    return decideStatement(facts, statement, table);
}

std::unique_ptr<ResultRows> runOnEngine(EngineConnection& engine, const std::string& sql,
                                        const BoundValues& values) {
    // The product's rules decide; the engine only carries the decision out.
    if (std::optional<ProductDecision> decision = decideOnEngine(engine, sql)) {
        engine.carryOut(*decision);
        return nullptr;
    }
    return engine.execute(sql, values);
}

bool hasColumn(const TableSnapshot& table, const std::string& name) {
    const std::string wanted = kORTtext::upperAscii(name);
    for (const TableSnapshot::Column& c : table.columns) {
        if (kORTtext::upperAscii(c.name) == wanted) return true;
    }
    return false;
}

// A dry run's check of a product statement: what the product refuses, and a column added that
// is there already or changed or dropped that is not, fail as they would when run.
void checkOnEngine(EngineConnection& engine, const std::string& sql) {
    const std::optional<ProductDecision> decision = decideOnEngine(engine, sql);
    if (!decision) return;
    const ProductStatement& s = decision->statement;
    if (s.kind == ProductStatement::Kind::DumpTransaction ||
        s.kind == ProductStatement::Kind::DropConstraint) {
        return;
    }
    const bool present = hasColumn(engine.describeTable(s.table), s.name);
    if (s.kind == ProductStatement::Kind::AddColumn && present) {
        throw SAException("column " + s.name + " exists already in " + s.table.name(),
                          errorCode::kGeneral);
    }
    if (s.kind != ProductStatement::Kind::AddColumn && !present) {
        throw SAException("no column " + s.name + " in " + s.table.name(), errorCode::kGeneral);
    }
}

}  // namespace

std::unique_ptr<ResultRows> runStatement(EngineConnection& engine, const std::string& sql,
                                         const char* journalOperation, const BoundValues& values) {
    std::unique_ptr<ResultRows> rows;
    runJournaled(
        sql, journalOperation, [&] { rows = runOnEngine(engine, sql, values); },
        [&] { checkOnEngine(engine, sql); });
    return rows;
}

void runJournaled(const std::string& sql, const char* journalOperation,
                  const std::function<void()>& work, const std::function<void()>& dryRunCheck) {
    if (hooks::dryRun() && changesSchema(sql)) {
        try {
            if (dryRunCheck) dryRunCheck();
        } catch (const SAException&) {
            hooks::record({journalOperation, sql, kFailure, false});
            throw;
        }
        hooks::record({journalOperation, sql, kSuccess, false});
        return;
    }
    try {
        work();
        hooks::record({journalOperation, sql, kSuccess, true});
    } catch (const SAException&) {
        hooks::record({journalOperation, sql, kFailure, true});
        throw;
    }
}

}  // namespace kORTfmdb
