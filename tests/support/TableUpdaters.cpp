/*
 * Runs several updates of one database table at the same moment and checks that exactly one of
 * them changed the schema and that no row was lost. prepare() has to come first: it makes two
 * definition trees, fills the table from the first and keeps the rows it reads back. runTogether()
 * then stores one result per updater, and expectOneReconciledAndNothingLost() judges those results
 * together with the error files and the table itself. The process number ties a run to its files:
 * updaters count from 1, while 0 is left to the helper's own create and dry runs.
 */
#include "support/TableUpdaters.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "support/FmdbTestSupport.h"

namespace alarmdef_test {

TableUpdaters::TableUpdaters(std::string database, bool sqlite)
    : m_database(std::move(database)), m_sqlite(sqlite) {}

RunResult TableUpdaters::table(const std::string& args, const std::string& root,
                               int process) const {
    return runTool("table " + args + " tbl_alm_log --root '" + m_tmp.path() + root + "' --db '" +
                       m_database + "' -v --trace-file '" + traceFile(process) + "'",
                   m_tmp.path() + "/err" + std::to_string(process) + ".log");
}

std::string TableUpdaters::traceFile(int process) const {
    return m_tmp.path() + "/trace" + std::to_string(process) + ".log";
}

std::string TableUpdaters::errors(int process) const {
    return readFile(m_tmp.path() + "/err" + std::to_string(process) + ".log");
}

::testing::AssertionResult TableUpdaters::prepare() {
    const std::string source = std::string(ALARMDEF_SOURCE_DIR) + "/examples/kort_root";
    // Neither target exists yet, so cp makes each one the root itself. Into an existing directory
    // it would put a nested kort_root instead, so prepare() can run only once per object.
    for (const char* copy : {"/before", "/after"}) {
        if (std::system(("cp -r '" + source + "' '" + m_tmp.path() + copy + "'").c_str()) != 0) {
            return ::testing::AssertionFailure() << "cannot copy " << source;
        }
    }
    const RunResult created = table("create", "/before");
    if (created.exitCode != 0) {
        return ::testing::AssertionFailure() << "table create: " << created.out << errors(0);
    }
    std::string sql = "begin;";
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        // Each row's values carry its own number, so row 7 has 'mo=7', 'site 7' and 'vendor-7',
        // and a lost or mixed-up row shows in the later comparison.
        sql +=
            "insert into tbl_alm_log (LOGID, LISTID, ALARMID, EVENTSUBTYPE, SEVERITY, MODN, "
            "NEDN, NETYPE, AGENTSN, FUNCTIONTYPE, OCCURUTCTIME, CLEARSTATUS, ACKSTATUS, "
            "PARAM10, SITENAME, VENDORNAME) values (" +
            n + ", 1, " + n + ", 0, 3, 'mo=" + n + "', 'ne=1', 'BTS', 0, 0, 1000, 0, 0, " + n +
            ", 'site " + n + "', 'vendor-" + n + "');";
    }
    executeSql(m_database, sql + "commit;");
    m_before = keptValues();
    // Without this check an empty table would compare equal to itself at the end.
    if (m_before.size() != static_cast<size_t>(kRows)) {
        return ::testing::AssertionFailure() << "filled " << m_before.size() << " rows";
    }

    const std::string file = m_tmp.path() + "/after/common/alarm/conf/dornsvc_alarm_define.xml";
    std::string text = readFile(file);
    // The edits apply in this order, as literal text. The first raises group1 from 2 to 3, which
    // makes room for ticketRef at index 2.
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"<GroupDefine group0=\"3\" group1=\"2\"/>\n    </StrExtParam>",
         "<GroupDefine group0=\"3\" group1=\"3\"/>\n    </StrExtParam>"},
        {"  <FieldDefine>\n",
         "  <FieldDefine>\n    <ticketRef type=\"StrExt\" group=\"1\" index=\"2\" "
         "length=\"40\" "
         "dbName=\"TICKETREF\" isDBnullAllowed=\"true\" isPersistent=\"true\"/>\n"},
        {"      <serviceName/>\n    </tbl_alm_log>",
         "      <serviceName/>\n      <ticketRef/>\n    </tbl_alm_log>"},
        {"      <param10/>\n", ""},
        {"length=\"32\" dbName=\"VENDORNAME\"", "length=\"96\" dbName=\"VENDORNAME\""},
    };
    for (const auto& edit : edits) {
        const std::string::size_type at = text.find(edit.first);
        if (at == std::string::npos) return ::testing::AssertionFailure() << edit.first;
        text.replace(at, edit.first.size(), edit.second);
    }
    writeFile(file, text);
    return ::testing::AssertionSuccess();
}

void TableUpdaters::runTogether(int count, const std::function<void()>& meanwhile,
                                const std::string& options) {
    std::mutex mutex;
    std::condition_variable ready;
    int waiting = 0;
    // Sized before a thread starts, so that each updater writes only its own element and needs no
    // lock.
    m_results.assign(static_cast<size_t>(count), RunResult{-1, ""});
    std::vector<std::thread> threads;
    for (int p = 0; p < count; ++p) {
        threads.emplace_back([&, p] {
            {
                // With a count of 3, the first two threads sleep at 1 and 2, and the third reaches
                // 3 and wakes them. The lock ends with this block; held any longer, it would make
                // the tool runs take turns.
                std::unique_lock<std::mutex> lock(mutex);
                if (++waiting == count) ready.notify_all();
                ready.wait(lock, [&] { return waiting == count; });
            }
            m_results[static_cast<size_t>(p)] =
                table("update --allow-destructive " + options, "/after", p + 1);
        });
    }
    if (meanwhile) meanwhile();
    for (std::thread& t : threads) t.join();
}

namespace {

// The level 5 lines of a trace file, and those of the fault database's waits: why a run failed.
std::string failureTraces(const std::string& file) {
    std::string out;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) {
        if (line.find(" 5 16 ") != std::string::npos ||
            line.find("FailoverConnection") != std::string::npos) {
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace

void TableUpdaters::expectOneReconciledAndNothingLost() const {
    int reconciled = 0;
    for (size_t p = 0; p < m_results.size(); ++p) {
        const std::string errorText = errors(static_cast<int>(p) + 1);
        EXPECT_EQ(0, m_results[p].exitCode)
            << m_results[p].out << errorText << failureTraces(traceFile(static_cast<int>(p) + 1));
        EXPECT_EQ(std::string::npos, errorText.find("WARNING")) << errorText;
        // An updater that found work prints a number other than 0 here, so of four updaters three
        // must print this text.
        if (m_results[p].out.find("schema statements: 0") == std::string::npos) ++reconciled;
    }
    EXPECT_EQ(1, reconciled);  // the others found the table reconciled

    EXPECT_NE(std::string::npos,
              table("update --dry-run", "/after").out.find("statements that would run: 0"));
    // PARAM10 is queried as well, so its absence from the expected rows shows that the column is
    // gone.
    EXPECT_EQ((Rows{{"TICKETREF", "varchar(40)"}, {"VENDORNAME", "varchar(96)"}}),
              changedColumns());
    EXPECT_EQ(m_before, keptValues());
}

// The LOGID limit keeps out rows with higher numbers, such as those added during the updates, and
// the fixed order makes two readings comparable.
Rows TableUpdaters::keptValues() const {
    return queryRows(m_database,
                     "select LOGID, ALARMID, MODN, SITENAME, VENDORNAME from tbl_alm_log where "
                     "LOGID <= " +
                         std::to_string(kRows) + " order by LOGID");
}

Rows TableUpdaters::changedColumns() const {
    const std::string names = "('PARAM10', 'VENDORNAME', 'TICKETREF')";
    if (m_sqlite) {
        return queryRows(m_database,
                         "select name, type from pragma_table_info('tbl_alm_log') where name in " +
                             names + " order by name");
    }
    // PostgreSQL folds unquoted names to lower case, hence upper(). The type is put together from
    // the length so that both databases give the same text.
    return queryRows(
        m_database,
        "select upper(column_name), 'varchar(' || character_maximum_length || ')' from "
        "information_schema.columns where table_schema = current_schema() and table_name = "
        "'tbl_alm_log' and upper(column_name) in " +
            names + " order by 1");
}

}  // namespace alarmdef_test
