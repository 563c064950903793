/*
 * Plans what creating or updating an alarm log table would do, prints the plan as text or JSON,
 * and decides whether a real update may go ahead. runTablePlan checks the options, then makes
 * either a single plan on the user's database or one plan per client type, each on a scratch
 * database that lives for that plan alone. Both ways append to one vector, printed once planning
 * has succeeded. The database path, the client type and KORT_ROOT are state of the whole process,
 * so the objects that set them must enclose the sessions that depend on them.
 */
#include "TablePlanCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "FieldLogSession.h"
#include "QZFMAlarmFieldDBInterface.h"
#include "TablePlan.h"
#include "ToolCommand.h"
#include "fmdb/harness/ToolInterface.h"

namespace alarmdef_tool {

namespace {

using json = nlohmann::ordered_json;

// The four wordings the library knows: Oracle, SQL Server, Sybase and the default.
const int kAllClientTypes[] = {kORTfmdb::kClientOracle, kORTfmdb::kClientSqlServer,
                               kORTfmdb::kClientSybase, kORTfmdb::kClientDefault};

const char* productName(int clientType) { return kORTfmdb::productFacts(clientType).wordingName; }

// A fresh fault database in a temporary directory of its own, set as the fault database with
// the given client type while it lives; the directory goes with it.
class ScratchDatabase {
  public:
    explicit ScratchDatabase(int clientType) {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp writes the directory's real name over the six X's, so it needs a writable
        // string. An unset TMPDIR and an empty one both mean /tmp.
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/alarmdef-plan-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw SAException("cannot make a scratch directory in " + pattern);
        }
        m_directory = pattern;
        // The pool of the database used before is closed before the path and the client type
        // change, so that later connections go to the new file.
        kORTfmdb::resetDatabase();
        kORTfmdb::useDatabaseFile(m_directory + "/fmdb.sqlite");
        kORTfmdb::useClientType(clientType);
    }
    ~ScratchDatabase() {
        kORTfmdb::resetDatabase();  // closes the pool before the files go
        // With an error code remove_all reports failure without throwing; an exception leaving
        // this destructor would end the program. A directory that cannot be removed stays behind
        // without a message.
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  private:
    std::string m_directory;
};

// Sets KORT_ROOT while it lives, so that the library starts on another definition directory.
class DefinitionRoot {
  public:
    explicit DefinitionRoot(const std::string& root) {
        const char* previous = std::getenv("KORT_ROOT");
        // Copied before setenv runs, which may invalidate the pointer getenv gave.
        if (previous != nullptr) m_previous = previous;
        m_hadPrevious = previous != nullptr;
        setenv("KORT_ROOT", root.c_str(), 1);
    }
    ~DefinitionRoot() {
        if (m_hadPrevious) {
            setenv("KORT_ROOT", m_previous.c_str(), 1);
        } else {
            unsetenv("KORT_ROOT");
        }
    }
    DefinitionRoot(const DefinitionRoot&) = delete;
    DefinitionRoot& operator=(const DefinitionRoot&) = delete;

  private:
    std::string m_previous;
    // Tells a KORT_ROOT set to the empty string, which is put back as such, from one that was not
    // set, which is removed again.
    bool m_hadPrevious = false;
};

// rowsWithValues is null when the rows were not counted and 0 when the count found none, so a
// reader can tell the two apart.
json statementJson(const PlannedStatement& s) {
    return json{{"statement", s.statement},
                {"kind", schemaChangeKindName(s.kind)},
                {"rowsWithValues", s.rowsWithValues ? json(*s.rowsWithValues) : json(nullptr)}};
}

// The library's result is not among the keys; runTablePlan shows an incomplete plan through its
// exit code.
json planJson(const TablePlan& plan) {
    json statements = json::array();
    for (const PlannedStatement& s : plan.statements) statements.push_back(statementJson(s));
    return json{{"table", plan.table}, {"clientType", plan.clientType}, {"statements", statements}};
}

void printStatement(const PlannedStatement& s) {
    std::printf("  %-12s %s", schemaChangeKindName(s.kind), s.statement.c_str());
    // A count of 0 is printed too; the bracket is left out only when nothing was counted.
    if (s.rowsWithValues) std::printf("    [%lld rows hold a value]", *s.rowsWithValues);
    std::printf("\n");
}

void printPlan(const TablePlan& plan) {
    std::printf("plan %s, client type %d (%s): %zu statements, %zu destructive%s\n",
                plan.table.c_str(), plan.clientType, productName(plan.clientType),
                plan.statements.size(), plan.count(SchemaChangeKind::Destructive),
                plan.ok() ? "" : " (incomplete: the library failed)");
    for (const PlannedStatement& s : plan.statements) printStatement(s);
}

// One line of the side-by-side table: a label, then one cell per plan.
void printRow(const std::string& label, const std::vector<std::string>& cells) {
    // Each cell takes 20 columns, two blanks and 18 for the text, after a label of 12: four plans
    // give 12 + 4 * 20 = 92 columns before trimming. A longer text pushes the cells after it to
    // the right, and snprintf cuts a cell at 63 characters.
    char cell[64];
    std::string line;
    std::snprintf(cell, sizeof cell, "%-12s", label.c_str());
    line += cell;
    for (const std::string& text : cells) {
        std::snprintf(cell, sizeof cell, "  %-18s", text.c_str());
        line += cell;
    }
    // Drops the padding of the last cell. On a line of blanks only, find_last_not_of gives npos,
    // npos + 1 wraps to 0 and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
}

// The products next to each other: how many statements of each kind each plan holds.
void printSideBySide(const std::vector<TablePlan>& plans) {
    // Headings and counts both follow the order of `plans`, which keeps each count under its
    // product.
    std::vector<std::string> products;
    for (const TablePlan& plan : plans) {
        products.push_back(std::to_string(plan.clientType) + " " + productName(plan.clientType));
    }
    std::printf("\n");
    printRow("statements", products);
    for (SchemaChangeKind kind :
         {SchemaChangeKind::Safe, SchemaChangeKind::Rewrite, SchemaChangeKind::Destructive}) {
        std::vector<std::string> counts;
        for (const TablePlan& plan : plans) counts.push_back(std::to_string(plan.count(kind)));
        printRow(schemaChangeKindName(kind), counts);
    }
}

// asArray ties the JSON form to the request: `all` gives an array, another request the bare object
// of its one plan. `plans` must not be empty then, since at(0) would throw; the planning functions
// add a plan whenever they return EXIT_OK.
void printPlans(const std::vector<TablePlan>& plans, bool asJson, bool asArray) {
    if (asJson) {
        json document = json::array();
        for (const TablePlan& plan : plans) document.push_back(planJson(plan));
        const json& out = asArray ? document : document.at(0);
        std::printf("%s\n", out.dump(2, ' ', false, json::error_handler_t::replace).c_str());
        return;
    }
    for (size_t i = 0; i < plans.size(); ++i) {
        if (i > 0) std::printf("\n");
        printPlan(plans[i]);
    }
    if (plans.size() > 1) printSideBySide(plans);
}

// The plan against the user's database: its table's update, or the create when it has none.
// The database is opened read-only (a file that is not there is not made), and the library
// runs in a dry run.
int planOnUserDatabase(const PlanRequest& request, std::vector<TablePlan>& plans) {
    // The options come first because they name the database that is then opened read-only.
    if (!applyDatabaseOptions(request.database, "alarmdef table")) return EXIT_USAGE;
    if (!useDatabaseReadOnly("alarmdef table")) return EXIT_LIBRARY_FAILURE;
    FieldLogSession session(request.table, request.anyTable);
    if (session.log() == nullptr) return EXIT_LIBRARY_FAILURE;
    // Rows are counted here because the user's table may hold data.
    plans.push_back(kORTfmdb::tableExists(request.table)
                        ? planTableUpdate(session.log(), true)
                        : planTableCreate(session.log(), request.generatedIndexNames));
    return EXIT_OK;
}

}  // namespace

void printTablePlan(const TablePlan& plan) { printPlan(plan); }

int planOnScratch(const PlanRequest& request, int clientType, std::vector<TablePlan>& plans) {
    // Declared first and so destroyed last: both sessions below are gone before the database is
    // reset and its directory removed.
    ScratchDatabase scratch(clientType);
    if (!request.fromRoot.empty()) {
        // The root is set before the session that starts on it. At the end of the block the
        // session goes first and KORT_ROOT is put back after it, so the session below starts on
        // the new definitions.
        DefinitionRoot oldRoot(request.fromRoot);
        FieldLogSession old(request.table, request.anyTable);
        if (old.log() == nullptr) return EXIT_LIBRARY_FAILURE;
        // This create is carried out, not just planned: the update plan needs an existing table of
        // the old shape to start from.
        const long created = QZFMAlarmFieldDBInterface().createTable(old.log(), false);
        if (created != 0) {
            std::fprintf(stderr,
                         "alarmdef table: the definitions of --from give no table %s on client "
                         "type %d (result %ld)\n",
                         request.table.c_str(), clientType, created);
            return EXIT_LIBRARY_FAILURE;
        }
    }
    FieldLogSession session(request.table, request.anyTable);
    if (session.log() == nullptr) return EXIT_LIBRARY_FAILURE;
    // The old table was made a moment ago and has no rows, so there is nothing for an update plan
    // to count.
    plans.push_back(request.fromRoot.empty()
                        ? planTableCreate(session.log(), request.generatedIndexNames)
                        : planTableUpdate(session.log(), false));
    return EXIT_OK;
}

int runTablePlan(const PlanRequest& request) {
    const std::string& clientTypeText = request.database.clientType;
    const bool all = clientTypeText == "all";
    const bool onUserDatabase = !request.database.dbFile.empty();
    if (onUserDatabase && !request.fromRoot.empty()) {
        std::fprintf(stderr, "alarmdef table: plan takes --from or --db, not both\n");
        return EXIT_USAGE;
    }
    if (onUserDatabase && all) {
        std::fprintf(stderr,
                     "alarmdef table: --client-type all plans on scratch databases; a database "
                     "of --db has one product\n");
        return EXIT_USAGE;
    }
    // With --db the number found here is not passed on, as planOnUserDatabase applies the options
    // itself, but an unknown name is still refused before the file is opened.
    std::vector<int> clientTypes;
    if (all) {
        clientTypes.assign(std::begin(kAllClientTypes), std::end(kAllClientTypes));
    } else if (!clientTypeText.empty()) {
        int clientType = 0;
        if (!parseClientType(clientTypeText, clientType)) {
            std::fprintf(stderr, "alarmdef table: unknown client type %s\n",
                         clientTypeText.c_str());
            return EXIT_USAGE;
        }
        clientTypes.push_back(clientType);
    } else {
        // Read before the first ScratchDatabase puts its own client type in place.
        clientTypes.push_back(kORTfmdb::clientType());
    }

    std::vector<TablePlan> plans;
    try {
        if (onUserDatabase) {
            const int code = planOnUserDatabase(request, plans);
            if (code != EXIT_OK) return code;
        } else {
            for (int clientType : clientTypes) {
                const int code = planOnScratch(request, clientType, plans);
                // The first failure ends the run, and plans already made for earlier client types
                // are not printed.
                if (code != EXIT_OK) return code;
            }
        }
    } catch (const SAException& e) {
        std::fprintf(stderr, "alarmdef table: %s\n", e.ErrText().c_str());
        return EXIT_LIBRARY_FAILURE;
    }
    printPlans(plans, request.asJson, all);
    // A plan the library could not complete is still in the vector, so it is printed with its mark
    // first and only then turned into the failing exit code.
    for (const TablePlan& plan : plans) {
        if (!plan.ok()) return EXIT_LIBRARY_FAILURE;
    }
    return EXIT_OK;
}

bool updateMayRun(QZFMAlarmFieldLog* log, bool asJson) {
    TablePlan plan;
    try {
        plan = planTableUpdate(log, true);
    } catch (const SAException& e) {
        // Without a plan nobody knows what the update would lose, so it is held back.
        std::fprintf(stderr, "alarmdef table: update %s not run: its plan failed: %s\n",
                     log->m_tableName.c_str(), e.ErrText().c_str());
        return false;
    }
    // Safe and Rewrite statements do not hold the update back; a single Destructive one does, even
    // when its count is 0 rows.
    if (!plan.destructive()) return true;
    // Pointers into plan.statements, valid because `plan` lives to the end of the function and its
    // vector is not changed any more.
    std::vector<const PlannedStatement*> destructive;
    for (const PlannedStatement& s : plan.statements) {
        if (s.kind == SchemaChangeKind::Destructive) destructive.push_back(&s);
    }
    // A refusal goes to stdout in the form asked for, while a plan that failed is told on stderr
    // in both forms.
    if (asJson) {
        json statements = json::array();
        for (const PlannedStatement* s : destructive) statements.push_back(statementJson(*s));
        json document{{"action", "update"},
                      {"table", plan.table},
                      {"refused", true},
                      {"ok", false},
                      {"destructive", statements}};
        std::printf("%s\n", document.dump(2, ' ', false, json::error_handler_t::replace).c_str());
    } else {
        std::printf(
            "update %s refused: %zu statement(s) would lose stored values; nothing was changed "
            "(--allow-destructive runs them)\n",
            plan.table.c_str(), destructive.size());
        for (const PlannedStatement* s : destructive) printStatement(*s);
    }
    return false;
}

}  // namespace alarmdef_tool
