/*
 * Passes the tool's settings to the process-wide CDBMaintain and runs its catalogue queries on a
 * connection leased for one call. The queries go through onEngine, whose ToolTransaction opens the
 * pool if there is none, so the database file has to be chosen before the first of them.
 * Recordings work on the shared StatementJournal, whose entries and dry-run switch are common to
 * the whole process.
 */
#include "fmdb/harness/ToolInterface.h"

#include "fmdb/api/CDBMaintain.h"
#include "fmdb/api/CFMDBTools.h"
#include "fmdb/base/FmdbResult.h"
#include "fmdb/engine/DatabaseEngine.h"
#include "fmdb/harness/HarnessHooks.h"
#include "utils/KortText.h"

namespace kORTfmdb {

namespace {

// The pool, opened with the settings in force when there is none yet.
kORTDBConnPool* openPool() {
    CDBMaintain* maintain = CDBMaintain::instance();
    // Init() runs only while there is no pool, so later transactions share the one already open.
    if (maintain->GetDBPool() == nullptr && maintain->Init() != result::kSuccess) {
        throw SAException("the fault database cannot be opened: " +
                          databaseForMessages(maintain->databasePath()));
    }
    return maintain->GetDBPool();
}

}  // namespace

bool useDatabaseFile(const std::string& path) {
    return CDBMaintain::instance()->setDatabasePath(path);
}

std::string databaseFile() { return CDBMaintain::instance()->databasePath(); }

void useReadOnly(bool readOnly) { CDBMaintain::instance()->setReadOnly(readOnly); }

void useClientType(int clientType) { CDBMaintain::instance()->setClientType(clientType); }

int clientType() { return CDBMaintain::instance()->getDBType(); }

void closeDatabase() { CDBMaintain::instance()->close(); }

void resetDatabase() { CDBMaintain::instance()->reset(); }

// The old switch is saved before the body sets the new one, so a recording inside a dry run hands
// the dry run back when it ends.
StatementRecording::StatementRecording(bool dryRun)
    : m_previousDryRun(StatementJournal::instance().dryRun()) {
    installHarness();
    StatementJournal::instance().clear();
    StatementJournal::instance().setDryRun(dryRun);
}

StatementRecording::~StatementRecording() {
    StatementJournal::instance().setDryRun(m_previousDryRun);
    StatementJournal::instance().clear();
}

std::vector<JournalEntry> StatementRecording::schemaChanges() const {
    std::vector<JournalEntry> changes;
    // entries() returns a copy that lives as long as the loop, so moving entries out of it leaves
    // the journal whole.
    for (JournalEntry& entry : StatementJournal::instance().entries()) {
        if (StatementJournal::changesSchema(entry.statement)) changes.push_back(std::move(entry));
    }
    return changes;
}

bool tableExists(const std::string& table) { return CFMDBTools::IsTableExist(table.c_str()); }

namespace {

// Runs `work` on the engine of a connection leased for the tool.
template <typename Work>
auto onEngine(Work work) {
    // Declared before the connection, so the handle is released before the transaction ends, also
    // when work throws.
    ToolTransaction transaction;
    SAPooledConnection connection = transaction.connection();
    // A failed lease (a fault plan's "getConn") is an empty handle, not a throw.
    if (!connection.isConnected()) throw SAException("no database connection");
    EngineConnection* engine = connection->engine();
    if (engine == nullptr) throw SAException("no database connection");
    return work(*engine);
}

}  // namespace

long long countValuesAChangeLoses(const ProductStatement& change) {
    const ProductFacts& facts = productFacts(clientType());
    const std::string type = kORTtext::upperAscii(change.type);
    // Compares the bare type word, so "nvarchar(64)" would count in the varchar unit. On SQL
    // Server a character above U+FFFF takes two units as nvarchar but four as varchar; on Sybase
    // both count bytes.
    const TextUnit unit =
        type == "NVARCHAR" || type == "NCHAR" ? facts.nvarchar.unit : facts.varchar.unit;
    return onEngine([&](EngineConnection& engine) {
        const UnfitValues unfit =
            engine.countUnfitValues(change.table, change.name, change.typeSql(), unit);
        return unfit.tooLong + unfit.notInteger;
    });
}

bool describeTable(const TableName& table, TableDescription* description) {
    return onEngine([&](EngineConnection& engine) {
        // Checked on the same connection before anything is appended, so a missing table leaves
        // the description untouched.
        if (!engine.tableExists(table)) return false;
        // Read once, so one client type sizes every column: nvarchar(64) reports 256 on SQL
        // Server.
        const int client = clientType();
        const TableSnapshot snapshot = engine.describeTable(table);
        for (const TableSnapshot::Column& c : snapshot.columns) {
            description->columns.push_back(TableDescription::Column{
                c.name, c.type, DeclaredType(c.type.c_str()).size(client), !c.notNull});
        }
        for (const TableSnapshot::Index& i : snapshot.indexes) {
            description->indexes.push_back(TableDescription::Index{i.name, i.unique, i.columns});
        }
        return true;
    });
}

ToolTransaction::ToolTransaction()
    : m_transaction(openPool(), CDBMaintain::instance()->getConnPoolTimeOut()) {}

}  // namespace kORTfmdb
